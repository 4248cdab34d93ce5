--TEST--
A fatal error while exec() folds a batch whose later replies are still on their way: a shutdown function that uses the same client reads its own replies, on another link; a batch whose replies were all in, and a subscribe callback, leave the link as it was
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';

/* Each road in a process of its own, ended by its fatal error; the client's read timeout and the
 * process's time limit turn a hang into a failure. */
$script = <<<'PHP'
final class Explodes
{
    public function __wakeup(): void
    {
        trigger_error('fatal while the batch is read', E_USER_ERROR);
    }
}
[$road, $tag] = [$argv[1], $argv[2]];
$c = new Kelvo\Kelvo(getenv('KELVO_TEST_HOST'), (int) getenv('KELVO_TEST_PORT'), 2.0, 3.0);
$c->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
$id = $c->rawCommand('CLIENT', 'ID');
register_shutdown_function(function () use ($c, $tag, $id) {
    $c->setOption(Kelvo\Kelvo::OPT_PHPREDIS_COMPATIBILITY, true);
    $reads = [$c->rawCommand('ECHO', 'mine'), $c->get("$tag:a"), $c->pipeline()->get("$tag:b")->exec()];
    echo json_encode($reads), ' on ', $c->rawCommand('CLIENT', 'ID') === $id ? 'the same link' : 'another link', "\n";
});
/* BLPOP holds the replies behind it for a second: the fatal error comes before they do. */
$late = fn(Kelvo\Kelvo $batch) => $batch->blPop(["$tag:empty"], 1)->get("$tag:late");
switch ($road) {
    case 'pipeline':
        $late($c->pipeline()->get("$tag:bomb"))->exec();
        break;
    case 'transaction in a pipeline':
        $late($c->pipeline()->multi()->get("$tag:bomb")->exec())->exec();
        break;
    case 'transaction':
        $c->multi()->get("$tag:bomb")->get("$tag:late")->exec();
        break;
    case 'subscribe callback':
        $c->setOption(Kelvo\Kelvo::OPT_PHPREDIS_COMPATIBILITY, false); // the confirmation runs the callback
        $c->subscribe(["$tag:one", "$tag:two"], fn() => trigger_error('fatal in the callback', E_USER_ERROR));
        break;
}
PHP;

$setup = new Kelvo\Kelvo(kelvo_test_env('KELVO_TEST_HOST'), (int) kelvo_test_env('KELVO_TEST_PORT'));
foreach (['pipeline', 'transaction in a pipeline', 'transaction', 'subscribe callback'] as $road) {
    $tag = 'shutdown:' . getmypid() . ':' . crc32($road);
    foreach (['a' => 'A', 'b' => 'B', 'late' => 'late'] as $key => $value) {
        $setup->rawCommand('SET', "$tag:$key", serialize($value));
    }
    $setup->rawCommand('SET', "$tag:bomb", 'O:8:"Explodes":0:{}'); // unserialized, it raises the fatal error
    $child = proc_open(['timeout', '-k', '5', '30', PHP_BINARY, '-n', '-d', 'extension=' . kelvo_test_env('KELVO_MODULE'),
                        '-d', 'display_errors=stderr', '-r', $script, $road, $tag],
                       [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
    $out = stream_get_contents($pipes[1]);
    $err = stream_get_contents($pipes[2]);
    $status = proc_close($child);
    $end = str_contains($err, 'Fatal error') ? 'fatal error' : "exit $status: $err";
    printf("%-26s %s, the shutdown function reads %s", $road, $end, $out === '' ? "nothing\n" : $out);
}
?>
--EXPECT--
pipeline                   fatal error, the shutdown function reads ["mine","A",["B"]] on another link
transaction in a pipeline  fatal error, the shutdown function reads ["mine","A",["B"]] on another link
transaction                fatal error, the shutdown function reads ["mine","A",["B"]] on the same link
subscribe callback         fatal error, the shutdown function reads ["mine","A",["B"]] on the same link
