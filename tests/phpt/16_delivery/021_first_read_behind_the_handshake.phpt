--TEST--
Reads judged against an outside writer: a new link of its own whose first read goes out with its handshake, its second read, and a pooled link's read of the same key never answer a value older than the one the writer had set before the read began
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$key = uniqid('ride:');
$dir = sys_get_temp_dir() . '/' . uniqid('kelvo-ride-');
mkdir($dir);
$published = "$dir/published";
file_put_contents($published, '0');
(new Kelvo\Kelvo('127.0.0.1', $port, 0, 0, ['use-cache' => false, 'persistent' => false]))->set($key, 0);

$writer = pcntl_fork();
if ($writer === 0) {
    /* Writes in turn, each value published once the server has it. */
    $w = new Kelvo\Kelvo('127.0.0.1', $port, 0, 0, ['use-cache' => false, 'persistent' => false]);
    $end = microtime(true) + 3;
    for ($v = 1; microtime(true) < $end; $v++) {
        $w->set($key, $v);
        file_put_contents("$published.tmp", (string) $v);
        rename("$published.tmp", $published);
        usleep(300);
    }
    exit(0);
}

$pooled = new Kelvo\Kelvo('127.0.0.1', $port);
$reads = $stale = 0;
$end = microtime(true) + 3;
while (microtime(true) < $end) {
    $floor = (int) file_get_contents($published);
    $own = new Kelvo\Kelvo('127.0.0.1', $port, 0, 0, ['persistent' => false]);
    foreach ([$own->get($key), $own->get($key), $pooled->get($key)] as $answer) {
        $reads++;
        if ((int) $answer < $floor) {
            $stale++;
            if ($stale <= 3) {
                echo "stale: $answer before $floor was read\n";
            }
        }
    }
    usleep(100);
}
pcntl_waitpid($writer, $status);
printf("reads judged: %s, stale: %d\n", $reads > 3000 ? 'more than 3,000' : $reads, $stale);
@unlink($published);
@rmdir($dir);
$pooled->del($key);
--EXPECT--
reads judged: more than 3,000, stale: 0
