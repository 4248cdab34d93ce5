--TEST--
Cluster differential: forked readers, each with a caching Kelvo\Cluster and an uncached twin, judged against an outside writer's acknowledged versions (keys created, changed and deleted) through a live reshard of 300 slots, a failover and a killed primary: no cached answer is older than 100 ms past a write unless the server gave the twin the same
--EXTENSIONS--
kelvo
pcntl
--INI--
kelvo.maxmemory=67108864
--FILE--
<?php
require __DIR__ . '/../inc/one_attempt.inc';
kelvo_one_attempt(__FILE__);
require __DIR__ . '/../inc/cluster.inc';

const BOUND_US = 100000;
const READERS = 3;

$c = KelvoTestCluster::start();
[$p0, $p1, $p2] = $c->primaries;
[, $r1, $r2] = $c->replicas;
[$moveFirst, $moveLast] = [0, 299];

/* Keys alone in their slots: a read of one is never corrected by a redirection of another. */
$keys = [];
$slots = [];
$want = ['moving' => 16, $p0 => 6, $p1 => 8, $p2 => 8];
for ($i = 0; array_sum($want) > 0; $i++) {
    $key = ($i % 3 === 2 ? 'h:' : 's:') . "diff$i";
    $slot = $c->keyslot($key);
    $group = $slot >= $moveFirst && $slot <= $moveLast ? 'moving' : $c->owner($slot);
    if (isset($slots[$slot]) || ($want[$group] ?? 0) === 0) {
        continue;
    }
    $slots[$slot] = true;
    $want[$group]--;
    $keys[] = $key;
}
$dir = sys_get_temp_dir() . '/kelvo-diff-' . getmypid();
@mkdir($dir);
$stop = "$dir/stop";
$seeds = $c->seeds;

function now(): int
{
    return intdiv(hrtime(true), 1000);
}

/* An outside writer: increasing versions, and deletes; a write counts as certain once a replica has it. */
function writer(array $seeds, array $keys, string $log, string $stop): void
{
    mt_srand(7);
    $w = new Kelvo\Cluster(null, $seeds, 1, 1, false, null, ['use-cache' => false]);
    $out = fopen($log, 'w');
    for ($version = 1; !file_exists($stop); $version++) {
        $k = mt_rand(0, count($keys) - 1);
        $key = $keys[$k];
        $delete = mt_rand(0, 99) < 30;
        $sent = now();
        $certain = false;
        try {
            $done = $delete ? $w->del($key) !== false
                : ($key[0] === 'h' ? $w->hSet($key, 'v', (string) $version) !== false : $w->set($key, (string) $version));
            $certain = $done && $w->wait($key, 1, 100) >= 1;
        } catch (Kelvo\Exception) {
        }
        fprintf($out, "%d %s %d %d %d\n", $k, $delete ? '-' : $version, $sent, now(), $certain ? 1 : 0);
        usleep(1000);
    }
    fclose($out);
}

/* One read as the judge compares it: '-' absent, '+' present (EXISTS), '?' failed, else the version. */
function readOnce(Kelvo\Cluster $client, string $key, int $op): string
{
    if ($op === 0) {
        return $client->exists($key) ? '+' : '-';
    }
    if ($key[0] === 's') {
        $v = $client->get($key);
        return $v === false ? '-' : $v;
    }
    if ($op === 1) {
        $v = $client->hGet($key, 'v');
        return $v === false ? '-' : $v;
    }
    $all = $client->hGetAll($key);
    return is_array($all) ? ($all === [] ? '-' : (string) $all['v']) : '?';
}

/* A reader: each read on the caching client, then the same on its uncached twin, each timed. */
function reader(array $seeds, array $keys, string $log, string $stop, int $seed): void
{
    mt_srand($seed);
    $cached = new Kelvo\Cluster(null, $seeds, 1, 1, false, null, ['use-cache' => true]);
    $twin = new Kelvo\Cluster(null, $seeds, 1, 1, false, null, ['use-cache' => false]);
    $out = fopen($log, 'w');
    for ($n = 0; $n % 64 !== 0 || !file_exists($stop); $n++) {
        $k = mt_rand(0, count($keys) - 1);
        $op = mt_rand(0, 3);
        $line = "$k";
        foreach ([$cached, $twin] as $client) {
            $client->clearLastError();
            $start = now();
            try {
                $answer = readOnce($client, $keys[$k], $op);
            } catch (Kelvo\Exception) {
                $answer = '?';
            }
            /* An error reply (the cluster down while a primary is replaced) answers nothing. */
            $line .= sprintf(' %s %d %d', $client->getLastError() === null ? $answer : '?', $start, now());
        }
        fwrite($out, "$line\n");
        usleep(300);
    }
    fclose($out);
}

$children = [];
$fork = function (callable $body) use (&$children): void {
    $pid = pcntl_fork();
    if ($pid === 0) {
        try {
            $body();
        } finally {
            exit(0); /* the cluster stays the parent's */
        }
    }
    $children[] = $pid;
};
$fork(fn() => writer($seeds, $keys, "$dir/writes", $stop));
for ($i = 0; $i < READERS; $i++) {
    $fork(fn() => reader($seeds, $keys, "$dir/reads$i", $stop, 100 + $i));
}

$faults = [];
$phases = ['warm-up' => now()];
usleep(1500000);
$phases['reshard'] = now();
$c->moveSlots($p0, $p1, $moveFirst, $moveLast, 20000, null, 10);
$faults['reshard of 300 slots'] = $c->owner($moveFirst) === $p1 && $c->owner($moveLast) === $p1;
usleep(1500000);
$phases['failover'] = now();
$c->failover($r2);
$faults['failover'] = $c->primaryOf($r2) === null;
usleep(1500000);
$phases['killed primary'] = now();
$c->kill($p1);
$c->waitPromoted($r1);
$c->waitOk();
$faults['killed primary'] = $c->owner($moveFirst) === $r1;
$phases['after'] = now();
usleep(2000000);
touch($stop);
foreach ($children as $pid) {
    pcntl_waitpid($pid, $status);
}

/* Per key, the writes in order: [value, sent, done, certain]; the key starts absent. */
$writes = array_fill(0, count($keys), [['-', 0, 0, 1]]);
foreach (file("$dir/writes", FILE_IGNORE_NEW_LINES) as $line) {
    [$k, $value, $sent, $done, $certain] = explode(' ', $line);
    $writes[(int) $k][] = [$value, (int) $sent, (int) $done, (int) $certain];
}
/* A value may be read from its write's start until the bound past the next certain write's end. */
$until = [];
foreach ($writes as $k => $list) {
    $next = PHP_INT_MAX;
    for ($i = count($list) - 1; $i >= 0; $i--) {
        $until[$k][$i] = $next;
        if ($list[$i][3]) {
            $next = $list[$i][2];
        }
    }
}
function allowed(array $list, array $until, string $answer, int $start, int $end): bool
{
    $lo = 0;
    $hi = count($list) - 1;
    while ($lo < $hi) {
        $mid = intdiv($lo + $hi + 1, 2);
        $list[$mid][1] <= $end ? $lo = $mid : $hi = $mid - 1;
    }
    for ($i = $lo; $i >= 0 && $until[$i] > $start - BOUND_US; $i--) {
        $value = $list[$i][0];
        if ($value === $answer || ($answer === '+' && $value !== '-')) {
            return true;
        }
    }
    return false;
}
/*
 * A cached answer holds when the writes allow it, or when the server gave the twin the same just
 * after. The twin's own lateness is the servers' (a failover's old primary answers until it learns
 * of its demotion): it is reported, not judged.
 */
$judged = $twinJudged = 0;
$wrong = $twinWrong = [];
$when = function (int $start) use ($phases): string {
    $at = array_key_last(array_filter($phases, fn($t) => $t <= $start));
    return sprintf('%s +%.0f ms', $at, ($start - $phases[$at]) / 1000);
};
for ($i = 0; $i < READERS; $i++) {
    foreach (file("$dir/reads$i", FILE_IGNORE_NEW_LINES) as $line) {
        [$k, $answer, $start, $end, $twin, $twinStart, $twinEnd] = explode(' ', $line);
        [$list, $ends] = [$writes[(int) $k], $until[(int) $k]];
        if ($twin !== '?') {
            $twinJudged++;
            if (!allowed($list, $ends, $twin, (int) $twinStart, (int) $twinEnd)) {
                $twinWrong[] = $line;
            }
        }
        if ($answer === '?') {
            continue;
        }
        $judged++;
        if ($answer !== $twin && !allowed($list, $ends, $answer, (int) $start, (int) $end)) {
            $wrong[] = "{$keys[(int) $k]}: '$answer' at " . $when((int) $start) . ", the server '$twin'";
        }
    }
}
exec('rm -rf ' . escapeshellarg($dir));

$writesMade = array_sum(array_map('count', $writes)) - count($keys);
$report = sprintf("cluster differential: %d cached answers judged (%d wrong past 100 ms), %d uncached (%d past 100 ms), "
                  . "%d writes; faults: %s\n", $judged, count($wrong), $twinJudged, count($twinWrong), $writesMade,
                  implode(', ', array_keys(array_filter($faults))));
if ($path = getenv('KELVO_TEST_REPORT')) {
    file_put_contents($path, $report, FILE_APPEND);
}
var_dump($faults);
var_dump($judged > 10000, $writesMade > 1000);
var_dump(array_slice($wrong, 0, 5));
?>
--EXPECT--
array(3) {
  ["reshard of 300 slots"]=>
  bool(true)
  ["failover"]=>
  bool(true)
  ["killed primary"]=>
  bool(true)
}
bool(true)
bool(true)
array(0) {
}
