--TEST--
A listener that the engine runs while exec() reads a batch (an invalidation that came among the batch's replies, delivered while a __wakeup runs) cannot use the client: refused, the batch's results are whole; outside exec() the same listener uses it
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';

final class Busy
{
    public function __wakeup(): void
    {
        for ($i = 0; $i < 100; $i++) { // PHP code: the engine's interrupt delivers the events here
            strlen('x');
        }
    }
}

$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$tag = 'listener-exec:' . getmypid();
/* A read timeout: a reply taken from the batch fails the test instead of hanging it. */
$c = new Kelvo\Kelvo($host, $port, 2.0, 2.0);
$writer = new Kelvo\Kelvo($host, $port);
$writer->set("$tag:watched", 'old');
$writer->set("$tag:x", 'X');
$writer->set("$tag:busy", 'O:4:"Busy":0:{}');
$c->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
$c->addIgnorePatterns("$tag:busy");
$c->rawCommand('GET', "$tag:watched"); // tracked: its invalidation comes to $c

$c->onInvalidated(function (Kelvo\Event $event) use ($c, $tag) {
    try {
        $saw = 'reads ' . json_encode($c->rawCommand('GET', "$tag:x"));
    } catch (Kelvo\Exception $e) {
        $saw = strstr($e->getMessage(), ' (', true);
    }
    echo "listener for {$event->key}: $saw\n";
}, "$tag:*");

$c->pipeline();
$writer->set("$tag:watched", 'new'); // the push waits on $c's socket, ahead of the batch's replies
usleep(50000);
$result = $c->rawCommand('GET', "$tag:busy")->get("$tag:busy")->get("$tag:x")->exec();
echo 'exec gives ', json_encode(array_map(fn($v) => is_object($v) ? get_class($v) : $v, $result)), "\n";
echo 'then ', json_encode($c->get("$tag:x")), "\n";

$c->rawCommand('GET', "$tag:watched"); // tracked again
$writer->set("$tag:watched", 'newer');
usleep(50000);
$count = $c->dispatchEvents();
echo "dispatched $count\n";
?>
--EXPECTF--
listener for listener-exec:%d:watched: Client in use: exec() is still reading its replies
exec gives ["O:4:\"Busy\":0:{}","Busy","X"]
then "X"
listener for listener-exec:%d:watched: reads "X"
dispatched 1
