<?php
// Kelvo\Sentinel against the `redis` extension's RedisSentinel on one sentinel of a group the
// harness starts for the run: getMasterAddrByName on an open link, and with a new object per
// call. Seven rounds of each row, the clients taking turns within a round, after checking both
// give the same address. Prints operations per second, CPU time per operation (medians of the
// rounds) and kelvo's time ratio (kelvo's time over the redis extension's: below 1 is faster)
// with its spread. --rows adds JSON lines for scripts/bench.
//   php -n -d extension=igbinary -d extension=msgpack -d extension=redis \
//       -d extension=modules/kelvo.so bench/sentinel_vs_redis.php [operations] [--rounds=N]
require __DIR__ . '/inc/report.php';
$args = Report::args($argv, $flags);
$ops = (int) ($args[0] ?? 50000);
$rounds = (int) ($flags['rounds'] ?? 7);

$servers = dirname(__DIR__) . '/tests/harness/servers';
$dir = sys_get_temp_dir() . '/kelvo-bench-sentinel-' . getmypid();
exec(escapeshellarg($servers) . ' group ' . escapeshellarg($dir), $out, $rc);
if ($rc !== 0) {
    exit("the sentinel group did not start\n");
}
register_shutdown_function(fn() => exec(escapeshellarg($servers) . ' stop ' . escapeshellarg($dir) . '; rm -rf ' . escapeshellarg($dir)));
preg_match('/KELVO_GROUP_SENTINEL_PORT=(\d+)/', file_get_contents("$dir/env"), $m);
$port = (int) $m[1];

$clients = [
    'k' => fn() => new Kelvo\Sentinel('127.0.0.1', $port),
    'p' => fn() => new RedisSentinel('127.0.0.1', $port),
];
$open = ['k' => $clients['k'](), 'p' => $clients['p']()];
$rows = [
    'open link' => fn(string $who) => $open[$who]->getMasterAddrByName('kelvo-group'),
    'new object per call' => fn(string $who) => $clients[$who]()->getMasterAddrByName('kelvo-group'),
];

function cpu(): float
{
    $u = getrusage();
    return $u['ru_utime.tv_sec'] + $u['ru_utime.tv_usec'] / 1e6 + $u['ru_stime.tv_sec'] + $u['ru_stime.tv_usec'] / 1e6;
}

printf("%-20s %12s %12s %10s %10s %7s %11s\n", 'getMasterAddrByName', 'kelvo op/s', 'redis op/s', 'kelvo us', 'redis us',
       'time', 'spread');
foreach ($rows as $name => $row) {
    if ($row('k') !== $row('p')) {
        echo "$name: results differ\n";
        continue;
    }
    $wall = ['k' => [], 'p' => []];
    $cpu = ['k' => [], 'p' => []];
    for ($r = 0; $r < $rounds; $r++) {
        foreach ($r % 2 ? ['p', 'k'] : ['k', 'p'] as $who) {
            $start = hrtime(true);
            $c = cpu();
            for ($i = 0; $i < $ops; $i++) {
                $row($who);
            }
            $wall[$who][] = (hrtime(true) - $start) / 1e3 / $ops;
            $cpu[$who][] = (cpu() - $c) / $ops * 1e6;
        }
    }
    $s = Report::pair("Sentinel getMasterAddrByName, $name", 'redis ext', 'us', $wall['k'], $wall['p'], '<= 1');
    printf("%-20s %12.0f %12.0f %10.2f %10.2f %7.2f %11s\n", $name, 1e6 / $s['kelvo'], 1e6 / $s['peer_value'],
           Report::median($cpu['k']), Report::median($cpu['p']), $s['ratio'], Report::spread($s));
}
