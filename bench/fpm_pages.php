<?php
// Pages per second under php-fpm, the figure a user sees: a page of N reads of 1 KiB values (N = 50
// and 2,000), served by a static pool whose master loads the module, under a fixed number of
// requests in flight from our own FastCGI load generators (four processes on CPUs of their own when
// the machine has the workers' CPUs and two more, the pools' workers then kept to CPUs 0 to
// workers - 1; else one generator, unpinned). Three pools, each with its own modules
// and OPcache (unless --no-opcache): kelvo with its defaults (its reads answered from the shared cache once the first
// pages have filled it), the `redis` extension with pconnect, and APCu (apcu_fetch of the same
// values, stored by a first request). Rounds of a fixed time, the three pools taking turns within
// each round; prints the medians of the rounds, kelvo's ratios and their spread, and beside the rates
// the CPU time the workers spent per page (the kernel's count for the pool's processes, which the
// load generator's own share of a busy machine does not move as it moves the rates). The goal: kelvo
// ahead of APCu at N = 2,000 and at least level at N = 50. Starts a redis-server and the pools on
// free loopback ports. --rows adds JSON lines for scripts/bench; --module=PATH loads another build
// than modules/kelvo.so.
//   php -n bench/fpm_pages.php [--module=PATH] [--workers=4] [--in-flight=8] [--rounds=5] [--seconds=2] [--no-opcache]
require __DIR__ . '/inc/report.php';
require __DIR__ . '/inc/fpm.php';
$args = Report::args($argv, $flags);
$module = realpath($flags['module'] ?? __DIR__ . '/../modules/kelvo.so');
$workers = (int) ($flags['workers'] ?? 4);
$inFlight = (int) ($flags['in-flight'] ?? 8);
$rounds = (int) ($flags['rounds'] ?? 5);
$seconds = (float) ($flags['seconds'] ?? 2.0);
$sizes = [50, 2000];
if ($module === false) {
    exit("no module at " . ($flags['module'] ?? 'modules/kelvo.so') . " (bash scripts/build)\n");
}

$redisPort = freePort();
$server = proc_open(['redis-server', '--port', (string) $redisPort, '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no'],
                    [0 => ['file', '/dev/null', 'r'], 1 => ['file', '/dev/null', 'w'], 2 => ['file', '/dev/null', 'w']],
                    $pipes);
register_shutdown_function(function () use ($server) {
    proc_terminate($server, SIGTERM);
    proc_close($server);
});
waitPort($redisPort, fn() => 'redis-server did not start');

$page = <<<'PHP'
<?php
$n = (int) $_GET['n'];
$port = (int) $_GET['port'];
$bytes = 0;
switch ($_GET['with']) {
    case 'kelvo':
        $c = new Kelvo\Kelvo('127.0.0.1', $port);
        for ($i = 0; $i < $n; $i++) {
            $bytes += strlen($c->get("page:$i"));
        }
        break;
    case 'redis':
        $c = new Redis();
        $c->pconnect('127.0.0.1', $port);
        for ($i = 0; $i < $n; $i++) {
            $bytes += strlen($c->get("page:$i"));
        }
        break;
    case 'apcu':
        for ($i = 0; $i < $n; $i++) {
            $bytes += strlen(apcu_fetch("page:$i"));
        }
        break;
    case 'apcu-store':
        for ($i = 0; $i < $n; $i++) {
            apcu_store("page:$i", str_repeat(chr(97 + $i % 26), 1024));
        }
        break;
}
echo $bytes;
PHP;

$value = fn(int $i) => str_repeat(chr(97 + $i % 26), 1024);
$writer = stream_socket_client("tcp://127.0.0.1:$redisPort");
for ($i = 0; $i < max($sizes); $i++) {
    $v = $value($i);
    fwrite($writer, "*3\r\n$3\r\nSET\r\n$" . strlen("page:$i") . "\r\npage:$i\r\n$1024\r\n$v\r\n");
    fgets($writer);
}

$opcache = isset($flags['no-opcache']) ? [] : ['zend_extension=opcache', 'opcache.enable=1'];
$pools = [
    'kelvo' => new FpmPool($page, $workers, [...$opcache, "extension=$module"]),
    'apcu' => new FpmPool($page, $workers, [...$opcache, 'extension=apcu']),
    'redis' => new FpmPool($page, $workers, [...$opcache, 'extension=igbinary', 'extension=msgpack', 'extension=redis']),
];
// The pools take turns on the same CPUs and the load generators keep to the others, when the
// machine has enough of them: where the scheduler put a pool's workers moved its CPU per page by as
// much as a tenth between runs of one build, and one generator, slower than four workers serving
// short pages, measured itself more than the pool.
$cpus = (int) trim((string) shell_exec('nproc'));
$pinned = $cpus >= $workers + 2;
$generators = $pinned ? min(4, $cpus - $workers, $inFlight) : 1;
$generatorCpus = $pinned ? $workers . '-' . ($cpus - 1) : null;
if ($pinned) {
    foreach ($pools as $pool) {
        $pool->pin('0-' . ($workers - 1));
    }
    shell_exec('taskset -pc ' . $generatorCpus . ' ' . getmypid() . ' >/dev/null 2>&1');
}
$pools['apcu']->request('with=apcu-store&n=' . max($sizes));
foreach ($pools as $who => $pool) {
    // Each worker's first pages fill its caches and links; a page's body is the bytes it read.
    $pool->load("with=$who&n=" . max($sizes) . "&port=$redisPort", $inFlight, 0.5, '');
    $got = $pool->request("with=$who&n=" . max($sizes) . "&port=$redisPort");
    if ($got !== (string) (max($sizes) * 1024)) {
        exit("the $who page read " . var_export($got, true) . ' bytes, not ' . max($sizes) * 1024 . "\n" . $pool->log());
    }
}

printf("php-fpm, %d static workers%s%s, %d requests in flight from %d load generator%s, %d rounds of %.1f s\n",
       $workers, $opcache ? ' with OPcache' : ', no OPcache', $pinned ? " on CPUs 0-" . ($workers - 1) : '', $inFlight,
       $generators, $generators > 1 ? "s on CPUs $generatorCpus" : '', $rounds, $seconds);
printf("%-8s %12s %12s %12s %9s %11s %9s %11s %10s %10s %9s\n", 'reads', 'kelvo pg/s', 'apcu pg/s', 'redis pg/s',
       '/apcu', 'spread', '/redis', 'spread', 'kelvo cpu', 'apcu cpu', '/apcu');
foreach ($sizes as $n) {
    $rates = array_fill_keys(array_keys($pools), []);
    $cpu = array_fill_keys(array_keys($pools), []);
    $failed = 0;
    $order = array_keys($pools);
    for ($r = 0; $r < $rounds; $r++) {
        foreach ($order as $who) {
            $before = $pools[$who]->workersCpuNs();
            [$rate, $failures] = $pools[$who]->loadFrom($generators, $generatorCpus, "with=$who&n=$n&port=$redisPort",
                                                        $inFlight, $seconds, (string) ($n * 1024));
            $rates[$who][] = $rate;
            $cpu[$who][] = ($pools[$who]->workersCpuNs() - $before) / 1000 / max(1.0, $rate * $seconds);
            $failed += $failures;
        }
        $order = [...array_slice($order, 1), $order[0]];
    }
    $apcu = Report::pair("php-fpm page of $n reads of 1 KiB", 'apcu', 'pages/s', $rates['kelvo'], $rates['apcu'],
                         $n >= 2000 ? '> 1' : '>= 1');
    $redis = Report::pair("php-fpm page of $n reads of 1 KiB", 'redis pconnect', 'pages/s', $rates['kelvo'],
                          $rates['redis'], '>= 1');
    $apcuCpu = Report::pair("php-fpm worker CPU per page of $n reads", 'apcu', 'us', $cpu['kelvo'], $cpu['apcu']);
    printf("%-8d %12.0f %12.0f %12.0f %9.2f %11s %9.2f %11s %8.1f us %8.1f us %9.2f%s\n", $n, $apcu['kelvo'],
           $apcu['peer_value'], $redis['peer_value'], $apcu['ratio'], Report::spread($apcu), $redis['ratio'],
           Report::spread($redis), $apcuCpu['kelvo'], $apcuCpu['peer_value'], $apcuCpu['ratio'],
           $failed ? "  ($failed pages failed)" : '');
}
