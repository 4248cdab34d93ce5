<?php
// Every bench against its peer in one run, as one table: row, kelvo, peer, ratio (kelvo over the
// peer, in the row's unit), its spread over the rounds, the goal and whether the median keeps it.
// Each bench runs in a process of its own, one after another, with only the modules it compares
// loaded (`php -n`); the benches that take a server share one redis-server this run starts on a
// free loopback port, the others start their own. A bench's whole output goes to a log beside the
// table.
//   php -n bench/all.php [--full] [--cc] [--module=PATH] [--only=NAME,...] [--markdown]
//                        [--save=FILE] [--before=FILE] [--logs=DIR]
// Quick by default (about three minutes): fewer operations and rounds than the benches' own.
// --full takes more of both (about twenty minutes) and adds the C++ benches and kelvo's cached
// reads against the redis extension's round trips; --cc adds the C++ benches alone. --module
// measures another build (modules/kelvo.so by default, built when missing); --save writes the rows
// as JSON and --before=FILE adds the ratios of such a file as a column, so that two builds, or a
// change's before and after, stand side by side. --markdown prints the table for README.
$root = dirname(__DIR__);
require __DIR__ . '/inc/report.php';
require __DIR__ . '/inc/fpm.php';
Report::args($argv, $flags);
$unknown = array_diff(array_keys($flags), ['full', 'cc', 'module', 'only', 'markdown', 'save', 'before', 'logs', 'table',
                                           'help']);
if ($unknown || isset($flags['help'])) {
    fwrite(STDERR, "usage: scripts/bench [--full] [--cc] [--module=PATH] [--only=NAME,...] [--markdown] [--save=FILE]"
                   . " [--before=FILE] [--logs=DIR] [--table=FILE]\n");
    exit($unknown ? 2 : 0);
}
$full = isset($flags['full']);

$module = $flags['module'] ?? "$root/modules/kelvo.so";
if (!isset($flags['module']) && !isset($flags['table']) && !is_file($module)) {
    fwrite(STDERR, "building modules/kelvo.so (bash scripts/build)\n");
    passthru('bash ' . escapeshellarg("$root/scripts/build"), $rc);
    if ($rc !== 0) {
        exit(1);
    }
}
if (!isset($flags['table']) && !is_file($module)) {
    exit("no module at $module\n");
}
$module = realpath($module) ?: $module;

$peers = ['-d', 'extension=igbinary', '-d', 'extension=msgpack', '-d', 'extension=redis', '-d', "extension=$module"];
$apcu = ['-d', 'extension=apcu', '-d', 'apc.enable_cli=1'];
/* name => [script, php options, arguments quick, arguments full, takes the shared server's port, what it compares] */
$benches = [
    'hits' => ['cache_hits_vs_apcu.php', [...$apcu, ...$peers], ['50000', '--rounds=5', '--seconds=0.3'],
               ['200000', '--rounds=7', '--seconds=1'], true, 'cache hits and a hot key against APCu'],
    'cluster' => ['cluster_vs_redis.php', $peers, ['1000', '--rounds=5'], ['5000', '--rounds=7'], false,
                  'Kelvo\Cluster against RedisCluster, its cached hit against one server\'s'],
    'dispatch' => ['dispatch_vs_redis.php', $peers, ['5000', '--rounds=5', '--uncached'],
                   ['50000', '--rounds=7', '--uncached'], true, 'commands, kelvo\'s cache off, against the redis extension'],
    'builders' => ['builders_vs_redis.php', $peers, ['3000', '--rounds=5'], ['30000', '--rounds=7'], true,
                   'writes against the redis extension'],
    'pipeline' => ['pipeline_vs_redis.php', $peers, ['100', '--rounds=7'], ['200', '--rounds=9'], true,
                   'pipelines of 1,000 against the redis extension, and from the cache'],
    'table' => ['table_vs_apcu.php', [...$apcu, '-d', 'apc.shm_size=64M', '-d', "extension=$module", '-d', 'kelvo.maxmemory=64M'],
                ['200000', '8', '--rounds=5', '--seconds=0.5'], ['1000000', '8', '--rounds=7', '--seconds=2'], false,
                'Kelvo\Table against APCu'],
    'session' => ['session_vs_redis.php', $peers, ['300', '--rounds=5'], ['3000', '--rounds=7'], true,
                  'sessions against the redis extension\'s handler'],
    'sentinel' => ['sentinel_vs_redis.php', $peers, ['2000', '--rounds=5'], ['20000', '--rounds=7'], false,
                   'Kelvo\Sentinel against RedisSentinel'],
    'modules' => ['modules_vs_strings.php', ['-d', "extension=$module", '-d', 'kelvo.maxmemory=0'], ['3000', '--rounds=5'],
                  ['20000', '--rounds=5'], false, 'JSON and search commands against strings of the same size, CPU'],
    'invalidation' => ['invalidation_latency.php', ['-d', "extension=$module"], ['500', '1000', "--module=$module"],
                       ['2000', '5000', "--module=$module"], false, 'invalidation under php-fpm'],
    'fpm' => ['fpm_pages.php', [], ["--module=$module", '--rounds=3', '--seconds=1'],
              ["--module=$module", '--rounds=7', '--seconds=3'], false, 'php-fpm pages per second'],
];
// Only in a full run, or when asked for by name (or --cc).
$extra = [
    // kelvo with its defaults against the extension's round trips: what the cache saves, no goal.
    'cached' => ['dispatch_vs_redis.php', $peers, ['20000', '--rounds=5'], ['20000', '--rounds=5'], true,
                 'commands, kelvo with its defaults, against the redis extension'],
    'cc' => ['cc.php', [], ["$root/out/bench", '--repetitions=3'], ["$root/out/bench", '--repetitions=5'], false,
             'the C++ benches (the tree\'s sources, not the module)'],
];
if (isset($flags['only'])) {
    $only = explode(',', $flags['only']);
    $all = $benches + $extra;
    if ($missing = array_diff($only, array_keys($all))) {
        exit('no bench named ' . implode(', ', $missing) . '; there are ' . implode(', ', array_keys($all)) . "\n");
    }
    $benches = array_intersect_key($all, array_flip($only));
} else {
    $benches += $full ? $extra : (isset($flags['cc']) ? ['cc' => $extra['cc']] : []);
}

/** Runs the benches one after another: the machine's facts and each bench's rows. */
function runBenches(array $benches, bool $full, string $module, string $root, ?string $logs): array
{
    $stamp = gmdate('Ymd-His');
    $logs ??= "$root/out/bench-runs/$stamp";
    @mkdir($logs, 0777, true);
    $machine = ['date' => gmdate('Y-m-d H:i') . ' UTC', 'nproc' => (int) trim((string) shell_exec('nproc')),
                'load' => loadavg(), 'cpu' => cpuModel(), 'module' => $module,
                'commit' => trim((string) shell_exec('git -C ' . escapeshellarg($root) . ' describe --always --dirty 2>/dev/null')),
                'mode' => $full ? 'full' : 'quick', 'logs' => $logs];

    // The shared server, stopped however the run ends.
    static $children = [];
    pcntl_async_signals(true);
    foreach ([SIGINT, SIGTERM, SIGHUP] as $signal) {
        pcntl_signal($signal, fn() => exit(130));
    }
    register_shutdown_function(function () use (&$children) {
        foreach ($children as $p) {
            proc_terminate($p, SIGTERM);
            proc_close($p);
        }
    });
    $port = 0;
    if (array_filter($benches, fn($b) => $b[4])) {
        $port = freePort();
        $children[] = proc_open(['redis-server', '--port', (string) $port, '--bind', '127.0.0.1', '--save', '',
                                 '--appendonly', 'no'], [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$logs/redis.log", 'w'],
                                                        2 => ['file', "$logs/redis.log", 'a']], $pipes);
        waitPort($port, fn() => 'redis-server did not start: ' . file_get_contents("$logs/redis.log"));
    }

    $started = hrtime(true);
    $results = [];
    foreach ($benches as $name => [$script, $options, $quick, $fullArgs, $takesPort, $what]) {
        $command = ['php', '-n', ...$options, "$root/bench/$script", ...($takesPort ? [(string) $port] : []),
                    ...($full ? $fullArgs : $quick), '--rows'];
        $log = "$logs/" . str_replace(' ', '-', $name) . '.log';
        fwrite(STDERR, sprintf('%-13s %s ... ', $name, $what));
        $t = hrtime(true);
        $p = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['file', $log, 'a']], $pipes);
        $output = stream_get_contents($pipes[1]);
        fclose($pipes[1]);
        $rc = proc_close($p);
        $seconds = (hrtime(true) - $t) / 1e9;
        $rows = [];
        $human = '';
        foreach (explode("\n", $output) as $line) {
            if (str_starts_with($line, '{"row"')) {
                $rows[] = json_decode($line, true) + ['bench' => $name];
            } else {
                $human .= "$line\n";
            }
        }
        file_put_contents($log, '$ ' . implode(' ', array_map('escapeshellarg', $command)) . "\n" . rtrim($human) . "\n"
                          . (string) @file_get_contents($log));
        fwrite(STDERR, sprintf("%.0f s%s\n", $seconds, $rc !== 0 || !$rows ? " FAILED (exit $rc), see $log" : ''));
        $results[$name] = ['what' => $what, 'rows' => $rows, 'seconds' => $seconds, 'failed' => $rc !== 0 || !$rows,
                           'log' => $log];
    }
    $machine['load after'] = loadavg();
    $machine['seconds'] = (hrtime(true) - $started) / 1e9;
    return [$machine, $results];
}

if (isset($flags['table'])) {
    $saved = json_decode((string) @file_get_contents($flags['table']), true);
    if (!isset($saved['machine'], $saved['results'])) {
        exit("no saved run in {$flags['table']}\n");
    }
    ['machine' => $machine, 'results' => $results] = $saved;
} else {
    [$machine, $results] = runBenches($benches, $full, $module, $root, $flags['logs'] ?? null);
}

$before = [];
if (isset($flags['before'])) {
    $earlier = json_decode((string) file_get_contents($flags['before']), true);
    foreach ($earlier['results'] ?? [] as $bench => $result) {
        foreach ($result['rows'] as $row) {
            $before["$bench|{$row['row']}|{$row['peer']}"] = $row;
        }
    }
}
if (isset($flags['save'])) {
    file_put_contents($flags['save'], json_encode(['machine' => $machine, 'results' => $results],
                                                  JSON_PRETTY_PRINT | JSON_UNESCAPED_SLASHES) . "\n");
}

/* A figure in its unit: times in µs or ms, rates with k or M; $bare leaves the unit out. */
function figure(?float $v, string $unit, bool $bare = false): string
{
    if ($v === null) {
        return '';
    }
    if (str_ends_with($unit, '/s')) {
        $per = substr($unit, 0, -2);
        [$scaled, $prefix] = $v >= 1e6 ? [$v / 1e6, 'M'] : ($v >= 1e4 ? [$v / 1e3, 'k'] : [$v, '']);
        $text = sprintf($prefix === 'M' ? '%.2f' : ($prefix === 'k' ? '%.1f' : '%.0f'), $scaled);
        return $bare ? $text : "$text $prefix$per/s";
    }
    $text = sprintf(match ($unit) {
        'us' => abs($v) < 10 ? '%.3f' : (abs($v) < 1000 ? '%.1f' : '%.0f'),
        'ns', 'ms' => abs($v) < 1000 ? '%.1f' : '%.0f',
        default => '%.0f',
    }, $v);
    return $bare ? $text : "$text " . unitName($unit);
}

function unitName(string $unit): string
{
    return $unit === 'us' ? 'µs' : $unit;
}

/* "1.2-3.4 µs", with the unit of the higher figure when the two would scale apart. */
function spanOf(float $lo, float $hi, string $unit): string
{
    $same = !str_ends_with($unit, '/s') || (($lo >= 1e6) === ($hi >= 1e6) && ($lo >= 1e4) === ($hi >= 1e4));
    return ($same ? figure($lo, $unit, true) : figure($lo, $unit)) . '-' . figure($hi, $unit);
}

function ratio(?float $v): string
{
    return $v === null ? '' : sprintf($v < 0.1 ? '%.3f' : '%.2f', $v);
}

/* Characters, not bytes: "µs" is one column wide. */
function width(string $text): int
{
    return preg_match_all('/./us', $text);
}

function loadavg(): string
{
    return implode(' ', array_slice(explode(' ', (string) @file_get_contents('/proc/loadavg')), 0, 3));
}

function cpuModel(): string
{
    return preg_match('/^model name\s*:\s*(.+)$/m', (string) @file_get_contents('/proc/cpuinfo'), $m) ? $m[1] : '';
}

$table = [];
$kept = $missed = 0;
foreach ($results as $bench => $result) {
    if ($result['failed']) {
        $table[] = ['section' => "$bench: {$result['what']}: FAILED, see " . basename($result['log'])];
        continue;
    }
    $table[] = ['section' => "$bench: {$result['what']}"];
    foreach ($result['rows'] as $row) {
        if (isset($row['failed'])) {
            $table[] = ['section' => "{$row['row']}: FAILED ({$row['failed']}), see " . basename($result['log'])];
            $missed++;
            continue;
        }
        $alone = $row['ratio'] === null;
        $diff = isset($row['diff']);
        $goal = $row['goal'];
        if ($alone && $goal !== '') {
            $goal .= ' ' . unitName($row['unit']);
        } elseif ($diff) {
            $goal = 'kelvo-peer' . substr($goal, 4) . ' ' . unitName($row['unit']);
        }
        $met = $row['met'] === null ? '' : ($row['met'] ? 'yes' : 'NO');
        $row['met'] === null ? null : ($row['met'] ? $kept++ : $missed++);
        $earlier = $before["$bench|{$row['row']}|{$row['peer']}"] ?? null;
        $table[] = [
            'row' => $row['row'],
            'kelvo' => figure($row['kelvo'], $row['unit']),
            'peer' => $alone ? '' : "{$row['peer']} " . figure($row['peer_value'], $row['unit']),
            'ratio' => $diff ? sprintf('%+.1f %s', $row['diff'], unitName($row['unit'])) : ratio($row['ratio']),
            'spread' => match (true) {
                $row['rounds'] < 2 => '',
                $alone => spanOf($row['lo'], $row['hi'], $row['unit']),
                $diff => sprintf('%+.1f to %+.1f', $row['diff_lo'], $row['diff_hi']),
                default => ratio($row['lo']) . '-' . ratio($row['hi']),
            },
            'goal' => $goal,
            'met' => $met,
            'before' => $earlier === null ? '' : ($alone ? figure($earlier['kelvo'], $row['unit']) : ratio($earlier['ratio'])),
        ];
    }
}
$columns = ['row' => 'row', 'kelvo' => 'kelvo', 'peer' => 'peer', 'ratio' => 'ratio', 'spread' => 'spread',
            'goal' => 'goal', 'met' => 'met'];
if ($before) {
    $columns['before'] = 'before';
}
printf("kelvo %s run, %s: %d CPUs (%s), load %s before and %s after; %.0f s\nmodule %s (%s)\n",
       $machine['mode'], $machine['date'], $machine['nproc'], $machine['cpu'], $machine['load'], $machine['load after'],
       $machine['seconds'], $machine['module'], $machine['commit'] ?: 'no git');
if ((float) $machine['load'] >= $machine['nproc'] / 2) {
    echo "a loaded machine: the rows of eight processes measure it more than the code\n";
}
echo "ratio: kelvo over the peer in the row's unit (rates: above 1 kelvo is faster; times: below 1); spread: lowest-highest of the rounds\n\n";
if (isset($flags['markdown'])) {
    echo '| ', implode(' | ', $columns), " |\n|", str_repeat(' --- |', count($columns)), "\n";
    foreach ($table as $line) {
        if (isset($line['section'])) {
            echo '| **', $line['section'], '**', str_repeat(' |', count($columns)), "\n";
            continue;
        }
        echo '| ', implode(' | ', array_map(fn($c) => $line[$c], array_keys($columns))), " |\n";
    }
} else {
    $width = array_map(fn($c) => width($c), $columns);
    foreach ($table as $line) {
        foreach (array_keys($columns) as $c) {
            if (isset($line[$c])) {
                $width[$c] = max($width[$c], width($line[$c]));
            }
        }
    }
    $print = function (array $cells) use ($width) {
        $out = '';
        foreach ($width as $c => $w) {
            $text = $cells[$c];
            $pad = str_repeat(' ', $w - width($text));
            $out .= ($c === 'row' || $c === 'peer' ? $text . $pad : $pad . $text) . '  ';
        }
        echo rtrim($out), "\n";
    };
    $print($columns);
    foreach ($table as $line) {
        isset($line['section']) ? print("{$line['section']}\n") : $print($line);
    }
}
printf("\n%d goals kept, %d missed; logs in %s\n", $kept, $missed, $machine['logs'] ?? '?');
