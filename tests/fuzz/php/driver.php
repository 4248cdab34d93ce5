<?php
/*
 * Runs batches of the PHP surface fuzz (batch.php), each in its own php process under the
 * sanitizers, a few at a time, until the time is up or a batch fails. A batch fails when its
 * process ends by a signal, with a status other than 0, without its closing line, or when it
 * starts no call for KELVO_PHPFUZZ_HANG seconds (a hang: the process is killed). A failure names
 * the seed, the call and the sanitizer's report, and the command that replays it.
 *
 *   php driver.php --seconds N --jobs N [--seed N] [--calls N] [--keep-going]
 *
 * With --seed: that batch alone, its calls and results shown as they run.
 * The command line of a batch comes from the environment the run script sets: KELVO_PHPFUZZ_PHP
 * (the php with the sanitizers' runtime preloaded and the module built with them).
 */

$opts = getopt('', ['seconds:', 'jobs:', 'seed:', 'calls:', 'keep-going', 'logs:']);
$seconds = (float) ($opts['seconds'] ?? 90);
$jobs = max(1, (int) ($opts['jobs'] ?? 2));
$calls = (int) ($opts['calls'] ?? 500);
$keepGoing = isset($opts['keep-going']);
$logs = $opts['logs'] ?? sys_get_temp_dir();
$hang = (float) (getenv('KELVO_PHPFUZZ_HANG') ?: 10);
$php = json_decode(getenv('KELVO_PHPFUZZ_PHP'), true);
$batch = __DIR__ . '/batch.php';
@mkdir($logs, 0777, true);

/* A batch's environment: batch.php says why the allocator follows the seed. */
function environment(int $seed, ?float $until = null): array
{
    return ['USE_ZEND_ALLOC' => $seed % 2 ? '1' : '0', 'KELVO_PHPFUZZ_UNTIL' => $until === null ? '' : sprintf('%.3f', $until)] + getenv();
}

/* RESP2 over a plain socket: the run's driver does without the module. */
function command($conn, array $args): mixed
{
    $out = '*' . count($args) . "\r\n";
    foreach ($args as $a) {
        $out .= '$' . strlen($a) . "\r\n$a\r\n";
    }
    fwrite($conn, $out);
    return reply($conn);
}

function reply($conn): mixed
{
    $line = fgets($conn);
    if ($line === false) {
        throw new RuntimeException('connection lost');
    }
    $rest = substr($line, 1, -2);
    switch ($line[0]) {
        case '$':
            return (int) $rest < 0 ? null : substr(fread_all($conn, (int) $rest + 2), 0, -2);
        case '*':
            $items = [];
            for ($i = (int) $rest; $i > 0; $i--) {
                $items[] = reply($conn);
            }
            return $items;
        default:
            return $rest;
    }
}

function fread_all($conn, int $n): string
{
    for ($data = ''; strlen($data) < $n; $data .= $chunk) {
        $chunk = fread($conn, $n - strlen($data));
        if ($chunk === false || $chunk === '') {
            throw new RuntimeException('connection lost');
        }
    }
    return $data;
}

/* Removes the run's keys from the cluster's primaries, whichever nodes they are now (one key at
 * a time: they span slots). */
function removeClusterKeys(): void
{
    $prefix = getenv('KELVO_FUZZ_PREFIX');
    $pattern = addcslashes((string) $prefix, '*?[]\\') . '*';
    foreach (array_filter(explode(' ', (string) getenv('KELVO_TEST_CLUSTER_SEEDS'))) as $node) {
        $conn = @stream_socket_client("tcp://$node", $errno, $errstr, 5);
        if (!$conn || !$prefix) {
            continue;
        }
        stream_set_timeout($conn, 10);
        try {
            if ((command($conn, ['ROLE'])[0] ?? '') !== 'master') {
                continue;
            }
            $cursor = '0';
            do {
                [$cursor, $keys] = command($conn, ['SCAN', $cursor, 'MATCH', $pattern, 'COUNT', '1000']);
                foreach ($keys as $key) {
                    command($conn, ['UNLINK', $key]);
                }
            } while ($cursor !== '0');
        } catch (RuntimeException $e) {
            fwrite(STDERR, "php fuzz: the run's keys on $node were not all removed: {$e->getMessage()}\n");
        }
        fclose($conn);
    }
}

if (isset($opts['seed'])) {
    // One batch in the foreground: every call, result and warning on the terminal.
    putenv('KELVO_FUZZ_VERBOSE=1');
    $cmd = array_merge($php, [$batch, (string) (int) $opts['seed'], (string) $calls]);
    $p = proc_open($cmd, [STDIN, STDOUT, STDERR], $pipes, null, environment((int) $opts['seed']));
    $status = proc_close($p);
    echo "exit status $status\n";
    removeClusterKeys();
    exit($status === 0 ? 0 : 1);
}

/* A running batch. */
final class Batch
{
    public $proc;
    public $out;
    public string $buffer = '';
    public string $lastCall = '';
    public string $state = '';
    public array $tail = [];
    public float $active;
    public bool $ended = false;
    public ?string $failure = null;

    public function __construct(public int $seed, public string $errFile, array $cmd)
    {
        $this->proc = proc_open($cmd, [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['file', $errFile, 'w']], $pipes,
                                null, environment($seed, $GLOBALS['deadline']));
        $this->out = $pipes[1];
        stream_set_blocking($this->out, false);
        $this->active = microtime(true);
    }
}

$base = (int) (getenv('KELVO_PHPFUZZ_SEED_BASE') ?: random_int(1, 1 << 30));
$next = $base;
$running = [];
$perClass = [];
$batches = 0;
$failures = [];
$start = microtime(true);
$deadline = $start + $seconds;

$take = function (Batch $b, string $data) use (&$perClass) {
    $b->buffer .= $data;
    while (($nl = strpos($b->buffer, "\n")) !== false) {
        $line = substr($b->buffer, 0, $nl);
        $b->buffer = substr($b->buffer, $nl + 1);
        if (str_starts_with($line, 'C ')) {
            $b->lastCall = $line;
            $sp = strpos($line, ' ', 2);
            $cls = substr($line, $sp + 1, strpos($line, '::') - $sp - 1);
            $perClass[$cls] = ($perClass[$cls] ?? 0) + 1;
        } elseif (str_starts_with($line, 'F ')) {
            $b->failure = 'wrong result: ' . substr($line, 2);
        } elseif ($line === 'END') {
            $b->ended = true;
        } elseif (str_starts_with($line, 'S ') || str_starts_with($line, 'B ')) {
            $b->state .= substr($line, 2) . ' ';
        } else {
            $b->tail[] = $line;
            $b->tail = array_slice($b->tail, -20);
        }
    }
    $b->active = microtime(true);
};

$finish = function (Batch $b, int $status, ?int $signal) use (&$failures, &$batches, $logs) {
    $batches++;
    if ($b->failure === null) {
        if ($signal !== null) {
            $b->failure = "killed by signal $signal";
        } elseif ($status !== 0) {
            $b->failure = "exit status $status";
        } elseif (!$b->ended) {
            $b->failure = 'ended before its last call';
        }
    }
    if ($b->failure === null) {
        @unlink($b->errFile);
        return;
    }
    $report = file_exists($b->errFile) ? file_get_contents($b->errFile) : '';
    $keep = "$logs/phpfuzz-seed-{$b->seed}.log";
    file_put_contents($keep, "batch: {$b->state}\nlast call: {$b->lastCall}\n{$b->failure}\n\n--- output tail\n"
        . implode("\n", $b->tail) . "\n\n--- standard error\n$report");
    @unlink($b->errFile);
    $failures[$b->seed] = [$b, $report, $keep];
};

while (true) {
    $now = microtime(true);
    while (count($running) < $jobs && $now < $deadline && (!$failures || $keepGoing)) {
        $seed = $next++;
        $running[$seed] = new Batch($seed, "$logs/phpfuzz-$seed.err", array_merge($php, [$batch, (string) $seed, (string) $calls]));
    }
    if (!$running) {
        break;
    }
    $read = array_map(fn($b) => $b->out, array_values($running));
    $w = $e = null;
    if (@stream_select($read, $w, $e, 0, 200000) > 0) {
        foreach ($running as $b) {
            if (in_array($b->out, $read, true)) {
                while (($d = fread($b->out, 65536)) !== false && $d !== '') {
                    $take($b, $d);
                }
            }
        }
    }
    foreach ($running as $seed => $b) {
        $st = proc_get_status($b->proc);
        if (!$st['running']) {
            while (($d = fread($b->out, 65536)) !== false && $d !== '') {
                $take($b, $d);
            }
            fclose($b->out);
            proc_close($b->proc);
            $finish($b, $st['exitcode'], $st['signaled'] ? $st['termsig'] : null);
            unset($running[$seed]);
        } elseif (microtime(true) - $b->active > $hang) {
            $b->failure = sprintf('hung: no call started for %.0f s', $hang);
            proc_terminate($b->proc, 9);
        }
    }
}

$elapsed = microtime(true) - $start;
removeClusterKeys();
$total = array_sum($perClass);
ksort($perClass);
printf("php fuzz: %d batches (seeds %d-%d), %d calls in %.1f s\n", $batches, $base, $next - 1, $total, $elapsed);
foreach ($perClass as $cls => $n) {
    printf("  %-32s %8d calls\n", $cls, $n);
}
foreach ($failures as [$b, $report, $keep]) {
    echo "FAILED seed {$b->seed} ({$b->state}): {$b->failure}\n";
    echo "  last call: {$b->lastCall}\n";
    $lines = array_values(array_filter(explode("\n", $report), fn($l) => preg_match('/ERROR|runtime error|SUMMARY|Assertion|#[0-9] |Fatal|Segmentation/', $l)));
    foreach (array_slice($lines, 0, 12) as $l) {
        echo "  | $l\n";
    }
    foreach (array_slice(array_filter($b->tail, fn($l) => trim($l) !== ''), -3) as $l) {
        echo "  > $l\n";
    }
    echo "  log: $keep\n  replay: tests/fuzz/php/run --seed {$b->seed} --calls $calls\n";
}
exit($failures ? 1 : 0);
