--TEST--
A link watched for invalidations during a request applies them at once whatever the script does with SIGIO: blocked by the request, or its handler replaced by the script's own
--EXTENSIONS--
kelvo
pcntl
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/sockets.inc';
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$writer = new Kelvo\Kelvo('127.0.0.1', $port, 0.0, 0.0, ['use-cache' => false]);
$cases = [
    'signal blocked' => [fn() => pcntl_sigprocmask(SIG_BLOCK, [SIGIO]), fn() => pcntl_sigprocmask(SIG_UNBLOCK, [SIGIO])],
    'handler replaced' => [fn() => pcntl_signal(SIGIO, function () {}), fn() => null],
];
foreach ($cases as $name => [$silence, $restore]) {
    $reader = new Kelvo\Kelvo('127.0.0.1', $port);
    $key = "watched:" . getmypid() . ":$name";
    $writer->set($key, 'old');
    $local = link_port($reader);
    for ($i = 0; $i < 100; $i++) { // looks in a row with no write: the link is watched
        $reader->get($key);
        usleep(100);
    }
    $silence();
    $writer->set($key, 'new');
    if (!await_unread([$local])) {
        echo "$name: no push arrived\n";
    }
    // Timed from the push's arrival: the look for it takes a loaded machine longer than the bound.
    $written = microtime(true);
    do {
        $value = $reader->get($key);
    } while ($value !== 'new' && microtime(true) - $written < 1.0);
    $waited = microtime(true) - $written;
    printf("%s: %s%s\n", $name, $value, $waited < 0.1 ? '' : sprintf(' only after %.3f s', $waited));
    $restore();
    $writer->del($key);
}
--EXPECT--
signal blocked: new
handler replaced: new
