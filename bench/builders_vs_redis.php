<?php
// The string and key writes with their builders, kelvo against the `redis` extension on the same
// server, one call at a time: SET, SET with an options array, MSET of 10 pairs, DEL of 10 keys,
// HSET, HMSET of 10 fields, ZADD of 1 and of 10 pairs, GEOADD, ZUNIONSTORE with weights.
// Seven rounds of each row, the clients alternating within a round; medians of the rounds and the
// spread of the throughput ratio. Then the `redis` extension's user CPU per command in a pipeline
// of 1,000, the figure kelvo's build-only cost (out/bench/builders_bench) is held against: at most
// half of it. --rows adds JSON lines for scripts/bench and leaves that second part out.
//   php -n -d extension=igbinary -d extension=msgpack -d extension=redis \
//       -d extension=modules/kelvo.so bench/builders_vs_redis.php [port] [operations] [--rounds=N]
require __DIR__ . '/inc/report.php';
$args = Report::args($argv, $flags);
$port = (int) ($args[0] ?? 6379);
$ops = (int) ($args[1] ?? 100000);
$rounds = (int) ($flags['rounds'] ?? 7);

$k = new Kelvo\Kelvo('127.0.0.1', $port);
$p = new Redis();
$p->connect('127.0.0.1', $port);
$pairs = [];
for ($i = 0; $i < 10; $i++) {
    $pairs["bench:k$i"] = "value $i";
}
$keys = array_keys($pairs);
$scored = [];
for ($i = 0; $i < 10; $i++) {
    array_push($scored, $i + 0.5, "m$i");
}

$rows = [
    'SET' => fn($c) => $c->set('bench:key', 'value'),
    'SET options' => fn($c) => $c->set('bench:key', 'value', ['xx', 'ex' => 100]),
    'MSET 10' => fn($c) => $c->mset($pairs),
    'DEL 10' => fn($c) => $c->del($keys),
    'HSET' => fn($c) => $c->hset('bench:hash', 'field', 'value'),
    'HMSET 10' => fn($c) => $c->hmset('bench:hash', $pairs),
    'ZADD 1' => fn($c) => $c->zadd('bench:zset', 1.5, 'member'),
    'ZADD 10' => fn($c) => $c->zadd('bench:zset', ...$scored),
    'GEOADD' => fn($c) => $c->geoadd('bench:geo', 13.361389, 38.115556, 'Palermo'),
    'ZUNIONSTORE w' => fn($c) => $c->zunionstore('bench:dst', ['bench:z1', 'bench:z2', 'bench:z3'], [1, 2.5, 3]),
];

function usage(bool $systemToo = true): float
{
    $u = getrusage();
    $user = $u['ru_utime.tv_sec'] + $u['ru_utime.tv_usec'] / 1e6;
    return $systemToo ? $user + $u['ru_stime.tv_sec'] + $u['ru_stime.tv_usec'] / 1e6 : $user;
}

function measure(callable $row, $client, int $ops): array
{
    $wall = hrtime(true);
    $cpu = usage();
    for ($i = 0; $i < $ops; $i++) {
        $row($client);
    }
    return [(hrtime(true) - $wall) / 1e9, usage() - $cpu];
}

echo "One call at a time (ratios > 1 favour kelvo: tput = kelvo/redis throughput, cpu = redis/kelvo CPU per op)\n";
printf("%-13s %12s %12s %10s %10s %7s %11s %7s\n", 'row', 'kelvo op/s', 'redis op/s', 'kelvo us', 'redis us', 'tput',
       'spread', 'cpu');
foreach ($rows as $name => $row) {
    $row($k);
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
    $s = Report::pair("write $name", 'redis ext', 'op/s', $rate['k'], $rate['p'], '>= 1');
    $kc = Report::median($cpu['k']);
    $pc = Report::median($cpu['p']);
    printf("%-13s %12.0f %12.0f %10.2f %10.2f %7.2f %11s %7.2f\n", $name, $s['kelvo'], $s['peer_value'], $kc, $pc,
           $s['ratio'], Report::spread($s), $pc / max($kc, 1e-9));
}
if (Report::$rows) {
    exit(0);
}

echo "\nThe redis extension in a pipeline of 1,000: user CPU per command (kelvo's build-only target is half)\n";
foreach ($rows as $name => $row) {
    $best = INF;
    for ($r = 0; $r < $rounds; $r++) {
        $cpu = usage(false);
        for ($batch = 0; $batch < 100; $batch++) {
            $p->multi(Redis::PIPELINE);
            for ($i = 0; $i < 1000; $i++) {
                $row($p);
            }
            $p->exec();
        }
        $best = min($best, (usage(false) - $cpu) / 100000);
    }
    printf("%-12s %8.0f ns   target for kelvo: %6.0f ns\n", $name, $best * 1e9, $best * 1e9 / 2);
}
