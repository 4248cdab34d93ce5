<?php
/*
 * One batch of the PHP surface fuzz: the seed picks a class of the module, an object of it in
 * some state, and a run of calls of its public methods (found by reflection) with argument lists
 * drawn from a pool of hostile values. Before each call a line "C <n> <class>::<method>(<args>)"
 * goes to standard output, so whoever watches the process knows the call it died or hung in;
 * "END" closes a batch that ran to its end.
 *
 *   php batch.php SEED [CALLS]
 *
 * Environment: KELVO_FUZZ_PORT (the fuzz run's own redis-server), KELVO_FUZZ_SENTINEL_PORT (its
 * sentinel, watching that server as "fuzz"), KELVO_TEST_CLUSTER_SEEDS (the test command's
 * cluster, shared with other tests: see DENIED), KELVO_FUZZ_PREFIX (the key prefix every cluster
 * call keeps), KELVO_FUZZ_VERBOSE=1 (each call's result or exception too).
 *
 * Every value that reaches an address is a loopback one: host arguments come from safeHosts() and
 * ports from safePorts() (the fuzz run's own servers or ports nothing listens on), never a name a
 * resolver would look up and never a port another test's server may hold.
 */

declare(strict_types=0);

const MB = 1 << 20;

/*
 * Methods never called, by class, and why. The fuzz run's own servers take anything that leaves
 * them serving; the cluster is the test command's shared one, where other tests keep their keys
 * and watch their nodes.
 */
const DENIED = [
    'Kelvo\Kelvo' => [
        // Points the fuzz server at another server and makes it a read-only replica of it.
        'replicaof' => 'makes the fuzz server a replica of another server',
        // The server connects to the host and port given and writes the keys there.
        'migrate' => 'writes keys to whatever server its arguments name',
        // CONFIG SET port/dir/requirepass/maxmemory leaves the fuzz server unusable or writes files anywhere.
        'config' => 'CONFIG SET can take the fuzz server away or write files outside the run',
        // ACL SETUSER default off locks every later call out.
        'acl' => 'ACL changes can lock every later call out',
        // CLIENT PAUSE with a huge time stops the server for every later call.
        'client' => 'CLIENT PAUSE can stop the server for the rest of the run',
    ],
    'Kelvo\Cluster' => [
        // Node-wide erasure: every other test's keys on that node go.
        'flushall' => 'erases other tests\' keys on the shared cluster',
        'flushdb' => 'erases other tests\' keys on the shared cluster',
        // CONFIG SET/RESETSTAT/REWRITE change a node every test uses.
        'config' => 'changes nodes other tests use',
        // CLUSTER FAILOVER/RESET/FORGET/SETSLOT/ADDSLOTS change the shared topology.
        'cluster' => 'changes the shared cluster\'s topology',
        // CLIENT KILL/PAUSE/NO-EVICT reach other tests' connections.
        'client' => 'reaches other tests\' connections',
        // ACL SETUSER/DELUSER lock other tests out.
        'acl' => 'changes the users other tests log in as',
        // SCRIPT FLUSH/KILL removes other tests' cached scripts or kills their running ones.
        'script' => 'flushes or kills other tests\' scripts',
        // Arguments go out unprefixed: keys of the pool would be other tests' keys.
        'rawCommand' => 'sends keys without the fuzz prefix',
        // SLOWLOG RESET clears what a test of the slow log reads.
        'slowlog' => 'SLOWLOG RESET clears other tests\' slow log',
        // SAVE stops a node while it writes, BGSAVE and BGREWRITEAOF fork it: a node that stops for
        // longer than the cluster's node timeout (500 ms) is failed over under every other test.
        'save' => 'stops a shared node while it writes its data',
        'bgsave' => 'forks a shared node',
        'bgrewriteaof' => 'forks a shared node',
    ],
];

/* Host arguments: loopback addresses and forms no resolver is asked about. */
function safeHosts(): array
{
    $port = fuzzPort();
    return ['127.0.0.1', 'localhost', '::1', '[::1]', "127.0.0.1:$port", "tcp://127.0.0.1", "tls://127.0.0.1",
        "/nonexistent/kelvo.sock", "unix:///nonexistent/kelvo.sock", '', "127.0.0.1\0garbage", '127.0.0.1:99999'];
}

function fuzzPort(): int { return (int) getenv('KELVO_FUZZ_PORT'); }
function sentinelPort(): int { return (int) getenv('KELVO_FUZZ_SENTINEL_PORT'); }
function clusterSeeds(): array
{
    $s = getenv('KELVO_TEST_CLUSTER_SEEDS');
    return $s ? explode(' ', trim($s)) : [];
}
function fuzzPrefix(): string { return (string) (getenv('KELVO_FUZZ_PREFIX') ?: 'kelvofuzz:'); }

/* Ports that reach the fuzz run's servers or nothing: 1 is privileged, 0 and the wrapped ones never connect. */
function safePorts(): array
{
    return [fuzzPort(), fuzzPort(), sentinelPort(), 1, 0, -1, 65536, 65537, PHP_INT_MAX, PHP_INT_MIN, 1 << 32, fuzzPort() + 65536];
}

final class Fuzz
{
    public Random\Randomizer $r;
    public mixed $target = null;     // the object under test, which hostile callbacks reach back into
    public int $depth = 0;           // nesting of hostile callbacks
    public array $lazy = [];
    public bool $verbose;

    public function __construct(public int $seed)
    {
        // Neighbouring seeds must not begin alike: the engine takes a hash of the seed.
        $this->r = new Random\Randomizer(new Random\Engine\Xoshiro256StarStar(hash('sha256', "kelvo fuzz $seed", true)));
        $this->verbose = getenv('KELVO_FUZZ_VERBOSE') === '1';
    }

    public function n(int $lo, int $hi): int { return $this->r->getInt($lo, $hi); }
    public function chance(float $p): bool { return $this->r->getInt(0, 999999) < (int) ($p * 1000000); }
    public function pick(array $a): mixed { return $a[array_keys($a)[$this->n(0, count($a) - 1)]]; }

    /* Values too costly to build for every call, built once per batch. */
    public function big(string $what): mixed
    {
        return $this->lazy[$what] ??= match ($what) {
            'mb' => str_repeat('x', fullSize() ? MB : MB / 16),
            'binary' => $this->r->getBytes(4096),
            'array100k' => range(1, fullSize() ? 100000 : 10000),
            'assoc100k' => array_fill_keys(array_map(fn($i) => "f$i", range(1, fullSize() ? 100000 : 10000)), 'v'),
            'nested' => nested(64),
            'arena' => str_repeat('a', 16 * MB - 4096),
            'arenahalf' => str_repeat('b', 8 * MB + 1),
            'arenaover' => str_repeat('c', 16 * MB + 1),
        };
    }

    /* What a hostile callback does to the object under test. */
    public function strike(string $where): void
    {
        if ($this->depth > 2 || $this->target === null) {
            return;
        }
        $this->depth++;
        try {
            $t = $this->target;
            $cluster = $t instanceof Kelvo\Cluster;
            $client = $t instanceof Kelvo\Kelvo;
            $what = $this->n(0, 13);
            switch ($what) {
                case 0: if ($client || $cluster) $t->close(); break;
                case 1: if ($client) $t->connect('127.0.0.1', fuzzPort(), 1.0, null, 0, 0.5); break;
                case 2: if ($client || $cluster) $t->set('cb', 'v'); break;
                case 3: if ($client || $cluster) $t->get('cb'); break;
                case 4: if ($client || $cluster) $t->multi(); break;
                case 5: if ($client && !endsByDesign($t, 'pipeline', [])) $t->pipeline(); break;
                case 6: if ($client || $cluster) $t->exec(); break;
                case 7: if ($client || $cluster) $t->discard(); break;
                case 8: if ($client || $cluster) $t->setOption(Kelvo\Kelvo::OPT_USE_CACHE, $this->chance(0.5)); break;
                case 9: if ($client || $cluster) $t->setOption(Kelvo\Kelvo::OPT_SERIALIZER, $this->n(0, 4)); break;
                case 10: throw new RuntimeException("thrown from $where");
                case 11: $this->target = null; break;
                case 12: if ($client || $cluster) $t->mget(['cb', 'cb2']); break;
                case 13: if ($client) $t->close(); if ($client) $t->connect('127.0.0.1', fuzzPort(), 1.0, null, 0, 0.5); break;
            }
        } finally {
            $this->depth--;
        }
    }
}

/*
 * pipeline() inside MULTI ends the script with E_ERROR, as the redis extension does: a call the
 * batch does not make, since nothing after it would run.
 */
function endsByDesign(mixed $obj, string $method, array $args): bool
{
    if (!$obj instanceof Kelvo\Kelvo) {
        return false;
    }
    $method = strtolower($method);
    $mode = $args[0] ?? Kelvo\Kelvo::MULTI;
    $pipeline = $method === 'pipeline' || ($method === 'multi' && is_scalar($mode) && (int) $mode === Kelvo\Kelvo::PIPELINE);
    try {
        return $pipeline && ($obj->getMode(true) & Kelvo\Kelvo::MULTI);
    } catch (Throwable) {
        return true;
    }
}

/* Batches of odd seeds run on the engine's allocator, those of even seeds on malloc, where the
 * sanitizers see every block; the engine's own work on huge values is too slow there, so those
 * batches take them a tenth as large. */
function fullSize(): bool { return getenv('USE_ZEND_ALLOC') !== '0'; }

function nested(int $depth): array
{
    $a = ['leaf'];
    for ($i = 0; $i < $depth; $i++) {
        $a = [$a, "k$i" => $i];
    }
    return $a;
}

/* Objects whose conversion or end runs PHP code that reaches back into the client. */
final class Stringy
{
    public function __construct(private string $s = 'strk') {}
    public function __toString(): string { $GLOBALS['F']->strike('__toString'); return $this->s; }
}
final class Dying
{
    public function __destruct() { $GLOBALS['F']->strike('__destruct'); }
}
final class Sleepy
{
    public $a = 1;
    public function __sleep() { $GLOBALS['F']->strike('__sleep'); return ['a']; }
    public function __wakeup() { $GLOBALS['F']->strike('__wakeup'); }
}
final class Serial
{
    public $a = [1, 2];
    public function __serialize(): array { $GLOBALS['F']->strike('__serialize'); return ['a' => $this->a]; }
    public function __unserialize(array $d): void { $GLOBALS['F']->strike('__unserialize'); }
}
final class ThrowingString
{
    public function __toString(): string { throw new LogicException('no string'); }
}

/* One value from the hostile pool. */
function hostile(Fuzz $f): mixed
{
    switch ($f->n(0, 52)) {
        case 0: return null;
        case 1: return true;
        case 2: return false;
        case 3: return 0;
        case 4: return -1;
        case 5: return PHP_INT_MAX;
        case 6: return PHP_INT_MIN;
        case 7: return INF;
        case 8: return -INF;
        case 9: return NAN;
        case 10: return -0.0;
        case 11: return 1e308;
        case 12: return '';
        case 13: return "\0";
        case 14: return "a\0b";
        case 15: return $f->big('mb');
        case 16: return $f->big('binary');
        case 17: return "\r\n*3\r\n\$3\r\nSET\r\n\$1\r\nx\r\n\$1\r\ny\r\n";
        case 18: return '-1';
        case 19: return '1e999';
        case 20: return '9223372036854775808';
        case 21: return '*';
        case 22: return '{';
        case 23: return "\xff\xfe\x80";
        case 24: return [];
        case 25: return [null, false, 1.5, 'x'];
        case 26: return $f->big('array100k');
        case 27: return $f->big('assoc100k');
        case 28: return $f->big('nested');
        case 29: $a = ['x' => 1]; $a['self'] = &$a; return $a;
        case 30: $v = 'ref'; return [&$v, &$v];
        case 31: return new Stringy();
        case 32: return new Dying();
        case 33: return [new Stringy('a'), new Dying(), new Stringy('b')];
        case 34: return new Sleepy();
        case 35: return new Serial();
        case 36: return new ThrowingString();
        case 37: return new stdClass();
        case 38: return fn() => 1;
        case 39: return function () use ($f) { $f->strike('closure'); return $f->chance(0.5); };
        case 40: return fopen('php://memory', 'r+');
        case 41: $h = fopen('php://memory', 'r'); fclose($h); return $h;
        case 42: return new ArrayObject([1, 2]);
        case 43: return (function () { yield 1; yield 2; })();
        case 44: return $f->target;
        // Not a case of Kelvo\KeyType: igbinary (3.2.13) unserializes a case of any internal enum
        // into the class's persistent constants, and the engine ends the process at shutdown.
        case 45: return new ArrayIterator([1]);
        case 46: return ['k' => new Stringy(), 'k2' => [new Dying()]];
        case 47: return [PHP_INT_MAX => 'a', -1 => 'b', '' => 'c', "\0" => 'd'];
        case 48: return 1.5;
        case 49: return '0';
        case 50: return str_repeat('k', 600);
        case 51: return ['a', 'b', 'a', ''];
        case 52: return new WeakMap();
    }
    return null;
}

/* A value that a method of this type would take, so calls get past argument checks and into the module. */
function plausible(Fuzz $f, ReflectionParameter $p, string $method): mixed
{
    $name = strtolower($p->getName());
    if (in_array($name, ['host', 'seeds'], true)) {
        return $name === 'seeds' ? seeds($f) : ($f->chance(0.2) ? connectionArray($f) : $f->pick(safeHosts()));
    }
    if ($name === 'port') {
        return $f->pick(safePorts());
    }
    if ($name === 'key_or_address' || $name === 'node') {
        return node($f);
    }
    if ($name === 'option') {
        return $f->pick(options($f));
    }
    if (str_contains($name, 'timeout')) {
        return $f->pick([0, 0.1, 0.5, -1, 1e-9, 1]);
    }
    if (str_contains($name, 'callback') || str_contains($name, 'callable')) {
        return callback($f);
    }
    if ($name === 'value' && $method === 'setoption') {
        return $f->pick([0, 1, 2, 3, 4, -1, true, false, null, 'x', '', fuzzPrefix(), [], ['*'], 1.5, 'k*', $f->big('mb')]);
    }
    $type = (string) $p->getType();
    if (str_contains($type, 'array') && $f->chance(0.6)) {
        return $f->chance(0.5) ? ['k1', 'k2', '{t}k3'] : ['f1' => 'v1', 'f2' => 2, 'f3' => 1.5];
    }
    if (str_contains($type, 'int') && $f->chance(0.6)) {
        return $f->pick([0, 1, 2, 3, 10, -1, 100]);
    }
    if (str_contains($type, 'float') && $f->chance(0.6)) {
        return $f->pick([0.0, 1.5, -2.5, 0.1]);
    }
    if (str_contains($type, 'bool') && $f->chance(0.6)) {
        return $f->chance(0.5);
    }
    if (str_contains($type, 'callable')) {
        return callback($f);
    }
    return $f->pick(['k1', 'k2', '{t}k3', 'f1', 'v1', '0', '1', 'member', 'LIMIT', 'WITHSCORES', 'GET', 'COUNT', 'MATCH', '*', 'ns']);
}

/* A listener that rebuilds what was invalidated, as users write them: it writes every time. */
function rebuilder(Fuzz $f): Closure
{
    return function (...$a) use ($f) {
        $t = $f->target;
        if ($t instanceof Kelvo\Kelvo || $t instanceof Kelvo\Cluster) {
            $t->set('cb', 'rebuilt');
            $t->get('cb');
        }
        return true;
    };
}

function callback(Fuzz $f): mixed
{
    return $f->pick([
        rebuilder($f),
        fn(...$a) => false,
        fn(...$a) => true,
        function (...$a) use ($f) { $f->strike('callback'); return $f->chance(0.5); },
        'strlen',
        [new ArrayObject(), 'count'],
        null,
    ]);
}

function seeds(Fuzz $f): mixed
{
    $nodes = clusterSeeds();
    return $f->pick([
        $nodes,
        array_slice($nodes, 0, 1),
        [$f->pick($nodes) ?? '127.0.0.1:1', '127.0.0.1:1'],
        ['127.0.0.1:1'],
        [],
        [''],
        ['127.0.0.1'],
        ['[::1]:1'],
        [null, 7, [], new Stringy($nodes[0] ?? '127.0.0.1:1')],
        ['127.0.0.1:' . PHP_INT_MAX],
        ['127.0.0.1:-5'],
        array_fill(0, 1000, $nodes[0] ?? '127.0.0.1:1'),
    ]);
}

/* A cluster node in every shape the methods take: a key, [host, port], named fields, nonsense. */
function node(Fuzz $f): mixed
{
    $nodes = clusterSeeds();
    $one = $nodes ? $f->pick($nodes) : '127.0.0.1:1';
    [$h, $p] = [substr($one, 0, strrpos($one, ':')), (int) substr($one, strrpos($one, ':') + 1)];
    return $f->pick([
        'k1', '{t}k3', '', [$h, $p], ['host' => $h, 'port' => $p], [$h, (string) $p], [$h], [$h, $p, 'extra'],
        ['127.0.0.1', 1], [$p, $h], "$h:$p", [null, null], [[], []], [$h, PHP_INT_MAX], [$h, -1],
        ['host' => new Stringy($h), 'port' => $p], [new Stringy($h), $p],
    ]);
}

function connectionArray(Fuzz $f): array
{
    $a = array_filter([
        'host' => $f->pick(safeHosts()),
        'port' => $f->pick(safePorts()),
        'connectTimeout' => $f->pick([0.5, -1, INF, NAN, 'x']),
        'readTimeout' => $f->pick([0.5, 0, INF, NAN]),
        'retryInterval' => $f->pick([0, -1, PHP_INT_MAX]),
        'persistent' => $f->pick([true, false, 'id', null]),
        'auth' => $f->pick([null, 'pw', ['u', 'p'], ['user' => 'u', 'pass' => 'p'], [new Stringy()], []]),
        'database' => $f->pick([0, 1, -1, PHP_INT_MAX]),
        'ssl' => $f->pick([null, [], ['verify_peer' => false]]),
    ], fn() => $f->chance(0.7));
    // As in arguments(): a TLS handshake with a plain port waits as long as it is allowed to.
    if (str_starts_with((string) ($a['host'] ?? ''), 'tls://')) {
        $a['connectTimeout'] = $a['readTimeout'] = 0.1;
    }
    return $a;
}

/* Every option id the classes declare (their OPT_ constants) and some that no class declares. */
function options(Fuzz $f): array
{
    static $ids = null;
    if ($ids === null) {
        $ids = [-1, 1000, PHP_INT_MAX];
        foreach ((new ReflectionExtension('kelvo'))->getClasses() as $c) {
            foreach ($c->getConstants() as $k => $v) {
                if (str_starts_with($k, 'OPT_') && is_int($v)) {
                    $ids[] = $v;
                }
            }
        }
        $ids = array_values(array_unique($ids));
    }
    return $ids;
}

/* An argument list for the method: usually as many as it takes, sometimes too few or too many. */
function arguments(Fuzz $f, ReflectionMethod $m): array
{
    $params = $m->getParameters();
    $max = count($params);
    $variadic = $max > 0 && $params[$max - 1]->isVariadic();
    $required = $m->getNumberOfRequiredParameters();
    $count = match (true) {
        $f->chance(0.05) => $f->n(0, max(0, $required - 1)),
        $f->chance(0.05) => $max + $f->n(1, 3),
        $variadic => $max - 1 + $f->n(0, 4),
        default => $f->n($required, $max),
    };
    // A host without its port would reach the default port, which this run does not own.
    foreach ($params as $i => $p) {
        if ($p->getName() === 'port' && $count > $i - 1 && $count <= $i) {
            $count = $i + 1;
        }
    }
    $args = [];
    $plain = $f->chance(0.5);
    for ($i = 0; $i < $count; $i++) {
        $p = $params[min($i, $max - 1)] ?? null;
        $addressing = $p && in_array(strtolower($p->getName()), ['host', 'seeds', 'port'], true);
        if ($p && ($addressing || ($plain ? $f->chance(0.85) : $f->chance(0.3)))) {
            $args[] = plausible($f, $p, strtolower($m->getName()));
        } else {
            $args[] = hostile($f);
        }
    }
    // A server keeps a client's patterns in a list: PSUBSCRIBE and PUNSUBSCRIBE of n names cost it
    // n * n steps, and 100,000 of them stop it for over a minute (a node of the shared cluster
    // stopped for 500 ms is failed over under every other test). The subscribe family gets at most
    // 1,000 names a call.
    if (str_contains(strtolower($m->getName()), 'subscribe')) {
        foreach ($args as $i => $a) {
            if (is_array($a) && count($a) > 1000) {
                $args[$i] = array_slice($a, 0, 1000);
            }
        }
    }
    // A TLS handshake with the fuzz server's plain port never ends: it waits as long as the
    // timeouts given allow, so they stay short there.
    if (is_string($args[0] ?? null) && str_starts_with($args[0], 'tls://')) {
        foreach ($params as $i => $p) {
            if (isset($args[$i]) && str_contains(strtolower($p->getName()), 'timeout')) {
                $args[$i] = 0.1;
            }
        }
    }
    return $args;
}

/* A short text for a value, for the call line. */
function describe(mixed $v, int $depth = 0): string
{
    if (is_string($v)) {
        return strlen($v) > 40 ? 'str(' . strlen($v) . ')' : '"' . addcslashes($v, "\0..\37\177..\377\\\"\$") . '"';
    }
    if (is_array($v)) {
        if (count($v) > 12 || $depth > 1) {
            return 'array(' . count($v) . ')';
        }
        $parts = [];
        foreach ($v as $k => $x) {
            $parts[] = describe($k, 2) . '=>' . describe($x, $depth + 1);
        }
        return '[' . implode(',', $parts) . ']';
    }
    if (is_object($v)) {
        return $v instanceof Closure ? 'Closure' : get_class($v);
    }
    if (is_resource($v) || gettype($v) === 'resource (closed)') {
        return gettype($v);
    }
    if (is_float($v)) {
        return is_nan($v) ? 'NAN' : (is_infinite($v) ? ($v > 0 ? 'INF' : '-INF') : var_export($v, true));
    }
    return var_export($v, true);
}

/*
 * Keeps a client runnable: a read timeout, few retries, short back-off, and on the cluster the
 * fuzz prefix. Without a read timeout (none given, or none left after close()) a TLS handshake
 * with a plain server or a blocking command waits as long as the server does, which is what the
 * caller asked for, not a hang of the module.
 */
function tame(mixed $t): void
{
    if (!($t instanceof Kelvo\Kelvo || $t instanceof Kelvo\Cluster)) {
        return;
    }
    try {
        $rt = $t->getOption(Kelvo\Kelvo::OPT_READ_TIMEOUT);
        if (!is_float($rt) || $rt <= 0 || $rt > 1.0) {
            $t->setOption(Kelvo\Kelvo::OPT_READ_TIMEOUT, 0.5);
        }
        if ($t->getOption(Kelvo\Kelvo::OPT_MAX_RETRIES) > 2) {
            $t->setOption(Kelvo\Kelvo::OPT_MAX_RETRIES, 1);
        }
        foreach ([Kelvo\Kelvo::OPT_BACKOFF_BASE, Kelvo\Kelvo::OPT_BACKOFF_CAP] as $o) {
            if ($t->getOption($o) > 50) {
                $t->setOption($o, 10);
            }
        }
        // A subscribe loop that restores its link never ends without a message: it would be a hang of the harness's making.
        $t->setOption(Kelvo\Kelvo::OPT_RESTORE_PUBSUB, false);
        if ($t instanceof Kelvo\Cluster) {
            $prefix = $t->getOption(Kelvo\Kelvo::OPT_PREFIX);
            if (!is_string($prefix) || !str_starts_with($prefix, fuzzPrefix())) {
                $t->setOption(Kelvo\Kelvo::OPT_PREFIX, fuzzPrefix());
            }
        }
    } catch (Throwable) {
    }
}

function client(Fuzz $f, string $state): Kelvo\Kelvo
{
    $args = match ($state) {
        'odd-construct' => [$f->pick(safeHosts()), $f->pick(safePorts()), 0.1, 0.1, $f->pick([[], ['persistent' => true], ['stream' => ['verify_peer' => false]]])],
        'options-array' => [connectionArray($f)],
        default => [],
    };
    if ($args) {
        echo 'S new Kelvo\Kelvo(', implode(', ', array_map('describe', $args)), ")\n";
    }
    $k = new Kelvo\Kelvo(...$args);
    $f->target = $k;
    tame($k);
    if ($state === 'never') {
        return $k;
    }
    if ($state === 'pconnect') {
        $k->pconnect('127.0.0.1', fuzzPort(), 1.0, $f->pick([null, 'p1', 'p2']), 0, 0.5);
    } elseif (!in_array($state, ['odd-construct', 'options-array'], true)) {
        $k->connect('127.0.0.1', fuzzPort(), 1.0, null, 0, 0.5);
    }
    tame($k);
    packing($f, $k);
    switch ($state) {
        case 'closed': $k->close(); break;
        case 'multi': $k->multi($f->pick([Kelvo\Kelvo::MULTI, Kelvo\Kelvo::PIPELINE, 7])); break;
        case 'pipeline': $k->pipeline(); break;
        case 'options': oddOptions($f, $k); break;
        case 'listening':
            $k->onInvalidated(rebuilder($f));
            $k->onFlushed(rebuilder($f));
            $k->set('cb', 'v');
            $k->get('cb');
            break;
        case 'cache-toggled':
            $k->get('k1');
            $k->setOption(Kelvo\Kelvo::OPT_USE_CACHE, false);
            $k->get('k1');
            $k->setOption(Kelvo\Kelvo::OPT_USE_CACHE, true);
            break;
    }
    return $k;
}

/* Values go through a serializer and a compressor in many batches: objects' __serialize and
 * __sleep run then, and replies are unpacked. */
function packing(Fuzz $f, mixed $t): void
{
    if ($f->chance(0.5)) {
        $t->setOption(Kelvo\Kelvo::OPT_SERIALIZER, $f->pick([Kelvo\Kelvo::SERIALIZER_PHP, Kelvo\Kelvo::SERIALIZER_IGBINARY,
            Kelvo\Kelvo::SERIALIZER_MSGPACK, Kelvo\Kelvo::SERIALIZER_JSON]));
    }
    if ($f->chance(0.3)) {
        $t->setOption(Kelvo\Kelvo::OPT_COMPRESSION, $f->pick([Kelvo\Kelvo::COMPRESSION_LZF, Kelvo\Kelvo::COMPRESSION_ZSTD, Kelvo\Kelvo::COMPRESSION_LZ4]));
    }
}

function oddOptions(Fuzz $f, mixed $t): void
{
    for ($i = $f->n(1, 6); $i > 0; $i--) {
        try {
            $t->setOption($f->pick(options($f)), $f->chance(0.5) ? hostile($f) : $f->pick([0, 1, 2, 3, 4, true, false, null, 'kelvofuzz:o:', ['k*']]));
        } catch (Throwable) {
        }
    }
    tame($t);
}

function cluster(Fuzz $f, string $state): ?Kelvo\Cluster
{
    $seeds = clusterSeeds();
    $c = new Kelvo\Cluster(null, $f->chance(0.8) ? $seeds : seeds($f), 1.0, 0.5, $state === 'pooled');
    $c->setOption(Kelvo\Kelvo::OPT_PREFIX, fuzzPrefix());
    $f->target = $c;
    tame($c);
    packing($f, $c);
    if ($f->chance(0.3)) {
        oddOptions($f, $c);
    }
    if ($f->chance(0.2)) {
        $c->multi();
    }
    return $c;
}

/* The object whose methods a batch calls; null for a class that has only static methods here. */
function subject(Fuzz $f, ReflectionClass $c): array
{
    switch ($c->getName()) {
        case 'Kelvo\Kelvo':
            $state = $f->pick(['connected', 'connected', 'never', 'closed', 'multi', 'pipeline', 'options', 'cache-toggled', 'listening', 'pconnect', 'odd-construct', 'options-array']);
            // Named before the set-up, which may be what fails or hangs.
            echo "S $state\n";
            return [client($f, $state), ''];
        case 'Kelvo\Cluster':
            if (!clusterSeeds()) {
                throw new RuntimeException('KELVO_TEST_CLUSTER_SEEDS is not set');
            }
            $state = $f->pick(['pooled', 'unpooled']);
            return [cluster($f, $state), $state];
        case 'Kelvo\Sentinel':
            $s = new Kelvo\Sentinel($f->chance(0.8) ? '127.0.0.1' : $f->pick(safeHosts()), $f->chance(0.8) ? sentinelPort() : $f->pick(safePorts()), 1.0, null, 0, 0.5);
            return [$s, 'sentinel'];
        case 'Kelvo\AdaptiveCache':
            $k = client($f, $f->pick(['connected', 'never']));
            if ($f->chance(0.5)) {
                $k->setOption(Kelvo\Kelvo::OPT_ADAPTIVE_CACHE, ['enabled' => true]);
                $k->get('k1');
            }
            return [$k->adaptiveCache, 'adaptive'];
        case 'Kelvo\Table\FullscanGenerator':
            Kelvo\Table::set('k1', 'v', null, $f->pick([null, 'ns']));
            return [Kelvo\Table::fullscan($f->pick([null, '*', 'k*']), $f->n(0, 3)), 'table-scan'];
        case 'Kelvo\Cluster\FullscanGenerator':
            $c = cluster($f, $f->pick(['pooled', 'unpooled']));
            return [$c->fullscan($f->pick([null, fuzzPrefix() . '*']), $f->n(0, 10)), 'cluster-scan'];
        case 'Kelvo\Exception':
            return [new Kelvo\Exception('m', 3), 'exception'];
    }
    if ($c->isInstantiable() && !$c->isAbstract()) {
        try {
            return [$c->newInstance(), 'new'];
        } catch (Throwable) {
        }
    }
    return [null, 'static'];
}


function methodsOf(ReflectionClass $c): array
{
    $out = [];
    foreach ($c->getMethods(ReflectionMethod::IS_PUBLIC) as $m) {
        if ($m->isConstructor() || isset(DENIED[$c->getName()][$m->getName()])) {
            continue;
        }
        $out[] = $m;
    }
    return $out;
}

/* Values for Kelvo\Table calls near the arena's size, beside the usual ones. */
function tableArgs(Fuzz $f, ReflectionMethod $m, array $args): array
{
    if ($m->getName() === 'set' && count($args) >= 2 && $f->chance(0.3)) {
        $args[1] = $f->big($f->pick(['arena', 'arenahalf', 'arenaover', 'mb']));
    }
    if ($f->chance(0.5) && isset($args[0]) && is_string($args[0]) && strlen($args[0]) > 1000) {
        $args[0] = 'k1';
    }
    return $args;
}

/* Results that are wrong whatever the arguments: the batch ends with a line "F <why>". */
function oracle(mixed $obj, string $method, array $args, mixed $result): void
{
    $method = strtolower($method);
    // A port outside 0-65535 names no port: a connection "made" to it went to another one. -1 is
    // the port not given (the default, or the one a URL host names).
    if ($obj instanceof Kelvo\Kelvo && in_array($method, ['connect', 'pconnect'], true) && $result === true
        && is_int($args[1] ?? null) && ($args[1] < -1 || $args[1] > 65535)) {
        fwrite(STDOUT, "F $method() to port {$args[1]} returned true\n");
        exit(1);
    }
}

function call(Fuzz $f, ReflectionClass $c, ?object $obj, ReflectionMethod $m, array $args): void
{
    $name = $m->getName();
    if ($m->isStatic()) {
        $result = $c->getName()::$name(...$args);
    } elseif ($obj !== null) {
        $result = $obj->$name(...$args);
    } else {
        return;
    }
    if ($f->verbose) {
        printf("  = %s  [%.3f s]\n", describe($result), microtime(true) - $GLOBALS['t0']);
    }
    oracle($obj, $name, $args, $result);
    // A generator a method returned is walked a little: its work runs there.
    if ($result instanceof Generator) {
        for ($i = 0; $i < 3 && $result->valid(); $i++) {
            $result->next();
        }
    }
}

/* --- the batch ----------------------------------------------------------------------------- */

$seed = (int) ($argv[1] ?? 0);
$calls = (int) ($argv[2] ?? 200);
$F = new Fuzz($seed);
$f = $F;
ini_set('memory_limit', '2G');
error_reporting(E_ALL);
set_error_handler(function (int $no, string $msg) use ($f) {
    if ($f->verbose) {
        echo "  warning: ", substr($msg, 0, 200), "\n";
    }
    // A warning the module raises mid-command runs this PHP code too.
    if ($f->chance(0.05)) {
        $f->strike('error handler');
    }
    return true;
});

$classes = [];
foreach ((new ReflectionExtension('kelvo'))->getClasses() as $c) {
    if (methodsOf($c)) {
        $classes[] = $c;
    }
}
// The client, with most methods and states, gets most batches; every class gets some.
$weights = ['Kelvo\Kelvo' => 8, 'Kelvo\Cluster' => 4, 'Kelvo\Table' => 2];
$pool = [];
foreach ($classes as $c) {
    for ($i = $weights[$c->getName()] ?? 1; $i > 0; $i--) {
        $pool[] = $c;
    }
}
$class = $f->pick($pool);
$methods = methodsOf($class);
$out = fopen('php://stdout', 'w');
fwrite($out, "B $seed " . $class->getName() . "\n");
try {
    [$obj, $state] = subject($f, $class);
} catch (Throwable $e) {
    // A client whose odd set-up failed is fuzzed never connected; other classes keep their static methods.
    $obj = $class->getName() === 'Kelvo\Kelvo' ? client($f, 'never') : null;
    $state = 'set-up failed (' . get_class($e) . ': ' . substr($e->getMessage(), 0, 80) . ')';
}
if ($state !== '') {
    fwrite($out, "S $state\n");
}
// The run's end: a batch of slow calls stops there rather than holding the run up.
$until = (float) (getenv('KELVO_PHPFUZZ_UNTIL') ?: INF);
for ($i = 0; $i < $calls && microtime(true) < $until; $i++) {
    // Destructors of arguments and of exceptions' traces run PHP code at any point here, and may throw.
    try {
        $m = $f->pick($methods);
        $args = arguments($f, $m);
        if ($class->getName() === 'Kelvo\Table') {
            $args = tableArgs($f, $m, $args);
        }
        if (endsByDesign($obj, $m->getName(), $args) || (!$m->isStatic() && $obj === null)) {
            continue;
        }
        fwrite($out, "C $i " . $class->getName() . '::' . $m->getName() . '(' . implode(', ', array_map('describe', $args)) . ")\n");
        $GLOBALS['t0'] = microtime(true);
        call($f, $class, $obj, $m, $args);
        unset($args);
    } catch (Throwable $e) {
        if ($f->verbose) {
            echo '  ! ', get_class($e), ': ', substr($e->getMessage(), 0, 200), "\n";
        }
    }
    try {
        unset($args, $e);
        // After any call: options, connect(), close() and hostile callbacks all reach the timeouts.
        tame($obj);
    } catch (Throwable) {
    }
    // A strike may have dropped the object; the batch goes on with the one it began with.
    $f->target = $obj instanceof Kelvo\AdaptiveCache || $obj instanceof Generator ? $f->target : $obj;
}
// What is left ends quietly: a strike at shutdown would be an uncaught exception of the harness's own.
$f->target = null;
fwrite($out, "END\n");
