<?php
// The C++ benches as rows: the RESP reader against libhiredis's, the shared heap against glibc, and
// the component figures against their targets (a command lookup under 20 ns, a cache hit under
// 50 ns and with eight processes on one key at most 1.3 times one process's, a sketch increment at
// most 25 ns alone and 300 ns with eight processes, a cached HyperLogLog count at most 100 ns, an
// eviction pass over a million entries at most 1 ms). They link the sources themselves, not the
// module, so they compare the tree, not a build. Each binary runs its repetitions in a random
// interleaving (Google Benchmark's), which pairs kelvo's and the peer's runs as rounds; a rate is
// the median of the repetitions, its spread their lowest and highest. Builds the bench targets
// in the build folder when it has none. --rows adds JSON lines for scripts/bench.
//   php -n bench/cc.php [build folder, out/bench] [--repetitions=5]
require __DIR__ . '/inc/report.php';
$args = Report::args($argv, $flags);
$root = dirname(__DIR__);
$dir = $args[0] ?? "$root/out/bench";
$repetitions = (int) ($flags['repetitions'] ?? 5);
$targets = ['bench_reader', 'shm_bench', 'cmdinfo_bench', 'cache_bench', 'admission_bench', 'builders_bench'];

$build = 'cmake -S ' . escapeshellarg($root) . ' -B ' . escapeshellarg($dir)
    . ' -DKELVO_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build ' . escapeshellarg($dir) . ' -j'
    . (int) shell_exec('nproc') . ' --target ' . implode(' ', $targets) . ' >/dev/null';
if (array_filter($targets, fn($t) => !is_executable("$dir/$t"))) {
    fwrite(STDERR, "building the C++ benches in $dir\n");
    passthru($build, $rc);
    if ($rc !== 0) {
        exit("the C++ benches did not build: $build\n");
    }
}

/* Per repetition, the CPU time in ns (or the named counter) of every benchmark of a binary, by name. */
function run(string $binary, int $repetitions, string $filter = ''): array
{
    $out = tempnam(sys_get_temp_dir(), 'kbench');
    $command = [$binary, "--benchmark_repetitions=$repetitions", '--benchmark_enable_random_interleaving=true',
                "--benchmark_out=$out", '--benchmark_out_format=json'];
    if ($filter !== '') {
        $command[] = "--benchmark_filter=$filter";
    }
    $p = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => STDERR], $pipes);
    echo stream_get_contents($pipes[1]);
    $status = proc_close($p);
    if ($status !== 0) {
        Report::failed(basename($binary), "ended with status $status");
    }
    $report = json_decode((string) file_get_contents($out), true);
    unlink($out);
    $scale = ['ns' => 1, 'us' => 1e3, 'ms' => 1e6, 's' => 1e9];
    $runs = [];
    foreach ($report['benchmarks'] ?? [] as $b) {
        if (($b['run_type'] ?? '') !== 'iteration' || isset($b['error_occurred'])) {
            continue;
        }
        $runs[$b['run_name']]['cpu'][] = $b['cpu_time'] * $scale[$b['time_unit']];
        foreach (['ns_per_lookup', 'ns_per_increment'] as $counter) {
            if (isset($b[$counter])) {
                $runs[$b['run_name']][$counter][] = $b[$counter];
            }
        }
    }
    return $runs;
}

$reader = run("$dir/bench_reader", $repetitions);
foreach (['array_1000x10B', 'bulk_1MiB', 'integers_10000'] as $i => $frame) {
    if (isset($reader["Kelvo/$i"], $reader["Hiredis/$i"])) {
        Report::pair("RESP reader, $frame, CPU", 'libhiredis', 'us', array_map(fn($ns) => $ns / 1e3, $reader["Kelvo/$i"]['cpu']),
                     array_map(fn($ns) => $ns / 1e3, $reader["Hiredis/$i"]['cpu']));
    }
}

$shm = run("$dir/shm_bench", $repetitions, 'MallocFree|LockUnlock|Epoch');
foreach ([10000 => '10,000', 1000000 => '1,000,000'] as $n => $text) {
    if (isset($shm["BM_ShMallocFree/$n"], $shm["BM_GlibcMallocFree/$n"])) {
        Report::pair("shared heap malloc+free, $text free blocks", 'glibc', 'ns', $shm["BM_ShMallocFree/$n"]['cpu'],
                     $shm["BM_GlibcMallocFree/$n"]['cpu']);
    }
}
foreach (['BM_LockUnlock/0' => 'spin lock', 'BM_LockUnlock/1' => 'mutex', 'BM_LockUnlock/2' => 'adaptive mutex'] as $name => $kind) {
    if (isset($shm[$name])) {
        Report::alone("lock + unlock, $kind", 'ns', $shm[$name]['cpu']);
    }
}
if (isset($shm['BM_EpochBeginEnd'])) {
    Report::alone('epoch begin + end', 'ns', $shm['BM_EpochBeginEnd']['cpu']);
}

$cmdinfo = run("$dir/cmdinfo_bench", $repetitions);
foreach (['BM_LookupKnownNames' => 'command lookup, known names', 'BM_LookupNearMisses' => 'command lookup, near misses'] as $name => $row) {
    if (isset($cmdinfo[$name])) {
        Report::alone($row, 'ns', $cmdinfo[$name]['cpu'], '< 20');
    }
}

// Apart, so that one that ends the process leaves the other's rows.
$cache = run("$dir/cache_bench", $repetitions, 'BM_CacheHit/') + run("$dir/cache_bench", $repetitions, 'Processes');
foreach (['BM_CacheHit/1' => 'one hot key', 'BM_CacheHit/1000' => '1,000 keys in turn'] as $name => $row) {
    if (isset($cache[$name])) {
        Report::alone("cache hit lookup, $row", 'ns', $cache[$name]['cpu'], '< 50');
    }
}
$eight = $cache['BM_CacheHitProcesses/8/iterations:3']['ns_per_lookup'] ?? null;
$one = $cache['BM_CacheHitProcesses/1/iterations:3']['ns_per_lookup'] ?? null;
if ($eight && $one) {
    Report::pair('cache hit lookup, 8 processes on one key', 'one process', 'ns', $eight, $one, '<= 1.3');
}

$admission = run("$dir/admission_bench", $repetitions);
foreach ([['BM_SketchIncr', 'cpu', 'sketch increment, depth 4', 'ns', '<= 25'],
          ['BM_SketchIncrProcesses/8/iterations:3', 'ns_per_increment', 'sketch increment, 8 processes on one key', 'ns', '<= 300'],
          ['BM_HllCountCachedDense', 'cpu', 'HyperLogLog count, cached dense', 'ns', '<= 100'],
          ['BM_EvictionPass/1000000', 'cpu', 'eviction pass, 1,000,000 entries', 'us', '<= 1000']] as [$name, $figure, $row, $unit, $goal]) {
    if (isset($admission[$name][$figure])) {
        Report::alone($row, $unit, array_map(fn($ns) => $unit === 'us' ? $ns / 1e3 : $ns, $admission[$name][$figure]), $goal);
    }
}

// Held against half the redis extension's user CPU per command in a pipeline, which
// bench/builders_vs_redis.php prints.
$builders = run("$dir/builders_bench", $repetitions);
foreach (['set', 'set_options', 'mset_10', 'del_10', 'hset', 'hmset_10', 'zadd_1', 'zadd_10', 'geoadd',
          'zunionstore_weights'] as $name) {
    if (isset($builders["build/$name"])) {
        Report::alone("build only, $name", 'ns', $builders["build/$name"]['cpu']);
    }
}
