--TEST--
A process that only reads from the cache, through a failover whose old primary never catches up with the new one (so it sends no invalidation) and through a killed primary: within 100 ms of a write on the new primary it answers neither a key's old value nor that a created key is absent
--EXTENSIONS--
kelvo
pcntl
--INI--
kelvo.maxmemory=67108864
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$c = KelvoTestCluster::start();

$faults = [
    /* A wrong masterauth: the demoted primary cannot replicate the new one, so it never hears of its writes. */
    'failover, the old primary never catches up' => [0, function (string $primary, string $replica) use ($c) {
        $c->must($primary, 'CONFIG', 'SET', 'masterauth', 'wrong');
        $c->must($replica, 'CLUSTER', 'FAILOVER');
    }],
    'killed primary' => [1, fn(string $primary) => $c->kill($primary)],
];
foreach ($faults as $name => [$shard, $fault]) {
    echo "$name:\n";
    $primary = $c->primaries[$shard];
    $replica = $c->replicas[$shard];
    $keys = [];
    for ($i = 0; count($keys) < 2; $i++) {
        if ($c->owner($c->keyslot("fo$shard:$i")) === $primary) {
            $keys[] = "fo$shard:$i";
        }
    }
    [$present, $absent] = $keys;
    $c->must($primary, 'SET', $present, 'old');
    $c->must($primary, 'WAIT', 1, 1000);
    $k = new Kelvo\Cluster(null, $c->seeds);
    var_dump($k->get($present), $k->get($absent));
    $reader = new KelvoCacheReader($c->seeds, $keys);
    $ready = $reader->ready();
    echo "  the reader first: ", implode(', ', $ready['first']), $ready['from cache'] ? ', from the cache' : '', "\n";

    $fault($primary, $replica);
    $c->waitPromoted($replica);
    $writer = new KelvoRawNode($replica);
    foreach ($keys as $key) {
        while ($writer->call('SET', $key, 'new') !== 'OK') {
            usleep(1000);
        }
    }
    $written = hrtime(true);
    usleep(400000);
    $seen = $reader->finish();
    foreach (["'old'" => $present, 'false' => $absent] as $old => $key) {
        $last = $seen[$key][$old][1] ?? null;
        printf("  %s: %s past 100 ms: %s; then %s\n", $key === $present ? 'present key' : 'created key', $old,
               $last !== null && $last - $written > 100e6 ? sprintf('%.0f ms', ($last - $written) / 1e6) : 'no',
               isset($seen[$key]["'new'"]) ? "'new'" : 'never the new value');
    }
    if ($name !== 'killed primary') {
        $c->must($primary, 'CONFIG', 'SET', 'masterauth', '');
    }
    $c->waitOk();
}
?>
--EXPECT--
failover, the old primary never catches up:
string(3) "old"
bool(false)
  the reader first: 'old', false, from the cache
  present key: 'old' past 100 ms: no; then 'new'
  created key: false past 100 ms: no; then 'new'
killed primary:
string(3) "old"
bool(false)
  the reader first: 'old', false, from the cache
  present key: 'old' past 100 ms: no; then 'new'
  created key: false past 100 ms: no; then 'new'
