--TEST--
php-fpm as deployed (eight static workers, the module loaded by the master, pooled links): eight loops of requests (clients made lazily, by connect() and by pconnect()) read eight keys with GET, MGET and a pipeline of GETs and write and read back a key of their own, alone and in a pipeline, while an outside writer changes the eight keys, and the server is killed and restarted empty, its clients are killed, it sleeps, and workers are SIGKILLed: no read returns another key's value, every request reads its own write, and no read is older than an acknowledged write by more than 100 ms
--EXTENSIONS--
kelvo
--CONFLICTS--
all
--FILE--
<?php
require __DIR__ . '/../inc/one_attempt.inc';
kelvo_one_attempt(__FILE__);
require __DIR__ . '/fpm.inc';
require __DIR__ . '/../inc/own_server.inc';
require __DIR__ . '/writer.inc';

const KEYS = 8;
const LOOPS = 8;
const BOUND = 0.100;
$seconds = (float) (getenv('KELVO_DEPLOYMENT_SECONDS') ?: 30);

$script = <<<'PHP'
<?php
$keys = array_map(fn($i) => "dep:k$i", range(0, (int) $_GET['keys'] - 1));
$own = 'dep:own:' . $_GET['loop'];
$mine = $_GET['loop'] . ':' . $_GET['seq'];
$r = ['pid' => getmypid(), 'reads' => [], 'own' => null, 'errors' => []];
try {
    // Each way to open a client: a lazy constructor, connect() and pconnect() (all take pooled links).
    switch ((int) $_GET['loop'] % 3) {
        case 0:
            $c = new Kelvo\Kelvo('127.0.0.1', (int) $_GET['port'], 2.0, 2.0);
            break;
        case 1:
            $c = new Kelvo\Kelvo();
            $c->connect('127.0.0.1', (int) $_GET['port'], 2.0, null, 0, 2.0);
            break;
        default:
            $c = new Kelvo\Kelvo();
            $c->pconnect('127.0.0.1', (int) $_GET['port'], 2.0, null, 0, 2.0);
    }
    shuffle($keys);
    foreach (array_slice($keys, 0, 4) as $key) {
        $t = microtime(true);
        $v = $c->get($key);
        $r['reads'][] = [$key, $v, $t];
    }
    $t = microtime(true);
    $values = $c->mget($keys);
    if (is_array($values)) {
        foreach ($keys as $i => $key) {
            $r['reads'][] = [$key, array_key_exists($i, $values) ? $values[$i] : ['missing'], $t];
        }
    }
    // A pipeline: its reads answered as they are queued (from the cache) or in their turn.
    $t = microtime(true);
    $piped = array_slice($keys, 4, 4);
    $c->pipeline();
    foreach ($piped as $key) {
        $c->get($key);
    }
    $values = $c->exec();
    if (is_array($values)) {
        foreach ($piped as $i => $key) {
            $r['reads'][] = [$key, array_key_exists($i, $values) ? $values[$i] : ['missing'], $t];
        }
    }
    if ($c->set($own, $mine) === true) {
        $back = $c->get($own);
        $r['own'] = $back === $mine ? true : [$mine, $back];
    }
    // Its own write read back in one pipeline.
    $values = $c->pipeline()->set("$own:p", $mine)->get("$own:p")->exec();
    if (is_array($values) && $values[0] === true && $r['own'] === true) {
        $r['own'] = $values[1] === $mine ? true : [$mine, $values[1]];
    }
    if ($c->getLastError() !== null) {
        $r['errors'][] = $c->getLastError();
    }
} catch (Throwable $e) {
    $r['errors'][] = get_class($e) . ': ' . $e->getMessage();
}
echo json_encode($r);
PHP;

$server = new OwnServer(['--enable-debug-command', 'yes']);
$keys = array_map(fn($i) => "dep:k$i", range(0, KEYS - 1));
$writer = new Writer($server->port);
$fpm = new FpmPool(8, 0, $script);

$faults = ['server restarted empty' => 0, 'clients killed' => 0, 'server slept' => 0, 'worker SIGKILLed' => 0];
$schedule = [];
foreach ([0.15, 0.55] as $half) {
    foreach (array_keys($faults) as $i => $fault) {
        $schedule[] = [$seconds * ($half + 0.08 * $i), $fault];
    }
}
$admin = null;
$inject = function (string $fault) use ($server, $writer, &$admin, $fpm, &$faults): void {
    $faults[$fault]++;
    switch ($fault) {
        case 'server restarted empty':
            $writer->restarts[] = [++$writer->version, microtime(true)];
            $writer->lost();
            $server->stop();
            $server->start();
            foreach (array_keys($writer->truth) as $key) {
                $writer->made($key, $writer->version, microtime(true));
            }
            break;
        case 'clients killed': // every client but the writer
            $k = new Kelvo\Kelvo('127.0.0.1', $server->port);
            $k->setOption(Kelvo\Kelvo::OPT_USE_CACHE, false);
            $k->rawCommand('CLIENT', 'KILL', 'TYPE', 'normal', 'SKIPME', 'yes');
            $k->close();
            break;
        case 'server slept': // answers nothing for 300 ms; the reply is read and dropped later
            $admin = stream_socket_client("tcp://127.0.0.1:$server->port");
            fwrite($admin, "*3\r\n$5\r\nDEBUG\r\n$5\r\nSLEEP\r\n$3\r\n0.3\r\n");
            break;
        case 'worker SIGKILLed':
            $workers = $fpm->workers();
            $workers && exec('kill -9 ' . $workers[array_rand($workers)]);
            break;
    }
};

// Every key exists before the first request.
while (!$writer->connected()) {
    usleep(10000);
}
stream_set_blocking($writer->socket, true);
foreach ($keys as $key) {
    $writer->send($key);
    $writer->readable();
}
stream_set_blocking($writer->socket, false);

$stats = ['requests' => 0, 'failed requests' => 0, 'reads' => 0];
$problems = ['stale' => [], 'wrong value' => [], 'own write missed' => [], 'error' => []];
$worst = 0.0;
$judge = function (array $r, float $end) use ($writer, &$stats, &$problems, &$worst): void {
    foreach ($r['reads'] as [$key, $value, $at]) {
        $stats['reads']++;
        $version = $writer->versionOf($key, $value, $end);
        if ($version === null) {
            $problems['wrong value'][] = "$key read " . json_encode($value);
            continue;
        }
        [$due, $dueAt] = $writer->acknowledgedBefore($key, $at - BOUND);
        if ($version < $due) {
            $late = $at - $writer->supersededAt($key, $version);
            $worst = max($worst, $late);
            $problems['stale'][] = sprintf('%s read v%d, %.0f ms after v%d was acknowledged (pid %d)', $key, $version,
                                           1000 * ($at - $dueAt), $due, $r['pid']);
        }
    }
    if (is_array($r['own'])) {
        $problems['own write missed'][] = 'wrote ' . json_encode($r['own'][0]) . ', read ' . json_encode($r['own'][1]);
    }
    foreach ($r['errors'] as $error) {
        // A fault may fail a request with a clear error; a reply taken for another command's is a wrong answer.
        if (preg_match('/reply-type|Protocol error|unexpected/i', $error)) {
            $problems['error'][] = $error;
        }
    }
};

$inflight = [];
$seq = 0;
$started = microtime(true);
$until = $started + $seconds;
while (true) {
    $now = microtime(true);
    while ($schedule && $started + $schedule[0][0] <= $now) {
        $inject(array_shift($schedule)[1]);
    }
    if ($writer->pending === null && $now >= $writer->nextAt && $now < $until && $writer->connected()) {
        $writer->send($keys[$writer->version % KEYS]);
    }
    for ($loop = 0; $loop < LOOPS && $now < $until; $loop++) {
        if (!isset($inflight[$loop])) {
            $q = http_build_query(['port' => $server->port, 'loop' => $loop, 'seq' => ++$seq, 'keys' => KEYS]);
            $inflight[$loop] = $fpm->fastcgi($q);
        }
    }
    if (!$inflight && $now >= $until) {
        break;
    }
    $read = array_filter(array_map(fn($r) => $r->socket, $inflight));
    $writer->socket && $read['writer'] = $writer->socket;
    $admin && $read['admin'] = $admin;
    $w = $e = [];
    if ($read && @stream_select($read, $w, $e, 0, 1000) === false) {
        continue;
    }
    foreach ($read as $id => $socket) {
        if ($id === 'writer') {
            $writer->readable();
        } elseif ($id === 'admin') {
            fread($admin, 4096);
            fclose($admin);
            $admin = null;
        }
    }
    foreach ($inflight as $loop => $request) {
        if (!$request->read()) {
            continue;
        }
        unset($inflight[$loop]);
        $stats['requests']++;
        $body = $request->body();
        $r = $body === null ? null : json_decode($body, true);
        is_array($r) ? $judge($r, microtime(true)) : $stats['failed requests']++;
    }
}

echo 'ran: ', $stats['requests'] >= 200 * $seconds ? 'enough requests' : "only {$stats['requests']} requests", "\n";
echo 'faults: ', implode(', ', array_map(fn($f, $n) => "$f $n times", array_keys($faults), $faults)), "\n";
foreach ($problems as $kind => $list) {
    echo "$kind: ", count($list), $list ? ': ' . implode('; ', array_slice(array_unique($list), 0, 8)) : '', "\n";
}
printf("figures: %d requests (%d failed), %d reads judged, worst staleness %.0f ms\n",
       $stats['requests'], $stats['failed requests'], $stats['reads'], 1000 * $worst);
?>
--EXPECTF--
ran: enough requests
faults: server restarted empty 2 times, clients killed 2 times, server slept 2 times, worker SIGKILLed 2 times
stale: 0
wrong value: 0
own write missed: 0
error: 0
figures: %s
