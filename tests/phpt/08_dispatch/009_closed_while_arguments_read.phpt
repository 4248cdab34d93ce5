--TEST--
PHP code that closes the client while a command's arguments are read (__toString, a destructor, __serialize, __sleep, an error handler, a cached value's __unserialize, a channel name): the command fails with "Connection closed", or goes out on the link connected again outside a batch; no batch is left half-built and the client works afterwards
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/fake.inc';

$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');

/* What the armed hook does once: close the client, and with 'again' connect it again. */
final class Hook
{
    public static ?Kelvo\Kelvo $client = null;
    public static ?string $action = null;
    public static string $connect = 'connect';
    public static float $readTimeout = 0.0;

    public static function fire(): void
    {
        $action = self::$action;
        self::$action = null;
        if ($action === null) {
            return;
        }
        self::$client->close();
        if ($action === 'again') {
            self::$client->{self::$connect}(kelvo_test_env('KELVO_TEST_HOST'), (int) kelvo_test_env('KELVO_TEST_PORT'),
                                            0.0, null, 0, self::$readTimeout);
        }
    }
}

class Key
{
    public function __construct(private string $name) {}
    public function __toString(): string
    {
        Hook::fire();
        return $this->name;
    }
}

class Cursor
{
    public function __destruct()
    {
        Hook::fire();
    }
}

class Serialized
{
    public int $v = 1;
    public function __serialize(): array
    {
        Hook::fire();
        return ['v' => $this->v];
    }
    public function __unserialize(array $data): void
    {
        $this->v = $data['v'];
        Hook::fire();
    }
}

class Slept
{
    public int $v = 2;
    public function __sleep(): array
    {
        Hook::fire();
        return ['v'];
    }
}

/*
 * Each shape: the call, and whether it runs in a batch (a scan refuses to, before any PHP code).
 * Inside MULTI a read is never the cache's: its value is unpacked while exec() reads, when the
 * client refuses to close.
 */
$shapes = [
    'get' => [fn($k) => $k->get(new Key('closed:s')), true],
    'mget' => [fn($k) => $k->mget(['closed:s', new Key('closed:n')]), true],
    'del' => [fn($k) => $k->del('closed:d1', new Key('closed:d2')), true],
    'eval' => [fn($k) => $k->eval('return ARGV[1]', [new Key('arg')], 0), true],
    'rawCommand' => [fn($k) => $k->rawCommand('GET', new Key('closed:s')), true],
    'set __serialize' => [fn($k) => $k->set('closed:v', new Serialized()), true],
    'set __sleep' => [fn($k) => $k->set('closed:v', new Slept()), true],
    'hMSet __serialize' => [fn($k) => $k->hMSet('closed:h2', ['f' => new Serialized()]), true],
    'error handler' => [function ($k) {
        set_error_handler(function () { Hook::fire(); return true; });
        try {
            return $k->get(null);
        } finally {
            restore_error_handler();
        }
    }, true],
    'cached __unserialize' => [fn($k) => $k->get('closed:cached'), true],
    'scan' => [function ($k) { $it = new Cursor(); return is_array($k->scan($it, 'closed:*')) ? 'a page' : false; }, false],
    'hscan' => [function ($k) { $it = new Cursor(); return $k->hscan('closed:h', $it); }, false],
    'sscan' => [function ($k) { $it = new Cursor(); return $k->sscan('closed:set', $it); }, false],
    'zscan' => [function ($k) { $it = new Cursor(); return $k->zscan('closed:z', $it); }, false],
    /* Subscribed on the new link, it waits for a message until the read timeout. */
    'subscribe' => [function ($k) {
        Hook::$readTimeout = 0.3;
        return $k->subscribe([new Key('closed:ch')], fn() => false);
    }, false],
];

function fresh(string $connect): Kelvo\Kelvo
{
    $k = new Kelvo\Kelvo();
    $k->$connect(kelvo_test_env('KELVO_TEST_HOST'), (int) kelvo_test_env('KELVO_TEST_PORT'));
    $k->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
    $k->del('closed:q');
    $k->set('closed:s', 'S');
    $k->hSet('closed:h', 'f', 'v');
    $k->sAdd('closed:set', 'm');
    $k->zAdd('closed:z', 1, 'm');
    $k->set('closed:cached', new Serialized());
    $k->get('closed:cached'); /* the next read is the cache's */
    return $k;
}

/* One case: its outcome, and what the client does afterwards. */
function runCase(callable $call, string $action, string $mode, string $connect): string
{
    $k = fresh($connect);
    Hook::$client = $k;
    Hook::$connect = $connect;
    Hook::$action = $action;
    try {
        if ($mode !== 'plain') {
            $k->$mode();
            $k->set('closed:q', 'queued'); /* queued ahead: never applied once the batch went */
        }
        $r = $call($k);
        $out = json_encode($r instanceof Kelvo\Kelvo ? 'queued' : $r);
        if ($mode !== 'plain') {
            $out .= ' exec ' . json_encode($k->exec());
        }
    } catch (Kelvo\Exception $e) {
        $out = preg_replace('/ \(KELVO_ERR_[A-Z_]+; [^)]*\)$/', '', $e->getMessage()) . " ({$e->getCode()})";
    }
    Hook::$action = null;
    Hook::$readTimeout = 0.0;
    if (!$k->isConnected()) {
        $k->$connect(kelvo_test_env('KELVO_TEST_HOST'), (int) kelvo_test_env('KELVO_TEST_PORT'));
    }
    $after = $k->set('closed:after', 'ok') && $k->get('closed:after') === 'ok'
        && $k->pipeline()->set('closed:p', 'p')->get('closed:p')->exec() === [true, 'p']
        && $k->multi()->get('closed:p')->exec() === ['p'];
    $queued = $mode === 'plain' ? '' : ' q=' . json_encode($k->get('closed:q'));
    return $out . $queued . ($after ? '' : ' BROKEN AFTERWARDS');
}

$seen = [];
foreach (['connect', 'pconnect'] as $connect) {
    foreach ($shapes as $name => [$call, $batches]) {
        foreach (['close', 'again'] as $action) {
            foreach ($batches ? ['plain', 'pipeline', 'multi'] : ['plain'] as $mode) {
                $line = sprintf('%-20s %-5s %-8s %s', $name, $action, $mode, runCase($call, $action, $mode, $connect));
                if ($connect === 'connect') {
                    echo $line, "\n";
                    $seen[] = $line;
                } elseif ($line !== array_shift($seen)) {
                    echo "pconnect differs: $line\n";
                }
            }
        }
    }
}
echo "pconnect checked\n";

/* A cached value whose __unserialize opens a transaction: its answer is not given from inside the
 * transaction the read never asked for; the read goes the server's way, into that transaction. */
class Opens
{
    public static ?Kelvo\Kelvo $client = null;
    public int $v = 1;
    public function __unserialize(array $data): void
    {
        $this->v = $data['v'];
        if (self::$client) {
            self::$client->multi();
        }
    }
}
$k = fresh('connect');
$k->set('closed:opens', new Opens());
$k->get('closed:opens'); /* the next read is the cache's */
Opens::$client = $k;
$r = $k->getWithMeta('closed:opens');
Opens::$client = null;
$done = $k->exec();
echo 'cached read that opens a transaction: ', $r === $k ? 'queued' : json_encode($r), ', exec ',
    json_encode([$done[0][0]->v, $done[0][1]['cached']]), "\n";
?>
--EXPECT--
get                  close plain    Connection closed (1)
get                  close pipeline Connection closed (1) q=false
get                  close multi    Connection closed (1) q=false
get                  again plain    "S"
get                  again pipeline Connection closed (1) q=false
get                  again multi    Connection closed (1) q=false
mget                 close plain    Connection closed (1)
mget                 close pipeline Connection closed (1) q=false
mget                 close multi    Connection closed (1) q=false
mget                 again plain    ["S",false]
mget                 again pipeline Connection closed (1) q=false
mget                 again multi    Connection closed (1) q=false
del                  close plain    Connection closed (1)
del                  close pipeline Connection closed (1) q=false
del                  close multi    Connection closed (1) q=false
del                  again plain    0
del                  again pipeline Connection closed (1) q=false
del                  again multi    Connection closed (1) q=false
eval                 close plain    Connection closed (1)
eval                 close pipeline Connection closed (1) q=false
eval                 close multi    Connection closed (1) q=false
eval                 again plain    "arg"
eval                 again pipeline Connection closed (1) q=false
eval                 again multi    Connection closed (1) q=false
rawCommand           close plain    Connection closed (1)
rawCommand           close pipeline Connection closed (1) q=false
rawCommand           close multi    Connection closed (1) q=false
rawCommand           again plain    "s:1:\"S\";"
rawCommand           again pipeline Connection closed (1) q=false
rawCommand           again multi    Connection closed (1) q=false
set __serialize      close plain    Connection closed (1)
set __serialize      close pipeline Connection closed (1) q=false
set __serialize      close multi    Connection closed (1) q=false
set __serialize      again plain    true
set __serialize      again pipeline Connection closed (1) q=false
set __serialize      again multi    Connection closed (1) q=false
set __sleep          close plain    Connection closed (1)
set __sleep          close pipeline Connection closed (1) q=false
set __sleep          close multi    Connection closed (1) q=false
set __sleep          again plain    true
set __sleep          again pipeline Connection closed (1) q=false
set __sleep          again multi    Connection closed (1) q=false
hMSet __serialize    close plain    Connection closed (1)
hMSet __serialize    close pipeline Connection closed (1) q=false
hMSet __serialize    close multi    Connection closed (1) q=false
hMSet __serialize    again plain    true
hMSet __serialize    again pipeline Connection closed (1) q=false
hMSet __serialize    again multi    Connection closed (1) q=false
error handler        close plain    Connection closed (1)
error handler        close pipeline Connection closed (1) q=false
error handler        close multi    Connection closed (1) q=false
error handler        again plain    false
error handler        again pipeline Connection closed (1) q=false
error handler        again multi    Connection closed (1) q=false
cached __unserialize close plain    Connection closed (1)
cached __unserialize close pipeline Connection closed (1) q=false
cached __unserialize close multi    Client in use: exec() is still reading its replies (2) q="queued"
cached __unserialize again plain    {"v":1}
cached __unserialize again pipeline Connection closed (1) q=false
cached __unserialize again multi    Client in use: exec() is still reading its replies (2) q="queued"
scan                 close plain    Connection closed (1)
scan                 again plain    "a page"
hscan                close plain    Connection closed (1)
hscan                again plain    {"f":"v"}
sscan                close plain    Connection closed (1)
sscan                again plain    ["m"]
zscan                close plain    Connection closed (1)
zscan                again plain    {"m":1}
subscribe            close plain    Connection closed (1)
subscribe            again plain    Resource temporarily unavailable (1)
pconnect checked
cached read that opens a transaction: queued, exec [1,false]
