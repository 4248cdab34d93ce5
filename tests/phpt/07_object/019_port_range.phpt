--TEST--
A port outside 0 - 65535 is refused with the constructor's ValueError by every way of naming a server (it never reaches another port modulo 65536 or 2^32); connect keeps -1 as the default port, and a socket path keeps ignoring an in-range port
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
use Kelvo\Kelvo;
$host = kelvo_test_env('KELVO_TEST_HOST');
$plain = (int) kelvo_test_env('KELVO_TEST_PORT');
$sentinel = (int) kelvo_test_env('KELVO_TEST_SENTINEL_PORT');
$unix = kelvo_test_env('KELVO_TEST_UNIX');
$seed = explode(' ', kelvo_test_env('KELVO_TEST_CLUSTER_SEEDS'))[0];
$seedPort = (int) substr($seed, strrpos($seed, ':') + 1);

$outcome = function (callable $call): string {
    try {
        return $call();
    } catch (ValueError $e) {
        return 'ValueError: ' . $e->getMessage();
    } catch (\Kelvo\Exception $e) {
        return 'Kelvo\Exception: ' . trim(strtok($e->getMessage(), '('));
    }
};
$reached = fn(Kelvo $k): string => 'port ' . $k->getPort() . ', ' . ($k->ping() === true ? 'answered' : 'no answer');

/* Each way takes the port of its server: the plain server's, or the sentinel's. */
$ways = [
    'new Kelvo' => fn(int $p) => $reached(new Kelvo($host, $p)),
    'new Kelvo([...])' => fn(int $p) => $reached(new Kelvo(['host' => $host, 'port' => $p])),
    'connect' => function (int $p) use ($host, $reached) {
        $k = new Kelvo();
        return $k->connect($host, $p, 1.0) ? $reached($k) : 'false';
    },
    'pconnect' => function (int $p) use ($host, $reached) {
        $k = new Kelvo();
        return $k->pconnect($host, $p, 1.0) ? $reached($k) : 'false';
    },
    'new Sentinel' => fn(int $p) => (new \Kelvo\Sentinel($host, $p))->ping() ? 'answered' : 'no answer',
    'new Sentinel([...])' => fn(int $p) => (new \Kelvo\Sentinel(['host' => $host, 'port' => $p]))->ping() ? 'answered'
                                                                                                          : 'no answer',
];
$ports = [
    'P' => fn(int $p) => $p,
    'P + 65536' => fn(int $p) => $p + 65536,
    'P - 65536' => fn(int $p) => $p - 65536,
    'P + 2^32' => fn(int $p) => $p + 2 ** 32,
    '65536' => fn(int $p) => 65536,
    '-2' => fn(int $p) => -2,
    'PHP_INT_MAX' => fn(int $p) => PHP_INT_MAX,
    'PHP_INT_MIN' => fn(int $p) => PHP_INT_MIN,
];
foreach ($ways as $way => $call) {
    $server = str_contains($way, 'Sentinel') ? $sentinel : $plain;
    foreach ($ports as $name => $port) {
        $port = $port($server);
        $text = $outcome(fn() => $call($port));
        printf("%-20s %-12s %s\n", $way, $name, str_replace((string) $server, 'P', $text));
    }
}

echo "port 0 is in range; nothing listens there: ";
echo $outcome(fn() => (new Kelvo())->connect('127.0.0.1', 0, 1.0) ? 'connected' : 'false'), "\n";

echo "a socket path ignores an in-range port, and -1:\n";
foreach ([-1, 0, 6379, 65535, 65536] as $port) {
    echo "  connect $port: ", $outcome(function () use ($unix, $port, $reached) {
        $k = new Kelvo();
        $k->connect($unix, $port);
        return $reached($k);
    }), "\n";
}

echo "a cluster seed with such a port is skipped with a warning; the other seeds still serve:\n";
$bad = "127.0.0.1:" . ($seedPort + 65536);
set_error_handler(function (int $level, string $message) use ($bad) {
    echo "  warning: ", str_replace($bad, 'BAD', $message), "\n";
    return true;
});
foreach ([[$bad], [$bad, $seed]] as $seeds) {
    $text = $outcome(fn() => (new \Kelvo\Cluster(null, $seeds))->ping('k') ? 'answered' : 'no answer');
    echo "  ", count($seeds), " seeds: $text\n";
}
?>
--EXPECT--
new Kelvo            P            port P, answered
new Kelvo            P + 65536    ValueError: Port must be an integer between 0 - 65536
new Kelvo            P - 65536    ValueError: Port must be an integer between 0 - 65536
new Kelvo            P + 2^32     ValueError: Port must be an integer between 0 - 65536
new Kelvo            65536        ValueError: Port must be an integer between 0 - 65536
new Kelvo            -2           ValueError: Port must be an integer between 0 - 65536
new Kelvo            PHP_INT_MAX  ValueError: Port must be an integer between 0 - 65536
new Kelvo            PHP_INT_MIN  ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     P            port P, answered
new Kelvo([...])     P + 65536    ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     P - 65536    ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     P + 2^32     ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     65536        ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     -2           ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     PHP_INT_MAX  ValueError: Port must be an integer between 0 - 65536
new Kelvo([...])     PHP_INT_MIN  ValueError: Port must be an integer between 0 - 65536
connect              P            port P, answered
connect              P + 65536    ValueError: Port must be an integer between 0 - 65536
connect              P - 65536    ValueError: Port must be an integer between 0 - 65536
connect              P + 2^32     ValueError: Port must be an integer between 0 - 65536
connect              65536        ValueError: Port must be an integer between 0 - 65536
connect              -2           ValueError: Port must be an integer between 0 - 65536
connect              PHP_INT_MAX  ValueError: Port must be an integer between 0 - 65536
connect              PHP_INT_MIN  ValueError: Port must be an integer between 0 - 65536
pconnect             P            port P, answered
pconnect             P + 65536    ValueError: Port must be an integer between 0 - 65536
pconnect             P - 65536    ValueError: Port must be an integer between 0 - 65536
pconnect             P + 2^32     ValueError: Port must be an integer between 0 - 65536
pconnect             65536        ValueError: Port must be an integer between 0 - 65536
pconnect             -2           ValueError: Port must be an integer between 0 - 65536
pconnect             PHP_INT_MAX  ValueError: Port must be an integer between 0 - 65536
pconnect             PHP_INT_MIN  ValueError: Port must be an integer between 0 - 65536
new Sentinel         P            answered
new Sentinel         P + 65536    ValueError: Port must be an integer between 0 - 65536
new Sentinel         P - 65536    ValueError: Port must be an integer between 0 - 65536
new Sentinel         P + 2^32     ValueError: Port must be an integer between 0 - 65536
new Sentinel         65536        ValueError: Port must be an integer between 0 - 65536
new Sentinel         -2           ValueError: Port must be an integer between 0 - 65536
new Sentinel         PHP_INT_MAX  ValueError: Port must be an integer between 0 - 65536
new Sentinel         PHP_INT_MIN  ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  P            answered
new Sentinel([...])  P + 65536    ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  P - 65536    ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  P + 2^32     ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  65536        ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  -2           ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  PHP_INT_MAX  ValueError: Port must be an integer between 0 - 65536
new Sentinel([...])  PHP_INT_MIN  ValueError: Port must be an integer between 0 - 65536
port 0 is in range; nothing listens there: Kelvo\Exception: Connection refused
a socket path ignores an in-range port, and -1:
  connect -1: port 0, answered
  connect 0: port 0, answered
  connect 6379: port 0, answered
  connect 65535: port 0, answered
  connect 65536: ValueError: Port must be an integer between 0 - 65536
a cluster seed with such a port is skipped with a warning; the other seeds still serve:
  warning: Kelvo\Cluster::__construct(): Malformed seed host 'BAD' (malformed seed)
  1 seeds: Kelvo\Exception: Failed to initialize cluster with provided configuration
  warning: Kelvo\Cluster::__construct(): Malformed seed host 'BAD' (malformed seed)
  2 seeds: answered
