<?php
// Cache hits of kelvo's shared cache against APCu holding the same PHP values, a miss against the
// uncached call, and one hot key read by eight processes against one and against APCu's eight, with the
// adaptive cache off and on; and the same eight-process loop reading a process-local array, which shows
// what the machine itself keeps of one process's rate when eight run.
// Every row takes turns with its peer within each round (seven rounds); prints the medians of the
// rounds, the ratios and their spread. The hot-key rounds run each side's eight readers together for
// a fixed time (--seconds, 0.5 by default). --rows adds JSON lines for scripts/bench.
//   php -n -d extension=apcu -d apc.enable_cli=1 -d extension=igbinary -d extension=msgpack -d extension=redis \
//       -d extension=modules/kelvo.so bench/cache_hits_vs_apcu.php [port] [operations] [--rounds=N] [--seconds=S]
//   (pcntl built in; operations are those of a round of GET, a tenth of them for the rows of 100 elements)
require __DIR__ . '/inc/report.php';
$args = Report::args($argv, $flags);
$port = (int) ($args[0] ?? 6379);
$ops = (int) ($args[1] ?? 200000);
$rounds = (int) ($flags['rounds'] ?? 7);
$seconds = (float) ($flags['seconds'] ?? 0.5);

$k = new Kelvo\Kelvo('127.0.0.1', $port);
$plain = new Kelvo\Kelvo('127.0.0.1', $port);
$plain->setOption(Kelvo\Kelvo::OPT_USE_CACHE, false);
$p = new Redis();
$p->connect('127.0.0.1', $port);
$k->del('b:100', 'h:100', 's:100', 'z:100', 'miss');
$k->set('b:100', str_repeat('x', 100));
$keys = [];
for ($i = 0; $i < 100; $i++) {
    $keys[] = "m:$i";
    $k->set("m:$i", "value $i");
    $k->hset('h:100', "f$i", "v$i");
    $k->sadd('s:100', "member$i");
    $k->rawCommand('ZADD', 'z:100', (string) $i, "member$i");
}
$k->set('miss', 'text');

// The same values in APCu, as PHP values.
apcu_store('b:100', $k->get('b:100'));
apcu_store('h:100', $k->hgetall('h:100'));
apcu_store('s:100', $k->smembers('s:100'));
apcu_store('z:100', $k->zrange('z:100', 0, -1));
foreach ($keys as $key) {
    apcu_store($key, "value " . substr($key, 2));
}

/* Microseconds per call of $ops calls. */
function timed(callable $row, int $ops): float
{
    $t = hrtime(true);
    for ($i = 0; $i < $ops; $i++) {
        $row();
    }
    return (hrtime(true) - $t) / $ops / 1e3;
}

/* Microseconds per call of each side, per round, the sides taking turns (the first call of each is not timed). */
function rounds(array $sides, int $ops, int $rounds): array
{
    $us = [];
    foreach ($sides as $who => $row) {
        $row();
        $us[$who] = [];
    }
    for ($r = 0; $r < $rounds; $r++) {
        foreach ($r % 2 ? array_reverse($sides, true) : $sides as $who => $row) {
            $us[$who][] = timed($row, $ops);
        }
    }
    return $us;
}

$rows = [
    ['GET 100 B', fn() => $k->get('b:100'), fn() => apcu_fetch('b:100'), 1, '<= 1.2'],
    ['HGETALL 100', fn() => $k->hgetall('h:100'), fn() => apcu_fetch('h:100'), 10, '<= 1'],
    ['SMEMBERS 100', fn() => $k->smembers('s:100'), fn() => apcu_fetch('s:100'), 10, '<= 1.5'],
    ['ZRANGE 100', fn() => $k->zrange('z:100', 0, -1), fn() => apcu_fetch('z:100'), 10, '<= 1.5'],
    ['MGET 100', fn() => $k->mget($keys), fn() => apcu_fetch($keys), 10, '<= 1'],
];
printf("%-14s %10s %10s %7s %11s %7s\n", 'hit', 'kelvo us', 'apcu us', 'ratio', 'spread', 'bound');
foreach ($rows as [$name, $kelvo, $apcu, $cost, $goal]) {
    $us = rounds(['k' => $kelvo, 'a' => $apcu], max(1, intdiv($ops, $cost)), $rounds);
    $s = Report::pair("hit $name", 'apcu_fetch', 'us', $us['k'], $us['a'], $goal);
    printf("%-14s %10.3f %10.3f %7.2f %11s %7s\n", $name, $s['kelvo'], $s['peer_value'], $s['ratio'],
           Report::spread($s), substr($goal, 3));
}

// A miss: GETRANGE of a key whose whole value the cache never holds, against the same call uncached.
$missOps = max(1, intdiv($ops, 20));
$us = rounds(['miss' => fn() => $k->getrange('miss', 0, 1), 'uncached' => fn() => $plain->getrange('miss', 0, 1),
              'redis' => fn() => $p->getRange('miss', 0, 1)], $missOps, $rounds);
$s = Report::pair('miss, GETRANGE', 'uncached call', 'us', $us['miss'], $us['uncached'], 'diff <= 1.5');
printf("miss: %.3f us, uncached %.3f us (+%.3f us; bound 1.5), redis extension %.3f us\n", $s['kelvo'],
       $s['peer_value'], Report::median(array_map(fn($a, $b) => $a - $b, $us['miss'], $us['uncached'])),
       Report::median($us['redis']));

// One hot key: eight processes at once against one, and against APCu's eight in the same run.
// Microseconds per read of each of eight forked workers that read together until one deadline;
// `$make` runs in the child.
function eightWorkers(callable $make, float $seconds): array
{
    $pipes = [];
    for ($w = 0; $w < 8; $w++) {
        [$mine, $theirs] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
        if (pcntl_fork() === 0) {
            fclose($mine);
            $read = $make();
            timed($read, 1000);
            $end = (int) fgets($theirs);
            $start = hrtime(true);
            $reads = 0;
            do {
                for ($i = 0; $i < 1000; $i++) {
                    $read();
                }
                $reads += 1000;
            } while (($now = hrtime(true)) < $end);
            fwrite($theirs, ($now - $start) / $reads / 1e3 . "\n");
            exit(0);
        }
        fclose($theirs);
        $pipes[] = $mine;
    }
    usleep(200000);
    $end = hrtime(true) + (int) (($seconds + 0.01) * 1e9);
    foreach ($pipes as $s) {
        fwrite($s, "$end\n");
    }
    $each = [];
    foreach ($pipes as $s) {
        $each[] = (float) fgets($s);
    }
    while (pcntl_wait($status) > 0) {
    }
    sort($each);
    return $each;
}

$sides = [
    'kelvo' => function () use ($port) {
        $c = new Kelvo\Kelvo('127.0.0.1', $port);
        return fn() => $c->get('b:100');
    },
    'apcu' => fn() => fn() => apcu_fetch('b:100'),
    // Each lookup counts a read in the endpoint's sketch, which a process adds to the shared cells
    // a batch at a time.
    'adaptive' => function () use ($port) {
        $c = new Kelvo\Kelvo('127.0.0.1', $port);
        $c->setOption(Kelvo\Kelvo::OPT_ADAPTIVE_CACHE, ['width' => 4096, 'depth' => 4, 'minEvents' => 0, 'minRatio' => 0.0]);
        return fn() => $c->get('b:100');
    },
    // Shares nothing: what eight processes keep of one's rate on this machine, whatever they read.
    'local' => function () {
        $local = ['b:100' => str_repeat('x', 100)];
        return fn() => $local['b:100'];
    },
];
$single = [];
$singleLocal = [];
$localRead = ($sides['local'])();
$each = array_fill_keys(array_keys($sides), []);
$oneRead = fn() => $k->get('b:100');
$singleOps = max(1000, (int) ($seconds * 1e6 / max(timed($oneRead, 10000), 0.01)));
for ($r = 0; $r < $rounds; $r++) {
    $single[] = timed($oneRead, $singleOps);
    $singleLocal[] = timed($localRead, $singleOps);
    foreach ($r % 2 ? array_reverse($sides) : $sides as $who => $make) {
        $each[$who][] = eightWorkers($make, $seconds);
    }
}
// On a machine with as many cores as workers, anything else running lands on one of them: the
// slowest worker shows that, the median the read path's own cost.
$median = fn(array $w) => ($w[3] + $w[4]) / 2;
$aggregate = fn(array $w) => array_sum(array_map(fn($us) => 1e6 / $us, $w));
$rate = fn(array $us) => array_map(fn($v) => 1e6 / $v, $us);
$alone = $rate($single);
$reader = Report::pair('hot key, each of 8 readers over one alone', 'one reader', 'op/s',
                       $rate(array_map($median, $each['kelvo'])), $alone, '>= 0.85');
$slowest = Report::pair('hot key, slowest of 8 readers over one alone', 'one reader', 'op/s',
                        $rate(array_map(fn($w) => $w[7], $each['kelvo'])), $alone);
$overApcu = Report::pair("hot key, 8 readers over APCu's 8", "apcu's 8", 'op/s', array_map($aggregate, $each['kelvo']),
                         array_map($aggregate, $each['apcu']), '>= 10');
$adaptive = Report::pair("hot key, 8 readers, adaptive cache on, over APCu's 8", "apcu's 8", 'op/s',
                         array_map($aggregate, $each['adaptive']), array_map($aggregate, $each['apcu']));
$adaptiveReader = Report::pair('hot key, each of 8 readers, adaptive cache on, over one alone', 'one reader', 'op/s',
                               $rate(array_map($median, $each['adaptive'])), $alone);
$machine = Report::pair('process-local read, each of 8 processes over one alone', 'one alone', 'op/s',
                        $rate(array_map($median, $each['local'])), $rate($singleLocal));
printf("hot key: one process %.3f us, eight processes %.3f us each (median; kept %.2f of one, %s; bound 0.85), slowest %.3f us (kept %.2f)\n",
       Report::median($single), 1 / $reader['kelvo'] * 1e6, $reader['ratio'], Report::spread($reader),
       1 / $slowest['kelvo'] * 1e6, $slowest['ratio']);
printf("hot key, eight processes: apcu %.3f us each (median); kelvo's eight read %.2f times as much as apcu's (%s; bound 10)\n",
       Report::median(array_map($median, $each['apcu'])), $overApcu['ratio'], Report::spread($overApcu));
printf("hot key, eight processes, adaptive cache on: %.3f us each (median; kept %.2f of one); %.2f times apcu's eight (%s)\n",
       1 / $adaptiveReader['kelvo'] * 1e6, $adaptiveReader['ratio'], $adaptive['ratio'], Report::spread($adaptive));
printf("process-local read: each of eight processes kept %.2f of one alone (%s): the machine's own\n", $machine['ratio'],
       Report::spread($machine));
