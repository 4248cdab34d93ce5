--TEST--
Code that a batch's replies run while exec() reads them (a __wakeup) cannot use the client: every use is refused with Kelvo\Exception, the batch's results are whole and the client goes on afterwards
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';

final class Probe
{
    public static $use;
    public static string $saw = 'not called';

    public function __wakeup(): void
    {
        try {
            self::$saw = 'allowed: ' . json_encode((self::$use)($GLOBALS['c']));
        } catch (Kelvo\Exception $e) {
            self::$saw = sprintf('refused (%d) %s', $e->getCode(), strstr($e->getMessage(), ' (', true));
        }
    }
}

$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
/* A read timeout: a reply taken from the batch fails the test instead of hanging it. */
$c = new Kelvo\Kelvo($host, $port, 2.0, 2.0);
$c->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
$tag = 'reenter:' . getmypid();
/* Read from the server each time, so that exec() folds it (a cache answer is unpacked when queued). */
$c->addIgnorePatterns("$tag:probe");
$c->rawCommand('SET', "$tag:probe", 'O:5:"Probe":0:{}');
$c->set("$tag:late", 'late');

$shapes = [
    'pipeline' => fn() => $c->pipeline()->get("$tag:probe")->get("$tag:late")->exec(),
    'transaction' => fn() => $c->multi()->get("$tag:probe")->get("$tag:late")->exec(),
    'transaction in a pipeline' => fn() => $c->pipeline()->multi()->get("$tag:probe")->get("$tag:late")->exec()->exec(),
];
$uses = [
    'rawCommand' => fn($c) => $c->rawCommand('ECHO', 'inner'),
    'get' => fn($c) => $c->get("$tag:late"),
    'its own pipeline' => fn($c) => $c->pipeline()->get("$tag:late")->exec(),
    'multi' => fn($c) => $c->multi(),
    'exec' => fn($c) => $c->exec(),
    'discard' => fn($c) => $c->discard(),
    'close' => fn($c) => $c->close(),
    'connect' => fn($c) => $c->connect($host, $port),
    'setOption' => fn($c) => $c->setOption(Kelvo\Kelvo::OPT_PREFIX, 'other:'),
    'subscribe' => fn($c) => $c->subscribe(["$tag:channel"], fn() => null),
];
$cases = [];
foreach ($uses as $use => $call) {
    $cases[] = ['pipeline', $use];
}
foreach (['get', 'exec'] as $use) {
    $cases[] = ['transaction', $use];
    $cases[] = ['transaction in a pipeline', $use];
}

$slot = fn($v) => is_object($v) ? get_class($v) : $v;
foreach ($cases as [$shape, $use]) {
    Probe::$use = $uses[$use];
    Probe::$saw = 'not called';
    try {
        $result = $shapes[$shape]();
        $result = json_encode(array_map(fn($v) => is_array($v) ? array_map($slot, $v) : $slot($v), $result));
    } catch (Throwable $e) {
        $result = get_class($e) . ': ' . $e->getMessage();
    }
    printf("%-25s %-16s %s; exec gives %s; then %s, mode %d\n", $shape, $use, Probe::$saw, $result,
           json_encode($c->get("$tag:late")), $c->getMode());
}
?>
--EXPECT--
pipeline                  rawCommand       refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  get              refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  its own pipeline refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  multi            refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  exec             refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  discard          refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  close            refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  connect          refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  setOption        refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
pipeline                  subscribe        refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
transaction               get              refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
transaction in a pipeline get              refused (2) Client in use: exec() is still reading its replies; exec gives [["Probe","late"]]; then "late", mode 0
transaction               exec             refused (2) Client in use: exec() is still reading its replies; exec gives ["Probe","late"]; then "late", mode 0
transaction in a pipeline exec             refused (2) Client in use: exec() is still reading its replies; exec gives [["Probe","late"]]; then "late", mode 0
