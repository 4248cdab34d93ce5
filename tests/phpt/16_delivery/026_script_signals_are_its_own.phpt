--TEST--
A script's own signal handling works as without the module while another client writes keys its watched link reads: its SIGIO handler runs only for its own SIGIO, no SIGUSR1 is lost with async signals on or off, SIGIO set to SIG_DFL or SIG_IGN after connect(), or a handler saved and restored, never ends the process, and no SIGIO handler of the module's stands behind what pcntl_signal_get_handler() names
--EXTENSIONS--
kelvo
pcntl
posix
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/sockets.inc';

$host = '127.0.0.1';
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$writer = new Kelvo\Kelvo($host, $port, 0.0, 0.0, ['use-cache' => false]);

/** Whether the process catches SIGIO with a handler, as the kernel reports it. */
function sigioCaught(): bool
{
    preg_match('/^SigCgt:\s*([0-9a-f]+)/m', file_get_contents('/proc/self/status'), $m);
    return (bool) (hexdec(substr($m[1], -8)) & (1 << (SIGIO - 1)));
}

/**
 * Rounds of another client's write to a key this client then reads until it is watched again:
 * each write reaches the watched link while the script runs. `between` runs after each round.
 */
function writesWhileReading(Kelvo\Kelvo $reader, Kelvo\Kelvo $writer, string $key, int $rounds, callable $between): string
{
    $local = link_port($reader);
    watched_reads($reader, $key, 20);
    for ($i = 0; $i < $rounds; $i++) {
        $writer->set($key, "v$i");
        await_unread([$local], 5.0);
        for ($until = microtime(true) + 5; $reader->get($key) !== "v$i" && microtime(true) < $until;) {
            usleep(100);
        }
        watched_reads($reader, $key, 20);
        $between($i);
    }
    return $reader->get($key) === 'v' . ($rounds - 1) ? 'read the last value' : 'stale';
}

$key = 'signals:' . getmypid();

// 1. Before the script touches SIGIO, what pcntl_signal_get_handler() says is so: no handler of the
// module's stands behind SIG_DFL while a watched link takes writes.
$reader = new Kelvo\Kelvo($host, $port);
$result = writesWhileReading($reader, $writer, $key, 5, fn() => null);
echo "untouched SIGIO: $result; pcntl_signal_get_handler(SIGIO): ", pcntl_signal_get_handler(SIGIO) === SIG_DFL ? 'SIG_DFL' : 'other',
     ', caught by a handler: ', sigioCaught() ? 'yes' : 'no', "\n";

// 2. The script's own SIGIO handler, async signals on: it runs for the script's own SIGIO alone.
pcntl_async_signals(true);
$taken = 0;
pcntl_signal(SIGIO, function () use (&$taken) { $taken++; });
$result = writesWhileReading($reader, $writer, $key, 30, fn() => null);
echo "own SIGIO handler: $result, ran $taken times for the writes; ";
posix_kill(posix_getpid(), SIGIO);
echo "ran $taken time for its own SIGIO\n";
pcntl_signal(SIGIO, SIG_DFL);
pcntl_async_signals(false);

// 3. Async signals off, dispatched once a round: every SIGUSR1 is handled.
$usr1 = 0;
pcntl_signal(SIGIO, function () {});
pcntl_signal(SIGUSR1, function () use (&$usr1) { $usr1++; });
$result = writesWhileReading($reader, $writer, $key, 20, function () {
    posix_kill(posix_getpid(), SIGUSR1);
    pcntl_signal_dispatch();
});
echo "SIGUSR1 with async signals off: $result, $usr1 of 20 handled\n";
pcntl_signal(SIGUSR1, SIG_DFL);
pcntl_signal(SIGIO, SIG_DFL);

// 4. Dispositions the script sets after connect(): none ends the process.
foreach (['SIG_DFL' => SIG_DFL, 'SIG_IGN' => SIG_IGN, 'a handler saved and restored' => null] as $name => $disposition) {
    $client = new Kelvo\Kelvo();
    $client->connect($host, $port);
    if ($disposition === null) {
        $saved = pcntl_signal_get_handler(SIGIO);
        pcntl_signal(SIGIO, function () {});
        pcntl_signal(SIGIO, $saved);
    } else {
        pcntl_signal(SIGIO, $disposition);
    }
    $result = writesWhileReading($client, $writer, $key, 10, fn() => null);
    echo "SIGIO $name after connect(): $result\n";
    pcntl_signal(SIGIO, SIG_DFL);
}

$writer->del($key);
?>
--EXPECT--
untouched SIGIO: read the last value; pcntl_signal_get_handler(SIGIO): SIG_DFL, caught by a handler: no
own SIGIO handler: read the last value, ran 0 times for the writes; ran 1 time for its own SIGIO
SIGUSR1 with async signals off: read the last value, 20 of 20 handled
SIGIO SIG_DFL after connect(): read the last value
SIGIO SIG_IGN after connect(): read the last value
SIGIO a handler saved and restored after connect(): read the last value
