--TEST--
php-fpm: a request's own waits run their full time while another client writes a key its watched pooled link read, and no SIGIO handler of the module's is in place during a request; a request that sets SIGIO to SIG_DFL or SIG_IGN leaves a worker that survives the invalidations reaching its idle pooled link and serves its next request the new value
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/fpm.inc';

$script = <<<'PHP'
<?php
['dir' => $dir, 'key' => $key, 'step' => $step] = $_GET;
$c = new Kelvo\Kelvo();
$c->connect('127.0.0.1', (int) getenv('KELVO_TEST_PORT'));
$caught = function () {
    preg_match('/^SigCgt:\s*([0-9a-f]+)/m', file_get_contents('/proc/self/status'), $m);
    return (bool) (hexdec(substr($m[1], -8)) & (1 << 28)); // SIGIO
};
$warnings = [];
set_error_handler(function ($no, $text) use (&$warnings) { $warnings[] = $text; return true; });
const WAIT = 0.6;
$waits = [
    'sleep' => fn() => sleep(1),
    'usleep' => fn() => usleep((int) (WAIT * 1e6)),
    'time_nanosleep' => fn() => time_nanosleep(0, (int) (WAIT * 1e9)),
    'stream_select on a pipe' => function () {
        $p = proc_open(['sleep', '3'], [1 => ['pipe', 'w']], $pipes);
        $r = [$pipes[1]]; $w = $e = null;
        $n = stream_select($r, $w, $e, 0, (int) (WAIT * 1e6));
        proc_terminate($p);
        proc_close($p);
        return $n;
    },
    'read of a pipe' => function () {
        $p = proc_open(['sh', '-c', 'sleep ' . WAIT . '; echo line'], [1 => ['pipe', 'w']], $pipes);
        $line = fgets($pipes[1]);
        proc_close($p);
        return $line;
    },
    'proc_close' => fn() => proc_close(proc_open(['sleep', (string) WAIT], [], $pipes)),
];
if ($step === 'read') {
    echo json_encode(['pid' => getmypid(), 'value' => $c->get($key), 'SIGIO caught' => $caught()]);
} elseif (isset($waits[$step])) {
    for ($i = 0; $i < 40; $i++) { // cached reads in a row: the link is watched
        $c->get($key);
        usleep(50);
    }
    touch("$dir/ready");
    $started = microtime(true);
    $result = $waits[$step]();
    $took = microtime(true) - $started;
    $full = $step === 'sleep' ? $took >= 0.99 : $took >= WAIT - 0.02;
    echo json_encode([$result, $full ? 'full time' : sprintf('cut short after %.3f s', $took), $c->get($key), $warnings]);
} else {
    $ffi = FFI::cdef('typedef void (*sighandler_t)(int); sighandler_t signal(int, sighandler_t);', 'libc.so.6');
    $ffi->signal(29, $step === 'SIG_IGN' ? $ffi->cast('sighandler_t', 1) : null);
    echo json_encode(['pid' => getmypid(), 'value' => $c->get($key)]);
}
PHP;

$fpm = new FpmPool(1, 0, $script, ['extension' => 'ffi', 'ffi.enable' => '1']);
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$admin = new Kelvo\Kelvo($host, $port, 0.0, 0.0, ['use-cache' => false]);
$dir = sys_get_temp_dir() . '/kelvo-fpm-waits-' . getmypid();
@mkdir($dir);
$key = 'fpm-waits:' . getmypid();
$query = fn(string $step) => http_build_query(['dir' => $dir, 'key' => $key, 'step' => $step]);

$admin->set($key, 'v0');
$first = json_decode($fpm->request($query('read')), true);
echo 'first request: ', json_encode(['value' => $first['value'], 'SIGIO caught' => $first['SIGIO caught']]), "\n";

foreach (['sleep', 'usleep', 'time_nanosleep', 'stream_select on a pipe', 'read of a pipe', 'proc_close'] as $step) {
    $admin->set($key, 'old');
    @unlink("$dir/ready");
    $request = $fpm->start($query($step));
    for ($until = microtime(true) + 30; !file_exists("$dir/ready") && microtime(true) < $until;) {
        usleep(1000);
    }
    usleep(100000);
    $admin->set($key, 'new');
    echo "$step: ", FpmPool::finish($request), "\n";
}

foreach (['SIG_DFL', 'SIG_IGN'] as $n => $disposition) {
    $set = json_decode($fpm->request($query($disposition)), true);
    // The worker idles with its pooled link armed: each write reaches it there.
    for ($i = 1; $i <= 5; $i++) {
        $admin->set($key, "$disposition-$i");
        usleep(20000);
    }
    $next = json_decode($fpm->request($query('read')), true);
    printf("after a request that set %s: %s, next request read %s, SIGIO caught during it: %s\n", $disposition,
           $next['pid'] === $set['pid'] && $set['pid'] === $first['pid'] ? 'same worker' : 'the worker was replaced',
           $next['value'], json_encode($next['SIGIO caught']));
}
$admin->del($key);
@unlink("$dir/ready");
@rmdir($dir);
echo preg_match('/exited on signal|SIGSEGV|Fatal/i', $fpm->log()) ? "worker died:\n" . $fpm->log() : "no worker died\n";
?>
--EXPECT--
first request: {"value":"v0","SIGIO caught":false}
sleep: [0,"full time","new",[]]
usleep: [null,"full time","new",[]]
time_nanosleep: [true,"full time","new",[]]
stream_select on a pipe: [0,"full time","new",[]]
read of a pipe: ["line\n","full time","new",[]]
proc_close: [0,"full time","new",[]]
after a request that set SIG_DFL: same worker, next request read SIG_DFL-5, SIGIO caught during it: false
after a request that set SIG_IGN: same worker, next request read SIG_IGN-5, SIGIO caught during it: false
no worker died
