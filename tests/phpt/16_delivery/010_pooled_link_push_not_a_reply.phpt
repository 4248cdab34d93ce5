--TEST--
A link taken back from the pool treats an invalidation push as a push: a blocking command that waits through one gets its own reply, the next command its own, and the invalidated key is read anew; by an eager connect, a lazy one and the cluster's node links
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$seeds = explode(' ', kelvo_test_env('KELVO_TEST_CLUSTER_SEEDS'));

/* Writes the key, then pushes to the list, while the taker of the pooled link waits on it. */
function write_later(string $hostPort, bool $cluster, string $key, string $list): void
{
    [$h, $p] = [substr($hostPort, 0, strrpos($hostPort, ':')), substr($hostPort, strrpos($hostPort, ':') + 1)];
    $cli = 'redis-cli' . ($cluster ? ' -c' : '') . ' -h ' . escapeshellarg($h) . ' -p ' . (int) $p;
    exec("(sleep 0.3; $cli SET " . escapeshellarg($key) . " new; $cli RPUSH " . escapeshellarg($list)
         . ' x) > /dev/null 2>&1 &');
}

$roads = [
    'eager connect' => [false, function () use ($host, $port) {
        $c = new Kelvo\Kelvo();
        $c->connect($host, $port);
        return $c;
    }],
    'lazy connect' => [false, fn() => new Kelvo\Kelvo($host, $port)],
    'cluster node' => [true, fn() => new Kelvo\Cluster(null, $seeds)],
];
foreach ($roads as $name => [$cluster, $open]) {
    $tag = '{pool-push-' . getmypid() . '-' . crc32($name) . '}';
    [$key, $list] = ["$tag:k", "$tag:q"];
    $first = $open();
    $first->del($list);
    $first->set($key, 'old');
    $first->get($key);
    $first->get($key); // cached
    unset($first);     // its link waits in the pool

    $taker = $open();
    write_later($cluster ? $seeds[0] : "$host:$port", $cluster, $key, $list);
    echo "$name:\n";
    echo '  blPop: ', json_encode($taker->blPop([$list], 10)), ', last error: ', json_encode($taker->getLastError()), "\n";
    echo '  next command: ', json_encode($taker->lRange("$tag:none", 0, -1)), "\n";
    echo '  invalidated key: ', json_encode($taker->get($key)), "\n";
    $taker->del($key, $list);
}
--EXPECTF--
eager connect:
  blPop: ["{pool-push-%d-%d}:q","x"], last error: null
  next command: []
  invalidated key: "new"
lazy connect:
  blPop: ["{pool-push-%d-%d}:q","x"], last error: null
  next command: []
  invalidated key: "new"
cluster node:
  blPop: ["{pool-push-%d-%d}:q","x"], last error: null
  next command: []
  invalidated key: "new"
