--TEST--
Cluster transactions whose results run PHP code while exec() reads them: a __wakeup or a listener cannot use the cluster (refused, the results are whole); a fatal error there leaves no node in the transaction, and a shutdown function reads its own replies
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$cluster = KelvoTestCluster::shared();

final class Probe
{
    public static $use;
    public static string $saw = 'not called';

    public function __wakeup(): void
    {
        try {
            self::$saw = 'allowed: ' . json_encode((self::$use)($GLOBALS['k']));
        } catch (Kelvo\Exception $e) {
            self::$saw = sprintf('refused (%d) %s', $e->getCode(), strstr($e->getMessage(), ' (', true));
        }
    }
}

$t = uniqid('reenter:');
/* Keys of this test on a given primary, all of one slot there. */
$tags = [];
$on = function (int $primary, string $name) use ($cluster, $t, &$tags): string {
    for ($i = 0; !isset($tags[$primary]); $i++) {
        if ($cluster->owner($cluster->keyslot("$t:$i")) === $cluster->primaries[$primary]) {
            $tags[$primary] = "$t:$i";
        }
    }
    return "{{$tags[$primary]}}$name";
};
[$probe, $watched, $late, $other] = [$on(0, 'probe'), $on(0, 'watched'), $on(0, 'late'), $on(1, 'other')];

/* A read timeout: a reply taken from the transaction fails the test instead of hanging it. */
$k = new Kelvo\Cluster(null, $cluster->seeds, 2.0, 2.0);
$k->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
$k->addIgnorePatterns($probe); // always from the server, so that exec() unpacks it
$k->rawCommand($probe, 'SET', $probe, 'O:5:"Probe":0:{}');
$k->set($late, 'late');
$k->set($other, 'other');

echo "-- used from a __wakeup\n";
$uses = [
    'get' => fn($k) => $k->get($late),
    'rawCommand' => fn($k) => $k->rawCommand($late, 'ECHO', 'inner'),
    'keys' => fn($k) => $k->keys("$t:none*"),
    'multi' => fn($k) => $k->multi(),
    'exec' => fn($k) => $k->exec(),
    'discard' => fn($k) => $k->discard(),
    'close' => fn($k) => $k->close(),
    'setOption' => fn($k) => $k->setOption(Kelvo\Kelvo::OPT_PREFIX, 'other:'),
    'dispatchEvents' => fn($k) => $k->dispatchEvents(),
];
$slot = fn($v) => is_object($v) ? get_class($v) : $v;
foreach ($uses as $use => $call) {
    Probe::$use = $call;
    Probe::$saw = 'not called';
    try {
        $result = json_encode(array_map($slot, $k->multi()->get($probe)->get($late)->get($other)->exec()));
    } catch (Throwable $e) {
        $result = get_class($e) . ': ' . $e->getMessage();
    }
    printf("%-14s %s; exec gives %s; then %s, mode %d\n", $use, Probe::$saw, $result,
           json_encode($k->mget([$late, $other])), $k->getMode());
}

echo "-- used from a listener\n";
$writer = new Kelvo\Cluster(null, $cluster->seeds);
$writer->set($watched, 'old');
$k->get($watched); // tracked: its invalidation comes to $k's node link
$k->onInvalidated(function (Kelvo\Event $event) use ($k, $late) {
    try {
        $saw = 'reads ' . json_encode($k->get($late));
    } catch (Kelvo\Exception $e) {
        $saw = strstr($e->getMessage(), ' (', true);
    }
    echo "listener: $saw\n";
}, $watched);
Probe::$use = fn($k) => null;
$k->multi()->get($probe)->get($late);
$writer->set($watched, 'new'); // the push waits on the node's socket, ahead of EXEC's reply
usleep(50000);
$result = $k->exec();
echo 'exec gives ', json_encode(array_map($slot, $result)), "\n";

echo "-- a fatal error while exec() reads\n";
$script = <<<'PHP'
final class Explodes
{
    public function __wakeup(): void
    {
        trigger_error('fatal while the transaction is read', E_USER_ERROR);
    }
}
[, $bomb, $late, $other] = $argv;
$k = new Kelvo\Cluster(null, explode(' ', getenv('KELVO_TEST_CLUSTER_SEEDS')), 2.0, 2.0);
$k->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
register_shutdown_function(function () use ($k, $late, $other) {
    echo json_encode([$k->get($late), $k->get($other), $k->getMode()]), "\n";
});
$k->multi()->get($other)->get($bomb)->get($late)->exec();
PHP;
$bomb = $on(0, 'bomb');
$k->rawCommand($bomb, 'SET', $bomb, 'O:8:"Explodes":0:{}');
$child = proc_open(['timeout', '-k', '5', '30', PHP_BINARY, '-n', '-d', 'extension=' . kelvo_test_env('KELVO_MODULE'),
                    '-d', 'display_errors=stderr', '-r', $script, $bomb, $late, $other],
                   [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
$out = stream_get_contents($pipes[1]);
$err = stream_get_contents($pipes[2]);
$status = proc_close($child);
echo str_contains($err, 'Fatal error') ? 'fatal error' : "exit $status: $err", ', the shutdown function reads ', $out;
?>
--EXPECT--
-- used from a __wakeup
get            refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
rawCommand     refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
keys           refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
multi          refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
exec           refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
discard        refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
close          refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
setOption      refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
dispatchEvents refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late","other"]; then ["late","other"], mode 0
-- used from a listener
listener: Client in use: exec() is still reading its replies
exec gives ["Probe","late"]
-- a fatal error while exec() reads
fatal error, the shutdown function reads ["late","other",0]
