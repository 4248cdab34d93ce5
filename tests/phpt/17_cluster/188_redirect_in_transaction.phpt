--TEST--
A MOVED or ASK answer to a command being queued in a cluster transaction: the command is queued on the node named instead (after ASKING for ASK) and the transaction commits there with the others; a transaction that cannot commit on a node still fails as a whole (the redirecting node already holds a command or a watch of it, or the node of an ASK refuses the block at EXEC); function calls sent by rawCommand to where the function name hashes come back right inside and outside a transaction
--EXTENSIONS--
kelvo
--INI--
kelvo.maxmemory=0
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$c = KelvoTestCluster::start();
[$p0, $p1, $p2] = $c->primaries;
$owner = fn(string $key) => $c->owner($c->keyslot($key));
/* Hash tags of distinct slots that the first primary serves, and a key on the third one. */
$tags = [];
for ($i = 0; count($tags) < 4; $i++) {
    if ($owner("{t$i}") === $p0) {
        $tags[] = "{t$i}";
    }
}
[$moved, $asked, $watched, $stale] = $tags;
for ($i = 0; $owner("x$i") !== $p2; $i++);
$x = "x$i";
for ($i = 0; $owner("y$i") !== $p0 || in_array($c->keyslot("y$i"), array_map([$c, 'keyslot'], $tags), true); $i++);
$y = "y$i";
$k = new Kelvo\Cluster(null, $c->seeds, 0, 0, false, null, ['use-cache' => false]);
var_dump($k->set("{$moved}a", 'old'), $k->set("{$asked}gone", 'v:gone'), $k->set("{$asked}stay", 'v:stay'));
$show = function (string $name, array $queued, mixed $result) use ($k) {
    $error = $k->getLastError();
    printf("%s: queued %s, exec %s, last error %s\n", $name, json_encode($queued), json_encode($result),
        json_encode($error === null ? null : preg_replace('/ \d+ \S+$/', ' ...', $error)));
};

echo "-- MOVED: the slot moved behind the client's back\n";
/* Two slots move to the second primary; the client has only used the first of them. */
$slots = [$c->keyslot($moved), $c->keyslot($stale)];
$c->beginMigrations($slots, $p0, $p1);
$c->migrateKeys($slots[0], $p0, $p1);
$c->finishMigrations($slots, $p0, $p1);
$c->waitOk();
$k->multi();
$queued = [$k->set($x, 'x1') === $k, $k->set("{$moved}a", 'new') === $k, $k->get("{$moved}a") === $k];
$show('moved', $queued, $k->exec());
var_dump($c->must($p1, 'GET', "{$moved}a"), $c->must($p2, 'GET', $x));
/* The node that answered MOVED was left outside any transaction: its next command runs. */
var_dump($k->get("{$watched}w"), $k->set("{$watched}w", 'plain'), $c->must($p0, 'GET', "{$watched}w"));

echo "-- ASK: the slot's keys are moving\n";
$slot = $c->keyslot($asked);
$c->beginMigration($slot, $p0, $p1);
$c->must($p0, 'MIGRATE', KelvoTestCluster::hostOf($p1), KelvoTestCluster::port($p1), '', 0, 10000, 'KEYS', "{$asked}gone");
$k->multi();
/* Both go to the source first (an ASK moves no slot); the second finds the target already asked. */
$queued = [$k->set($x, 'x2') === $k, $k->set("{$asked}new", 'fresh') === $k, $k->get("{$asked}new") === $k];
$show('ask', $queued, $k->exec());

echo "-- transactions that cannot commit on a node\n";
$cases = [
    /* The source already queued a command of the transaction: its block now fails at EXEC. */
    'ask after the source queued one' => fn() => [$k->multi()->set($x, 'no') === $k, $k->get("{$asked}stay") === $k,
        $k->get("{$asked}gone") === $k, $k->set($x, 'no either') === $k],
    /* Two keys on the target, one of them not there yet: the target refuses the block at EXEC,
       before the source (which takes another slot's command after leaving) or any other commits. */
    'ask, refused at exec' => fn() => [$k->multi()->set($x, 'no') === $k, $k->get("{$asked}gone") === $k,
        $k->set("{$asked}other", 'no') === $k, $k->set($y, 'no') === $k],
    /* A watch on the node that answers MOVED: leaving its block would drop the watch. */
    'moved from a watching node' => fn() => [$k->watch("{$watched}w"), $k->multi()->set($x, 'no') === $k,
        $k->set("{$stale}s", 'no') === $k],
];
foreach ($cases as $name => $run) {
    $queued = $run();
    $show($name, $queued, $k->exec());
}
var_dump($c->must($p2, 'GET', $x), $c->must($p0, 'GET', $y), $c->must($p0, 'GET', "{$asked}stay"));

echo "-- after the migration\n";
$c->migrateKeys($c->keyslot($asked), $p0, $p1);
$c->finishMigration($c->keyslot($asked), $p0, $p1);
$c->waitOk();
var_dump($c->must($p1, 'GET', "{$asked}new"), $c->must($p1, 'GET', "{$asked}other"), $c->must($p1, 'GET', "{$stale}s"));
var_dump($k->get("{$asked}gone"), $k->get("{$stale}s"), $k->set("{$stale}s", 'after'));

echo "-- function calls named by their function name\n";
$lib = "#!lua name=kelvotest\n" .
    "redis.register_function('keys_of', function(keys, args) return keys end)\n" .
    "redis.register_function{function_name='keys_of_ro', callback=function(keys, args) return keys end, flags={'no-writes'}}";
foreach ($c->primaries as $primary) {
    $c->must($primary, 'FUNCTION', 'LOAD', $lib);
}
foreach (['FCALL' => 'keys_of', 'FCALL_RO' => 'keys_of_ro'] as $command => $function) {
    for ($i = 0; $owner("f$i") === $owner($function); $i++);
    $outside = $k->rawCommand($function, $command, $function, 1, "f$i");
    $k->multi();
    $queued = $k->rawCommand($function, $command, $function, 1, "f$i") === $k;
    printf("%s: outside %s, queued %s, exec %s\n", $command, json_encode($outside === ["f$i"]), json_encode($queued),
        json_encode($k->exec() === [["f$i"]]));
}
?>
--EXPECT--
bool(true)
bool(true)
bool(true)
-- MOVED: the slot moved behind the client's back
moved: queued [true,true,true], exec [true,true,"new"], last error null
string(3) "new"
string(2) "x1"
bool(false)
bool(true)
string(5) "plain"
-- ASK: the slot's keys are moving
ask: queued [true,true,true], exec [true,true,"fresh"], last error null
-- transactions that cannot commit on a node
ask after the source queued one: queued [true,true,false,false], exec false, last error "Transaction discarded after an earlier error"
ask, refused at exec: queued [true,true,true,true], exec false, last error "TRYAGAIN Multiple keys request during rehashing of slot"
moved from a watching node: queued [true,true,false], exec false, last error "MOVED ..."
string(2) "x2"
NULL
string(6) "v:stay"
-- after the migration
string(5) "fresh"
NULL
NULL
string(6) "v:gone"
bool(false)
bool(true)
-- function calls named by their function name
FCALL: outside true, queued true, exec true
FCALL_RO: outside true, queued true, exec true
