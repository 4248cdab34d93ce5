--TEST--
PHP code that closes the cluster while a command's arguments are read (__toString, __serialize): outside a transaction the command goes out on nodes connected again; inside one it fails with "Connection closed" and nothing of the transaction is applied; the cluster works afterwards. A cached value whose __unserialize opens a transaction is answered as asked
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$cluster = KelvoTestCluster::shared();
$t = uniqid('closed:');

final class Hook
{
    public static ?Kelvo\Cluster $client = null;
    public static bool $armed = false;

    public static function fire(): void
    {
        if (self::$armed) {
            self::$armed = false;
            self::$client->close();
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

class Serialized
{
    public function __serialize(): array
    {
        Hook::fire();
        return ['v' => 1];
    }
}

$shapes = [
    'get' => fn($k) => $k->get(new Key("{$t}s")),
    'mget over slots' => fn($k) => $k->mget(["{$t}s", new Key("{$t}n"), "{$t}s2"]),
    'del over slots' => fn($k) => $k->del("{$t}d1", new Key("{$t}d2"), "{$t}d3"),
    'set __serialize' => fn($k) => $k->set("{$t}v", new Serialized()),
    'rawCommand' => fn($k) => $k->rawCommand("{$t}s", 'GET', new Key("{$t}s")),
    'keys' => fn($k) => count($k->keys(new Key("{$t}s*"))),
];

function runCase(callable $call, bool $multi, bool $persistent, array $seeds, string $t): string
{
    $k = new Kelvo\Cluster(null, $seeds, 2.0, 2.0, $persistent);
    $k->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
    $k->set("{$t}s", 'S');
    $k->set("{$t}s2", 'S2');
    $k->del("{$t}q");
    Hook::$client = $k;
    Hook::$armed = true;
    try {
        if ($multi) {
            $k->multi();
            $k->set("{$t}q", 'queued');
        }
        $r = $call($k);
        $out = json_encode($r instanceof Kelvo\Cluster ? 'queued' : $r);
        if ($multi) {
            $out .= ' exec ' . json_encode($k->exec());
        }
    } catch (Kelvo\Exception $e) {
        $out = preg_replace('/ \(KELVO_ERR_[A-Z_]+; [^)]*\)$/', '', $e->getMessage()) . " ({$e->getCode()})";
    }
    Hook::$armed = false;
    $after = $k->set("{$t}after", 'ok') && $k->get("{$t}after") === 'ok'
        && $k->multi()->set("{$t}after", 'm')->get("{$t}after")->exec() === [true, 'm'];
    $queued = $multi ? ' q=' . json_encode($k->get("{$t}q")) : '';
    return $out . $queued . ($after ? '' : ' BROKEN AFTERWARDS');
}

foreach ([false, true] as $persistent) {
    foreach ($shapes as $name => $call) {
        foreach ([false, true] as $multi) {
            printf("%-5s %-16s %-5s %s\n", $persistent ? 'pool' : 'own', $name, $multi ? 'multi' : 'plain',
                   runCase($call, $multi, $persistent, $cluster->seeds, $t));
        }
    }
}

/* A cached value whose __unserialize opens a transaction: the read was asked outside one and is answered so. */
class Opens
{
    public static ?Kelvo\Cluster $client = null;
    public int $v = 1;
    public function __unserialize(array $data): void
    {
        $this->v = $data['v'];
        if (self::$client) {
            self::$client->multi();
        }
    }
}
$k = new Kelvo\Cluster(null, $cluster->seeds);
$k->setOption(Kelvo\Kelvo::OPT_SERIALIZER, Kelvo\Kelvo::SERIALIZER_PHP);
$k->set("{$t}opens", new Opens());
$k->get("{$t}opens"); /* the next read is the cache's */
Opens::$client = $k;
[$value, $meta] = $k->getWithMeta("{$t}opens");
Opens::$client = null;
echo 'cached read that opens a transaction: ', json_encode([$value->v, $meta['cached']]), ', then exec ', json_encode($k->exec()), "\n";
?>
--EXPECT--
own   get              plain "S"
own   get              multi Connection closed (1) q=false
own   mget over slots  plain ["S",false,"S2"]
own   mget over slots  multi Connection closed (1) q=false
own   del over slots   plain 0
own   del over slots   multi Connection closed (1) q=false
own   set __serialize  plain true
own   set __serialize  multi Connection closed (1) q=false
own   rawCommand       plain "s:1:\"S\";"
own   rawCommand       multi Connection closed (1) q=false
own   keys             plain 2
own   keys             multi Connection closed (1) q=false
pool  get              plain "S"
pool  get              multi Connection closed (1) q=false
pool  mget over slots  plain ["S",false,"S2"]
pool  mget over slots  multi Connection closed (1) q=false
pool  del over slots   plain 0
pool  del over slots   multi Connection closed (1) q=false
pool  set __serialize  plain true
pool  set __serialize  multi Connection closed (1) q=false
pool  rawCommand       plain "s:1:\"S\";"
pool  rawCommand       multi Connection closed (1) q=false
pool  keys             plain 2
pool  keys             multi Connection closed (1) q=false
cached read that opens a transaction: [1,true], then exec []
