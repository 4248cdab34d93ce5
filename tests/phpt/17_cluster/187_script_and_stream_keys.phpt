--TEST--
Scripts and stream reads go to the node of their first key (EVAL family) or first stream (XREAD, XREADGROUP), not to where the script text or the first option word hashes: one request each outside a transaction, and inside one they queue on that node, so the redis extension's transaction of an EVAL and a SET gives its result
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$c = KelvoTestCluster::shared();
$k = new Kelvo\Cluster(null, $c->seeds, 0, 0, false, null, ['use-cache' => false]);
$owner = fn(string $key) => $c->owner($c->keyslot($key));

echo "-- the redis extension's block\n";
/* The script text's hash tag "{KEYS[1],KEYS[2]}" is another node's slot than "{hash}". */
$script = "return {KEYS[1],KEYS[2]}";
var_dump($owner($script) !== $owner('{hash}'));
$k->multi();
$k->eval($script, ['a{hash}', 'b{hash}'], 2);
$k->set('k{hash}', 'v');
$result = $k->exec();
/* What RedisCluster of the redis extension (5.3.7) returns for the same block on this cluster. */
var_dump(serialize($result) === 'a:2:{i:0;a:2:{i:0;s:7:"a{hash}";i:1;s:7:"b{hash}";}i:1;b:1;}');
var_dump($k->getLastError(), $c->must($owner('k{hash}'), 'GET', 'k{hash}'));
$k->del('k{hash}');

echo "-- one command each, its key on another node than its first argument\n";
$t = uniqid('keys:');
/* A key of this test whose node differs from the nodes of the words. */
$keyAway = function (array $words, string $name) use ($owner, $t): string {
    $nodes = array_map($owner, $words);
    for ($i = 0; in_array($owner("{{$t}:$i}$name"), $nodes, true); $i++);
    return "{{$t}:$i}$name";
};
function request(string ...$words): string
{
    $out = '*' . count($words) . "\r\n";
    foreach ($words as $w) {
        $out .= '$' . strlen($w) . "\r\n$w\r\n";
    }
    return $out;
}
$incr = "return redis.call('INCR', KEYS[1])";
$get = "return redis.call('GET', KEYS[1])";
[$counter, $roKey] = [$keyAway([$incr, sha1($incr)], 'counter'), $keyAway([$get, sha1($get)], 'ro')];
[$stream, $group] = [$keyAway(['STREAMS', 'COUNT'], 'stream'), $keyAway(['GROUP'], 'group')];
$k->set($roKey, 'read');
$k->xadd($stream, '1-1', ['f' => 'v']);
$k->xadd($group, '1-1', ['f' => 'v']);
$k->xgroup('CREATE', $group, 'g', '0');
/* Delivered to consumer c: reading its pending entries ("0") gives the entry every time. */
$c->must($owner($group), 'XREADGROUP', 'GROUP', 'g', 'c', 'STREAMS', $group, '>');
$p = new Kelvo\Cluster(null, $c->seeds, 0, 0, false, null, ['use-cache' => false, 'prefix' => 'pfx:']);
/* No hash tag: the prefix moves the key to another node, away from the script's too. */
for ($i = 0; $owner("pfx:$t-$i") === $owner($incr) || $owner("pfx:$t-$i") === $owner("$t-$i"); $i++);
$prefixed = "$t-$i";
$rows = [
    'eval' => [$k, fn() => $k->eval($incr, [$counter, 'arg'], 1), ['EVAL', $incr, '1', $counter, 'arg']],
    'evalsha' => [$k, fn() => $k->evalsha(sha1($incr), [$counter], 1), ['EVALSHA', sha1($incr), '1', $counter]],
    'eval_ro' => [$k, fn() => $k->eval_ro($get, [$roKey], 1), ['EVAL_RO', $get, '1', $roKey]],
    'evalsha_ro' => [$k, fn() => $k->evalsha_ro(sha1($get), [$roKey], 1), ['EVALSHA_RO', sha1($get), '1', $roKey]],
    'eval, key prefix' => [$p, fn() => $p->eval($incr, [$prefixed], 1), ['EVAL', $incr, '1', "pfx:$prefixed"]],
    'xread' => [$k, fn() => $k->xread([$stream => '0']), ['XREAD', 'STREAMS', $stream, '0']],
    'xread count' => [$k, fn() => $k->xread([$stream => '0'], 1), ['XREAD', 'COUNT', '1', 'STREAMS', $stream, '0']],
    'xreadgroup' => [$k, fn() => $k->xreadgroup('g', 'c', [$group => '0']),
        ['XREADGROUP', 'GROUP', 'g', 'c', 'STREAMS', $group, '0']],
];
/* Every node connected first, so that only the command itself is counted. */
foreach ([$k, $p] as $cluster) {
    foreach ($c->primaries as $primary) {
        $cluster->ping(['host' => KelvoTestCluster::hostOf($primary), 'port' => KelvoTestCluster::port($primary)]);
    }
}
foreach ($rows as $name => [$cluster, $run, $words]) {
    $cluster->clearTransferredBytes();
    $outside = $run();
    $sent = $cluster->getTransferredBytes()[0] / strlen(request(...$words));
    $cluster->multi();
    $queued = $run() === $cluster;
    $inside = $cluster->exec();
    printf("%-16s outside %s (requests sent: %s), inside %s%s\n", $name, json_encode($outside), $sent,
        $queued ? '' : 'NOT QUEUED ', json_encode($inside));
}
var_dump($k->getLastError(), $p->getLastError());
foreach ([$counter, $stream, $group, $roKey] as $key) {
    $k->del($key);
}
$p->del($prefixed);
?>
--EXPECTF--
-- the redis extension's block
bool(true)
bool(true)
NULL
string(1) "v"
-- one command each, its key on another node than its first argument
eval             outside 1 (requests sent: 1), inside [2]
evalsha          outside 3 (requests sent: 1), inside [4]
eval_ro          outside "read" (requests sent: 1), inside ["read"]
evalsha_ro       outside "read" (requests sent: 1), inside ["read"]
eval, key prefix outside 1 (requests sent: 1), inside [2]
xread            outside {"%s":{"1-1":{"f":"v"}}} (requests sent: 1), inside [{"%s":{"1-1":{"f":"v"}}}]
xread count      outside {"%s":{"1-1":{"f":"v"}}} (requests sent: 1), inside [{"%s":{"1-1":{"f":"v"}}}]
xreadgroup       outside {"%s":{"1-1":{"f":"v"}}} (requests sent: 1), inside [{"%s":{"1-1":{"f":"v"}}}]
NULL
NULL
