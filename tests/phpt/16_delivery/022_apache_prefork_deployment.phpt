--TEST--
Apache prefork with mod_php as deployed (six children, the module loaded by the parent from the apache2 SAPI's own php.ini, pooled links): six loops of requests read eight keys with GET and MGET while an outside writer changes them, through two graceful restarts, a SIGKILLed child and a server restarted empty, then three more graceful restarts, each followed by requests to the new generation; then a server whose parent keeps the module loaded across five graceful restarts: no read returns another key's value, none is older than an acknowledged write by more than 100 ms, and each parent maps one arena after its five graceful restarts
--EXTENSIONS--
kelvo
--CONFLICTS--
all
--FILE--
<?php
require __DIR__ . '/../inc/one_attempt.inc';
kelvo_one_attempt(__FILE__);
require __DIR__ . '/apache.inc';
require __DIR__ . '/../inc/own_server.inc';
require __DIR__ . '/writer.inc';

const KEYS = 8;
const CHILDREN = 6;
const BOUND = 0.100;
const GRACEFULS = 5;
const ARENA = 20 << 20; // a size nothing else in the parent maps: its arenas are counted by it
$seconds = (float) (getenv('KELVO_DEPLOYMENT_SECONDS') ?: 12);

$script = <<<'PHP'
<?php
$keys = array_map(fn($i) => "ap:k$i", range(0, (int) $_GET['keys'] - 1));
$r = ['pid' => getmypid(), 'reads' => [], 'errors' => [], 'hits' => 0];
try {
    $c = new Kelvo\Kelvo('127.0.0.1', (int) $_GET['port'], 2.0, 2.0);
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
    if ($c->getLastError() !== null) {
        $r['errors'][] = $c->getLastError();
    }
    $r['hits'] = Kelvo\Kelvo::stats()['stats']['hits'];
} catch (Throwable $e) {
    $r['errors'][] = get_class($e) . ': ' . $e->getMessage();
}
echo json_encode($r);
PHP;

$server = new OwnServer();
$keys = array_map(fn($i) => "ap:k$i", range(0, KEYS - 1));
$writer = new Writer($server->port);
$ini = ['kelvo.maxmemory' => '20M', 'kelvo.max_db_writers' => (string) CHILDREN];
$apache = new ApachePrefork(CHILDREN, $script, $ini);

$faults = ['graceful restart' => 0, 'child SIGKILLed' => 0, 'server restarted empty' => 0];
$schedule = [[0.2, 'graceful restart'], [0.4, 'child SIGKILLed'], [0.6, 'server restarted empty'], [0.8, 'graceful restart']];
$inject = function (string $fault, ApachePrefork $apache) use ($server, $writer, &$faults): void {
    $faults[$fault]++;
    switch ($fault) {
        case 'graceful restart': // the loops go on meanwhile: old children end their request, new ones take over
            $apache->startGraceful();
            break;
        case 'child SIGKILLed':
            $children = $apache->children();
            $children && exec('kill -9 ' . $children[array_rand($children)]);
            break;
        case 'server restarted empty':
            $writer->restarts[] = [++$writer->version, microtime(true)];
            $writer->lost();
            $server->stop();
            $server->start();
            foreach (array_keys($writer->truth) as $key) {
                $writer->made($key, $writer->version, microtime(true));
            }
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

$stats = ['requests' => 0, 'failed requests' => 0, 'reads' => 0, 'hits' => 0];
$problems = ['stale' => [], 'wrong value' => [], 'error' => []];
$worst = 0.0;
$phase = 'under faults';
$judge = function (array $r, float $end) use ($writer, &$stats, &$problems, &$worst, &$phase): void {
    foreach ($r['reads'] as [$key, $value, $at]) {
        $stats['reads']++;
        $version = $writer->versionOf($key, $value, $end);
        if ($version === null) {
            $problems['wrong value'][] = "$key read " . json_encode($value);
            continue;
        }
        [$due, $dueAt] = $writer->acknowledgedBefore($key, $at - BOUND);
        if ($version < $due) {
            $worst = max($worst, $at - $writer->supersededAt($key, $version));
            $problems['stale'][] = sprintf('%s read v%d, %.0f ms after v%d was acknowledged (pid %d, %s)', $key,
                                           $version, 1000 * ($at - $dueAt), $due, $r['pid'], $phase);
        }
    }
    $stats['hits'] = max($stats['hits'], $r['hits']);
    foreach ($r['errors'] as $error) {
        // A fault may fail a request with a clear error; a reply taken for another command's is a wrong answer.
        if (preg_match('/reply-type|Protocol error|unexpected/i', $error)) {
            $problems['error'][] = $error;
        }
    }
};

/*
 * Keeps one request per child in flight, each judged as it ends, while the writer writes and the
 * scheduled faults (times from the start) come: until `until`, or until `count` more requests ended.
 */
$drive = function (ApachePrefork $apache, float $until, int $count = PHP_INT_MAX, array $schedule = [])
    use ($server, $writer, $keys, $inject, $judge, &$stats): void {
    $inflight = [];
    $seq = 0;
    $started = microtime(true);
    $ended = 0;
    while (true) {
        $now = microtime(true);
        while ($schedule && $started + $schedule[0][0] <= $now) {
            $inject(array_shift($schedule)[1], $apache);
        }
        $going = $now < $until && $seq < $count;
        if ($writer->pending === null && $now >= $writer->nextAt && $going && $writer->connected()) {
            $writer->send($keys[$writer->version % KEYS]);
        }
        for ($loop = 0; $loop < CHILDREN && $going && $seq < $count; $loop++) {
            if (!isset($inflight[$loop])) {
                $inflight[$loop] = $apache->http(http_build_query(['port' => $server->port, 'seq' => ++$seq, 'keys' => KEYS]));
            }
        }
        if (!$inflight && !$going) {
            return;
        }
        $read = array_filter(array_map(fn($r) => $r->socket, $inflight));
        $writer->socket && $read['writer'] = $writer->socket;
        $w = $e = [];
        if ($read && @stream_select($read, $w, $e, 0, 1000) === false) {
            continue;
        }
        if (isset($read['writer'])) {
            $writer->readable();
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
};

$drive($apache, microtime(true) + $seconds, PHP_INT_MAX, array_map(fn($f) => [$seconds * $f[0], $f[1]], $schedule));
$apache->awaitRestarts($faults['graceful restart']);
while ($apache->restarts() < GRACEFULS) {
    $apache->graceful();
    $phase = 'after graceful restart ' . $apache->restarts();
    $drive($apache, INF, 4 * CHILDREN); // the new generation serves, on its new cache
}
$arenas = ['the module unloaded at each restart' => $apache->parentArenas(ARENA)];
unset($apache);

// A parent that keeps the module loaded across its restarts (the engine unloads none while
// ZEND_DONT_UNLOAD_MODULES is set) starts it again in the same process image.
$kept = new ApachePrefork(CHILDREN, $script, $ini, ['ZEND_DONT_UNLOAD_MODULES' => '1']);
$phase = 'module kept loaded';
$drive($kept, INF, 4 * CHILDREN);
while ($kept->restarts() < GRACEFULS) {
    $kept->graceful();
    $phase = 'module kept loaded, after graceful restart ' . $kept->restarts();
    $drive($kept, INF, 4 * CHILDREN);
}
$arenas['the module kept loaded'] = $kept->parentArenas(ARENA);

echo 'ran: ', $stats['requests'] >= 100 * $seconds ? 'enough requests' : "only {$stats['requests']} requests", "\n";
echo 'faults: ', implode(', ', array_map(fn($f, $n) => "$f $n times", array_keys($faults), $faults)), "\n";
foreach ($problems as $kind => $list) {
    echo "$kind: ", count($list), $list ? ': ' . implode('; ', array_slice(array_unique($list), 0, 8)) : '', "\n";
}
echo 'cached reads: ', $stats['hits'] > 0 ? 'yes' : 'none', "\n";
foreach ($arenas as $how => $count) {
    echo 'arenas the parent maps after ', GRACEFULS, " graceful restarts, $how: $count\n";
}
printf("figures: %d requests (%d failed), %d reads judged, worst staleness %.0f ms, most hits one arena counted %d\n",
       $stats['requests'], $stats['failed requests'], $stats['reads'], 1000 * $worst, $stats['hits']);
?>
--EXPECTF--
ran: enough requests
faults: graceful restart 2 times, child SIGKILLed 1 times, server restarted empty 1 times
stale: 0
wrong value: 0
error: 0
cached reads: yes
arenas the parent maps after 5 graceful restarts, the module unloaded at each restart: 1
arenas the parent maps after 5 graceful restarts, the module kept loaded: 1
figures: %s
