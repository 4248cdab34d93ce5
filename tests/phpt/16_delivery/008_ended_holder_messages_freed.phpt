--TEST--
A listener process killed while its queue holds messages: a long loop that never reaches a request end frees them through the periodic tasks, and the CRON line counts them
--EXTENSIONS--
kelvo
pcntl
posix
--INI--
kelvo.loglevel=notice
kelvo.logfile={PWD}/008_ended_holder_messages_freed.log
--FILE--
<?php
require __DIR__ . '/../inc/own_server.inc';
$log = __DIR__ . '/008_ended_holder_messages_freed.log';
// A server of its own: another test's FLUSHALL would end the tracking of these keys.
$server = new OwnServer();
$count = 200;
$keys = array_map(fn($i) => str_pad("gc:$i:", 2000, 'k'), range(1, $count));
$used = fn() => Kelvo\Kelvo::stats()['memory']['used'];

$k = new Kelvo\Kelvo('127.0.0.1', $server->port);
$writer = new Kelvo\Kelvo('127.0.0.1', $server->port, 0, 0, ['use-cache' => false]);
$k->ping();
$start = $used();
foreach ($keys as $key) {
    $writer->set($key, 'v');
    $k->get($key); // cached, so the server tells $k's link when it changes
}

[$parentEnd, $childEnd] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
$pid = pcntl_fork();
if ($pid === 0) {
    $listener = new Kelvo\Kelvo('127.0.0.1', $server->port);
    $listener->listen(function () {});
    fwrite($childEnd, "attached\n");
    fgets($childEnd);
    posix_kill(getmypid(), SIGKILL); // ends holding its queue, never taking what it holds
}
fgets($parentEnd);
$writer->del($keys);
$k->ping(); // the pushes are applied: one message per key in the listener's queue
fwrite($parentEnd, "die\n");
pcntl_waitpid($pid, $status);
var_dump(pcntl_wtermsig($status) === SIGKILL);

$freed = fn() => array_sum(array_map(fn($line) => preg_match('/CRON TASKS - .*GC\(msg\): (\d+)/', $line, $m) ? (int) $m[1] : 0,
                                     file($log, FILE_IGNORE_NEW_LINES)));
// The collection runs at most once a second, the CRON line as often: a few seconds at most.
for ($until = microtime(true) + 20; $freed() < $count && microtime(true) < $until;) {
    $k->ping();
    usleep(20000);
}
echo "messages freed, as the CRON line counts them: ", $freed(), "\n";
// Without the collection the messages, 2 KB each, would hold some 400 KB still.
$left = $used() - $start;
var_dump($left < 100000 ?: $left);
?>
--CLEAN--
<?php
@unlink(__DIR__ . '/008_ended_holder_messages_freed.log');
?>
--EXPECT--
bool(true)
messages freed, as the CRON line counts them: 200
bool(true)
