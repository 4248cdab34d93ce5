--TEST--
php-fpm with one worker: a request that dies of a fatal error while its batch's later replies are still on their way leaves its link closed, not pooled, and the next request reads its own keys; a batch never sent, or read to its end, and subscriptions ended at release leave the link pooled
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/fpm.inc';

$script = <<<'PHP'
<?php
final class Explodes
{
    public function __wakeup(): void
    {
        trigger_error('fatal while the batch is read', E_USER_ERROR);
    }
}
$tag = $_GET['tag'];
$c = new Kelvo\Kelvo('127.0.0.1', (int) getenv('KELVO_TEST_PORT'));
$c->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
if ($_GET['road'] === 'read') {
    echo json_encode([$c->get("$tag:a"), $c->get("$tag:b"), $c->rawCommand('CLIENT', 'ID')]);
    return;
}
echo $c->rawCommand('CLIENT', 'ID'), "\n";
/* BLPOP holds the replies behind it for a second: the fatal error comes before they do. */
$late = fn(Kelvo\Kelvo $batch) => $batch->blPop(["$tag:empty"], 1)->get("$tag:late");
switch ($_GET['road']) {
    case 'unsent':
        $c->pipeline()->get("$tag:a");
        break;
    case 'read to its end':
        $late($c->pipeline()->get("$tag:a"))->exec();
        break;
    case 'pipeline':
        $late($c->pipeline()->get("$tag:bomb"))->exec();
        break;
    case 'transaction in a pipeline':
        $late($c->pipeline()->multi()->get("$tag:bomb")->exec())->exec();
        break;
    case 'subscribe callback':
        $c->setOption(Kelvo\Kelvo::OPT_PHPREDIS_COMPATIBILITY, false); // the confirmation runs the callback
        $c->subscribe(["$tag:channel"], fn() => trigger_error('fatal in the callback', E_USER_ERROR));
        break;
}
echo "ended\n";
PHP;

$fpm = new FpmPool(1, 0, $script);
$setup = new Kelvo\Kelvo('127.0.0.1', (int) kelvo_test_env('KELVO_TEST_PORT'));
$roads = [
    'unsent' => 'a pipeline never sent',
    'read to its end' => 'a pipeline read to its end',
    'pipeline' => 'a fatal error folding a pipeline',
    'transaction in a pipeline' => 'a fatal error folding a transaction in a pipeline',
    'subscribe callback' => 'a fatal error in a subscribe callback',
];
foreach ($roads as $road => $title) {
    $tag = 'owed:' . getmypid() . ':' . crc32($road);
    foreach (['a' => 'A', 'b' => 'B', 'late' => 'late'] as $key => $value) {
        $setup->rawCommand('SET', "$tag:$key", serialize($value));
    }
    $setup->rawCommand('SET', "$tag:bomb", 'O:8:"Explodes":0:{}'); // unserialized, it raises the fatal error
    $first = $fpm->request('road=' . urlencode($road) . "&tag=$tag");
    $end = str_contains($first, 'Fatal error') ? 'fatal error' : (str_contains($first, "ended\n") ? 'ended' : $first);
    [$a, $b, $id] = json_decode($fpm->request("road=read&tag=$tag"), true);
    printf("%-50s %-11s reads %s on %s\n", $title, $end, json_encode([$a, $b]),
           $id === (int) strtok($first, "\n") ? 'the same link' : 'another link');
}
--EXPECT--
a pipeline never sent                              ended       reads ["A","B"] on the same link
a pipeline read to its end                         ended       reads ["A","B"] on the same link
a fatal error folding a pipeline                   fatal error reads ["A","B"] on another link
a fatal error folding a transaction in a pipeline  fatal error reads ["A","B"] on another link
a fatal error in a subscribe callback              fatal error reads ["A","B"] on the same link
