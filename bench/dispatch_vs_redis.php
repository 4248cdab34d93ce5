<?php
// kelvo against the `redis` extension on the same server, in one process: seven rounds of
// each row, the two clients alternating within a round, checking that both return the same
// values. Prints the throughput and CPU time per operation of each client (medians of the
// rounds) and kelvo's ratios, with the spread of the throughput ratio over the rounds. kelvo
// runs with its defaults, so its reads are answered from the shared cache; with --uncached
// they go to the server as the extension's do. --rows adds JSON lines for scripts/bench.
//   php -n -d extension=igbinary -d extension=msgpack -d extension=redis \
//       -d extension=modules/kelvo.so bench/dispatch_vs_redis.php [port] [operations] [--uncached] [--rounds=N]
require __DIR__ . '/inc/report.php';
$args = Report::args($argv, $flags);
$port = (int) ($args[0] ?? 6379);
$ops = (int) ($args[1] ?? 200000);
$rounds = (int) ($flags['rounds'] ?? 7);
$uncached = isset($flags['uncached']);

$k = new Kelvo\Kelvo('127.0.0.1', $port);
if ($uncached) {
    $k->setOption(Kelvo\Kelvo::OPT_USE_CACHE, false);
}
$p = new Redis();
$p->connect('127.0.0.1', $port);
$k->flushdb();
$k->set('b:16', str_repeat('x', 16));
$k->set('b:4k', str_repeat('y', 4096));
$keys = [];
$hash = [];
for ($i = 0; $i < 100; $i++) {
    $keys[] = "m:$i";
    $k->set("m:$i", "value $i");
    $hash["f$i"] = "v$i";
}
$k->del('h');
$p->hMSet('h', $hash);

$rows = [
    'GET 16 B' => fn($c) => $c->get('b:16'),
    'GET 4 KiB' => fn($c) => $c->get('b:4k'),
    'GET missing' => fn($c) => $c->get('nothing'),
    'SET' => fn($c) => $c->set('s', 'v'),
    'MGET 100' => fn($c) => $c->mget($keys),
    'HGETALL 100' => fn($c) => $c->hGetAll('h'),
];

function cpu(): float
{
    $u = getrusage();
    return $u['ru_utime.tv_sec'] + $u['ru_utime.tv_usec'] / 1e6 + $u['ru_stime.tv_sec'] + $u['ru_stime.tv_usec'] / 1e6;
}

function measure(callable $row, $client, int $ops): array
{
    $wall = hrtime(true);
    $cpu = cpu();
    for ($i = 0; $i < $ops; $i++) {
        $row($client);
    }
    return [(hrtime(true) - $wall) / 1e9, cpu() - $cpu];
}

echo $uncached ? "kelvo's shared cache off\n" : "kelvo with its defaults: reads from the shared cache\n";
printf("%-12s %12s %12s %10s %10s %7s %11s %7s\n", 'row', 'kelvo op/s', 'redis op/s', 'kelvo us', 'redis us', 'tput',
       'spread', 'cpu');
foreach ($rows as $name => $row) {
    if ($row($k) !== $row($p)) {
        echo "$name: results differ\n";
        continue;
    }
    $rate = ['k' => [], 'p' => []];
    $cpu = ['k' => [], 'p' => []];
    for ($r = 0; $r < $rounds; $r++) {
        foreach ($r % 2 ? ['p' => $p, 'k' => $k] : ['k' => $k, 'p' => $p] as $who => $client) {
            [$wall, $used] = measure($row, $client, $ops);
            $rate[$who][] = $ops / $wall;
            $cpu[$who][] = $used / $ops * 1e6;
        }
    }
    $label = ($uncached ? 'uncached ' : 'cached ') . $name;
    $s = Report::pair($label, 'redis ext', 'op/s', $rate['k'], $rate['p'], $uncached ? '>= 1' : '');
    $kc = Report::median($cpu['k']);
    $pc = Report::median($cpu['p']);
    printf("%-12s %12.0f %12.0f %10.2f %10.2f %7.2f %11s %7.2f\n", $name, $s['kelvo'], $s['peer_value'], $kc, $pc,
           $s['ratio'], Report::spread($s), $pc / max($kc, 1e-9));
}
