--TEST--
A script's own waits run their full time while another client writes a key its watched link read: sleeps, selects, signal and IPC waits, locks, reads of pipes and sockets, and waits for children neither return early nor warn; the key is read anew after each
--EXTENSIONS--
kelvo
pcntl
posix
sockets
sysvmsg
sysvsem
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/sockets.inc';

$host = '127.0.0.1';
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$reader = new Kelvo\Kelvo($host, $port);
$writer = new Kelvo\Kelvo($host, $port, 0.0, 0.0, ['use-cache' => false]);
$warnings = [];
set_error_handler(function ($no, $text) use (&$warnings) { $warnings[] = $text; return true; });

const WAIT = 0.6; // each wait's length; the outside write lands a third of the way in

/** Runs `work` in a child after `delay` seconds; the child ends without the module's shutdown. */
function later(float $delay, callable $work): int
{
    $GLOBALS['since'] = microtime(true);
    $pid = pcntl_fork();
    if ($pid === 0) {
        usleep((int) ($delay * 1e6));
        $work();
        posix_kill(posix_getpid(), SIGKILL);
    }
    return $pid;
}

/** A child that holds something (`hold` takes it) for WAIT seconds, ready once this returns. */
function heldByChild(callable $hold): int
{
    socket_create_pair(AF_UNIX, SOCK_STREAM, 0, $ready);
    $pid = pcntl_fork();
    if ($pid === 0) {
        $hold();
        socket_write($ready[1], 'r');
        usleep((int) (WAIT * 1e6));
        posix_kill(posix_getpid(), SIGKILL); // what it holds is released with it
    }
    socket_read($ready[0], 1);
    $GLOBALS['since'] = microtime(true);
    return $pid;
}

$tmp = sys_get_temp_dir() . '/kelvo-waits-' . getmypid();
touch($tmp);
$ipc = ftok(__FILE__, 'w') ^ getmypid();

// Each case: what it sets up, then the wait itself, returning what the script would judge it by.
$cases = [
    'sleep' => [null, fn() => sleep(1)],
    'usleep' => [null, fn() => usleep((int) (WAIT * 1e6))],
    'time_nanosleep' => [null, fn() => time_nanosleep(0, (int) (WAIT * 1e9))],
    'stream_select on a pipe' => [
        fn() => $GLOBALS['proc'] = proc_open(['sleep', '3'], [1 => ['pipe', 'w']], $GLOBALS['pipes']),
        function () { $r = [$GLOBALS['pipes'][1]]; $w = $e = null; return stream_select($r, $w, $e, 0, (int) (WAIT * 1e6)); },
    ],
    'socket_select' => [
        fn() => socket_create_pair(AF_UNIX, SOCK_STREAM, 0, $GLOBALS['pair']),
        function () { $r = [$GLOBALS['pair'][0]]; $w = $e = null; return socket_select($r, $w, $e, 0, (int) (WAIT * 1e6)); },
    ],
    'pcntl_sigtimedwait' => [
        fn() => pcntl_sigprocmask(SIG_BLOCK, [SIGUSR2]),
        fn() => pcntl_sigtimedwait([SIGUSR2], $info, 0, (int) (WAIT * 1e9)),
    ],
    'msg_receive' => [
        function () use ($ipc) { $GLOBALS['queue'] = msg_get_queue($ipc); $GLOBALS['child'] = later(WAIT, fn() => msg_send($GLOBALS['queue'], 1, 'm')); },
        fn() => [msg_receive($GLOBALS['queue'], 0, $type, 64, $message), $message],
    ],
    'sem_acquire' => [
        function () use ($ipc) { $GLOBALS['sem'] = sem_get($ipc); $GLOBALS['child'] = heldByChild(fn() => sem_acquire($GLOBALS['sem'])); },
        fn() => sem_acquire($GLOBALS['sem']) && sem_release($GLOBALS['sem']),
    ],
    'flock' => [
        fn() => $GLOBALS['child'] = heldByChild(fn() => flock($GLOBALS['lockChild'] = fopen($GLOBALS['tmp'], 'r'), LOCK_EX)),
        function () { $f = fopen($GLOBALS['tmp'], 'r'); $ok = flock($f, LOCK_EX); fclose($f); return $ok; },
    ],
    'read of a pipe' => [
        function () { $GLOBALS['since'] = microtime(true); $GLOBALS['proc'] = proc_open(['sh', '-c', 'sleep ' . WAIT . '; echo line'], [1 => ['pipe', 'w']], $GLOBALS['pipes']); },
        fn() => fgets($GLOBALS['pipes'][1]),
    ],
    'read of a socket' => [
        function () { $GLOBALS['pair'] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, 0); $GLOBALS['child'] = later(WAIT, fn() => fwrite($GLOBALS['pair'][1], "bytes\n")); },
        fn() => fgets($GLOBALS['pair'][0]),
    ],
    'proc_close' => [
        function () { $GLOBALS['since'] = microtime(true); $GLOBALS['proc'] = proc_open(['sleep', (string) WAIT], [], $unused); },
        fn() => proc_close($GLOBALS['proc']),
    ],
    'pcntl_waitpid' => [
        fn() => $GLOBALS['child'] = later(WAIT, fn() => null),
        function () { $pid = pcntl_waitpid($GLOBALS['child'], $status); unset($GLOBALS['child']); return $pid > 0 ? 'child reaped' : 'failed'; },
    ],
];

foreach ($cases as $name => [$setUp, $wait]) {
    $key = "waits:" . getmypid() . ":$name";
    $writer->set($key, 'old');
    watched_reads($reader, $key);
    $setUp && $setUp();
    outside_cli_later(WAIT / 3, $host, $port, ['SET', $key, 'new']);
    // A wait that a child or a command ends is timed from that one's start.
    $started = $GLOBALS['since'] ?? microtime(true);
    unset($GLOBALS['since']);
    $result = $wait();
    $took = microtime(true) - $started;
    if (isset($GLOBALS['child'])) {
        pcntl_waitpid($GLOBALS['child'], $status);
        unset($GLOBALS['child']);
    }
    if (isset($GLOBALS['proc']) && is_resource($GLOBALS['proc'])) {
        proc_terminate($GLOBALS['proc']);
        proc_close($GLOBALS['proc']);
    }
    unset($GLOBALS['proc']);
    // The write has landed by now (the wait lasted twice as long); the reader sees it at once.
    for ($until = microtime(true) + 5; $writer->get($key) !== 'new' && microtime(true) < $until;) {
        usleep(1000);
    }
    $value = $reader->get($key);
    $full = $name === 'sleep' ? $took >= 0.99 : $took >= WAIT - 0.02;
    printf("%s: %s, %s, read %s%s\n", $name, json_encode($result), $full ? 'full time' : sprintf('cut short after %.3f s', $took),
           $value, $warnings ? ' warned: ' . implode(' | ', $warnings) : '');
    $warnings = [];
    $writer->del($key);
}
pcntl_sigprocmask(SIG_UNBLOCK, [SIGUSR2]);
msg_remove_queue($GLOBALS['queue']);
sem_remove($GLOBALS['sem']);
unlink($tmp);
?>
--EXPECT--
sleep: 0, full time, read new
usleep: null, full time, read new
time_nanosleep: true, full time, read new
stream_select on a pipe: 0, full time, read new
socket_select: 0, full time, read new
pcntl_sigtimedwait: -1, full time, read new
msg_receive: [true,"m"], full time, read new
sem_acquire: true, full time, read new
flock: true, full time, read new
read of a pipe: "line\n", full time, read new
read of a socket: "bytes\n", full time, read new
proc_close: 0, full time, read new
pcntl_waitpid: "child reaped", full time, read new
