<?php
// Kelvo\Table against APCu (php8.2-apcu) in the same process: get and set of a 100-byte string
// and of a small array, seven rounds each, the two taking turns within a round; then eight forked
// processes reading one key for a fixed time (--seconds, 2 by default), kelvo's and APCu's in turn,
// three rounds. Prints operations per second (medians of the rounds) and kelvo's ratios with their
// spread (time per operation of kelvo over APCu's: below 1 kelvo is faster; for the processes,
// kelvo's throughput over APCu's). --rows adds JSON lines for scripts/bench.
//   php -n -d extension=apcu -d apc.enable_cli=1 -d apc.shm_size=64M -d extension=modules/kelvo.so \
//       -d kelvo.maxmemory=64M bench/table_vs_apcu.php [operations] [processes] [--rounds=N] [--seconds=S]
use Kelvo\Table;

require __DIR__ . '/inc/report.php';
$args = Report::args($argv, $flags);
$ops = (int) ($args[0] ?? 1000000);
$processes = (int) ($args[1] ?? 8);
$rounds = (int) ($flags['rounds'] ?? 7);
$seconds = (float) ($flags['seconds'] ?? 2.0);
if (!function_exists('apcu_fetch') || !apcu_enabled()) {
    fwrite(STDERR, "APCu is not loaded and enabled (-d extension=apcu -d apc.enable_cli=1)\n");
    exit(1);
}

$string = str_repeat('v', 100);
$array = ['id' => 42, 'name' => 'a name', 'tags' => ['a', 'b', 'c']];
Table::set('string', $string);
Table::set('array', $array);
apcu_store('string', $string);
apcu_store('array', $array);
if (Table::get('string') !== apcu_fetch('string') || Table::get('array') !== apcu_fetch('array')) {
    fwrite(STDERR, "the two stores return different values\n");
    exit(1);
}

/* Seconds for $ops operations of one row; the loops are written out so no call sits between. */
function timed(string $row, int $ops, string $string, array $array): float
{
    $start = hrtime(true);
    switch ($row) {
    case 'kelvo get 100 B':
        for ($i = 0; $i < $ops; $i++) Table::get('string');
        break;
    case 'apcu get 100 B':
        for ($i = 0; $i < $ops; $i++) apcu_fetch('string');
        break;
    case 'kelvo set 100 B':
        for ($i = 0; $i < $ops; $i++) Table::set('written', $string);
        break;
    case 'apcu set 100 B':
        for ($i = 0; $i < $ops; $i++) apcu_store('written', $string);
        break;
    case 'kelvo get array':
        for ($i = 0; $i < $ops; $i++) Table::get('array');
        break;
    case 'apcu get array':
        for ($i = 0; $i < $ops; $i++) apcu_fetch('array');
        break;
    case 'kelvo set array':
        for ($i = 0; $i < $ops; $i++) Table::set('written', $array);
        break;
    case 'apcu set array':
        for ($i = 0; $i < $ops; $i++) apcu_store('written', $array);
        break;
    }
    return (hrtime(true) - $start) / 1e9;
}

printf("%-16s %14s %14s %8s %11s\n", 'operation', 'kelvo op/s', 'apcu op/s', 'ratio', 'spread');
foreach (['get 100 B', 'set 100 B', 'get array', 'set array'] as $what) {
    $time = ['kelvo' => [], 'apcu' => []];
    for ($r = 0; $r < $rounds; $r++) {
        foreach ($r % 2 ? ['apcu', 'kelvo'] : ['kelvo', 'apcu'] as $who) {
            $time[$who][] = timed("$who $what", $ops, $string, $array) / $ops * 1e6;
        }
    }
    $s = Report::pair("Table $what", 'apcu', 'us', $time['kelvo'], $time['apcu'], '<= 1');
    printf("%-16s %14.0f %14.0f %8.2f %11s\n", $what, 1e6 / $s['kelvo'], 1e6 / $s['peer_value'], $s['ratio'],
           Report::spread($s));
}

/* Reads of one key in $processes forked processes, all reading over the same $seconds: total reads per second. */
function parallel(string $who, int $processes, float $seconds): float
{
    $pipes = [];
    $start = hrtime(true) + 200000000 + $processes * 20000000; // once every process is forked
    $end = $start + (int) ($seconds * 1e9);
    for ($p = 0; $p < $processes; $p++) {
        [$parentEnd, $childEnd] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
        if (pcntl_fork() === 0) {
            fclose($parentEnd);
            $reads = 0;
            time_nanosleep(0, max(0, $start - hrtime(true)));
            if ($who === 'kelvo') {
                do {
                    for ($i = 0; $i < 1000; $i++) Table::get('string');
                    $reads += 1000;
                } while (hrtime(true) < $end);
            } else {
                do {
                    for ($i = 0; $i < 1000; $i++) apcu_fetch('string');
                    $reads += 1000;
                } while (hrtime(true) < $end);
            }
            fwrite($childEnd, (string) $reads);
            exit(0);
        }
        // The parent's copy would keep the pipe open past the child's exit.
        fclose($childEnd);
        $pipes[] = $parentEnd;
    }
    $total = 0;
    foreach ($pipes as $pipe) {
        $total += (int) stream_get_contents($pipe);
    }
    while (pcntl_wait($status) > 0) {
    }
    return $total / $seconds;
}

$rates = ['kelvo' => [], 'apcu' => []];
for ($r = 0; $r < 3; $r++) {
    foreach ($r % 2 ? ['apcu', 'kelvo'] : ['kelvo', 'apcu'] as $who) {
        $rates[$who][] = parallel($who, $processes, $seconds);
    }
}
$s = Report::pair("Table get, $processes processes on one key", 'apcu', 'op/s', $rates['kelvo'], $rates['apcu'], '>= 1');
printf("%-16s %14.0f %14.0f %8.2f %11s   (%d processes reading one key; ratio: kelvo over apcu)\n", 'parallel get',
       $s['kelvo'], $s['peer_value'], $s['ratio'], Report::spread($s), $processes);
