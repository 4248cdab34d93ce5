--TEST--
OPT_USE_CACHE turned off on one object, pooled or not, single server or cluster, before its first command or after, and on again: every read is answered by the server and nothing is stored until tracking is turned on again, an outside write is seen, and the object is released cleanly
--EXTENSIONS--
kelvo
--INI--
kelvo.maxmemory=16777216
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
use Kelvo\{Cluster, Kelvo};
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$seeds = KelvoTestCluster::shared()->seeds;

$classes = [
    'Kelvo' => [
        'make' => fn(bool $pooled) => new Kelvo($host, $port, 0, 0, ['persistent' => $pooled]),
        'sent' => fn(Kelvo $k) => $k->isConnected() ? $k->getBytes()[0] : 0, // a pooled link goes when the option changes
    ],
    'Cluster' => [
        'make' => fn(bool $pooled) => new Cluster(null, $seeds, 2.0, 2.0, $pooled),
        'sent' => fn(Cluster $c) => $c->getTransferredBytes()[0],
    ],
];
/* Whether the shared cache holds one of the keys, as an object of the default settings finds it. */
$observers = ['Kelvo' => new Kelvo($host, $port), 'Cluster' => new Cluster(null, $seeds)];
$stored = [
    'Kelvo' => fn(array $keys) => array_filter($keys, fn($key) => $observers['Kelvo']->isTracked($key)),
    'Cluster' => fn(array $keys) => array_intersect($keys, array_keys(array_merge([], ...array_values($observers['Cluster']->_getKeys())))),
];
/* What happens to the object before its reads: each list of option changes, after a first read or not. */
$whens = [
    'off before the first command' => [false, [[Kelvo::OPT_USE_CACHE, false]]],
    'off after reads' => [true, [[Kelvo::OPT_USE_CACHE, null]]],
    'off and on again' => [true, [[Kelvo::OPT_USE_CACHE, 0], [Kelvo::OPT_USE_CACHE, true]]],
    'off, on, tracking on' => [true, [[Kelvo::OPT_USE_CACHE, false], [Kelvo::OPT_USE_CACHE, true],
                                      [Kelvo::OPT_CLIENT_TRACKING, true]]],
];
/* Each read twice: "S" when the call sent bytes (the server answered), "C" when it did not (the cache did). */
$reads = [
    'get' => fn($o, array $k) => $o->get($k['s1']),
    'strlen' => fn($o, array $k) => $o->strlen($k['s2']),
    'hget' => fn($o, array $k) => $o->hget($k['h'], 'f'),
    'hgetall' => fn($o, array $k) => $o->hgetall($k['h']),
    'mget' => fn($o, array $k) => $o->mget([$k['s1'], $k['s2'], $k['s3']]),
];

foreach ($classes as $class => ['make' => $make, 'sent' => $sent]) {
    foreach (['pooled' => true, 'not pooled' => false] as $pooling => $pooled) {
        foreach ($whens as $when => [$readFirst, $changes]) {
            $id = uniqid();
            $keys = ['s1' => "{$id}a", 's2' => "{$id}b", 's3' => "{$id}c", 'h' => "{$id}h"];
            $o = $make($pooled);
            $change = function () use ($o, $changes) {
                $ok = true;
                foreach ($changes as [$option, $value]) {
                    $ok = $o->setOption($option, $value) && $ok;
                }
                return $ok;
            };
            $ok = $readFirst || $change();
            foreach (['s1', 's2', 's3'] as $n) {
                $o->set($keys[$n], "v$n");
            }
            $o->hset($keys['h'], 'f', 'hv');
            if ($readFirst) {
                $warm = "{$id}w";
                $o->set($warm, 'w');
                $o->get($warm);
                $o->get($warm);
                $ok = $change();
            }
            $line = [];
            $values = [];
            foreach ($reads as $name => $read) {
                $marks = '';
                for ($i = 0; $i < 2; $i++) {
                    $before = $sent($o);
                    $values[] = json_encode($read($o, $keys));
                    $marks .= $sent($o) > $before ? 'S' : 'C';
                }
                $line[] = "$name $marks";
            }
            $expected = ['"vs1"', '3', '"hv"', '{"f":"hv"}', '["vs1","vs2","vs3"]'];
            $right = $values === array_merge(...array_map(fn($v) => [$v, $v], $expected));
            $held = $stored[$class](array_values($keys));
            $observers[$class]->set($keys['s1'], 'changed');
            $seen = $o->get($keys['s1']) === 'changed';
            unset($o);
            printf("%-7s %-10s %-28s %s | %s, %s, stored %d, outside write %s\n", $class, $pooling, $when,
                   implode(' ', $line), $ok ? 'set' : 'NOT SET', $right ? 'right' : 'WRONG: ' . implode(' ', $values),
                   count($held), $seen ? 'seen' : 'NOT SEEN');
        }
    }
}
echo "done\n";
?>
--EXPECT--
Kelvo   pooled     off before the first command get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Kelvo   pooled     off after reads              get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Kelvo   pooled     off and on again             get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Kelvo   pooled     off, on, tracking on         get SC strlen SC hget SC hgetall SC mget SC | set, right, stored 4, outside write seen
Kelvo   not pooled off before the first command get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Kelvo   not pooled off after reads              get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Kelvo   not pooled off and on again             get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Kelvo   not pooled off, on, tracking on         get SC strlen SC hget SC hgetall SC mget SC | set, right, stored 4, outside write seen
Cluster pooled     off before the first command get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Cluster pooled     off after reads              get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Cluster pooled     off and on again             get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Cluster pooled     off, on, tracking on         get SC strlen SC hget SC hgetall SC mget SC | set, right, stored 4, outside write seen
Cluster not pooled off before the first command get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Cluster not pooled off after reads              get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Cluster not pooled off and on again             get SS strlen SS hget SS hgetall SS mget SS | set, right, stored 0, outside write seen
Cluster not pooled off, on, tracking on         get SC strlen SC hget SC hgetall SC mget SC | set, right, stored 4, outside write seen
done
