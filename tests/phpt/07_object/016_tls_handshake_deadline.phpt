--TEST--
TLS: the connect timeout bounds the handshake too, on every way a link is opened (connect, first command, reconnect, cluster seed, sentinel, session shard), against a plain server and a listener that never answers; a TLS server still connects
--EXTENSIONS--
kelvo
pcntl
--FILE--
<?php
use Kelvo\Kelvo;
require __DIR__ . '/../inc/servers.inc';

/*
 * A loopback listener in a child process. With an upstream it relays each connection to it until
 * told to fall silent; from then on, and from the start without an upstream, it accepts every
 * connection and never sends a byte.
 */
final class Listener
{
    public int $port;
    private int $pid;
    private int $owner;
    private $control;

    public function __construct(?int $upstream)
    {
        $server = stream_socket_server('tcp://127.0.0.1:0');
        $this->port = (int) substr(strrchr(stream_socket_get_name($server, false), ':'), 1);
        $this->owner = getmypid();
        [$mine, $theirs] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
        $this->pid = pcntl_fork();
        if ($this->pid === 0) {
            fclose($mine);
            self::serve($server, $theirs, $upstream);
            exit(0);
        }
        fclose($theirs);
        fclose($server);
        $this->control = $mine;
    }

    private static function serve($server, $control, ?int $upstream): void
    {
        $peers = []; // stream id => the stream it relays to
        $streams = [];
        $held = [];
        for (;;) {
            $read = array_merge([$server, $control], array_values($streams));
            $none = null;
            if (@stream_select($read, $none, $none, null) === false) {
                continue;
            }
            foreach ($read as $s) {
                if ($s === $control) {
                    // Another listener's child may hold a copy of this pipe: the end is said, not seen.
                    if (fgets($control) !== "silent\n") {
                        return;
                    }
                    array_map('fclose', $streams);
                    [$peers, $streams, $upstream] = [[], [], null];
                    fwrite($control, "silent\n");
                } elseif ($s === $server) {
                    $client = stream_socket_accept($server);
                    if ($upstream === null) {
                        $held[] = $client;
                        continue;
                    }
                    $up = stream_socket_client("tcp://127.0.0.1:$upstream");
                    foreach ([[$client, $up], [$up, $client]] as [$from, $to]) {
                        $streams[(int) $from] = $from;
                        $peers[(int) $from] = $to;
                    }
                } elseif (isset($streams[(int) $s])) {
                    $bytes = fread($s, 65536);
                    $to = $peers[(int) $s];
                    if ($bytes === '' || $bytes === false) {
                        foreach ([$s, $to] as $end) {
                            unset($streams[(int) $end], $peers[(int) $end]);
                            fclose($end);
                        }
                    } else {
                        fwrite($to, $bytes);
                    }
                }
            }
        }
    }

    /** Drops the relayed connections; every later one is held silent. */
    public function fallSilent(): void
    {
        fwrite($this->control, "silent\n");
        fgets($this->control);
    }

    public function __destruct()
    {
        if (getmypid() !== $this->owner) {
            return; // another listener's child: the listener is its parent's
        }
        fwrite($this->control, "end\n");
        fclose($this->control);
        pcntl_waitpid($this->pid, $status);
    }
}

$timeout = 1.0;
$plain = (int) kelvo_test_env('KELVO_TEST_PORT');
$tlsPort = (int) kelvo_test_env('KELVO_TEST_TLS_PORT');
$tls = ['stream' => ['cafile' => kelvo_test_env('KELVO_TEST_TLS_CA')], 'use-cache' => false, 'max-retries' => 0];
$silent = new Listener(null);
$relay = new Listener($tlsPort);

// [what, how it connects] for a peer that never completes the handshake
$stalled = [
    'connect to a plain server' => fn() => (new Kelvo())->connect('tls://127.0.0.1', $plain, $timeout),
    'connect to a silent listener' => fn() => (new Kelvo())->connect('tls://127.0.0.1', $silent->port, $timeout),
    'first command' => fn() => (new Kelvo('tls://127.0.0.1', $silent->port, $timeout))->ping(),
    'reconnect' => function () use ($relay, $timeout, $tls) {
        $k = new Kelvo('tls://127.0.0.1', $relay->port, $timeout, 0, $tls);
        $k->ping() or die("no first connection\n");
        $relay->fallSilent();
        $k->ping();
    },
    'cluster seed' => fn() => new \Kelvo\Cluster(null, ["tls://127.0.0.1:{$silent->port}"], $timeout),
    'sentinel' => fn() => (new \Kelvo\Sentinel(['host' => 'tls://127.0.0.1', 'port' => $silent->port,
                                              'connectTimeout' => $timeout]))->ping(),
    'session shard' => function () use ($silent, $timeout) {
        ini_set('session.save_handler', 'kelvo');
        ini_set('session.save_path', "tls://127.0.0.1:{$silent->port}?timeout=$timeout");
        session_start();
    },
];
$lines = [];
foreach ($stalled as $what => $connect) {
    $warnings = [];
    set_error_handler(function (int $level, string $message) use (&$warnings) { $warnings[] = $message; return true; });
    $start = microtime(true);
    try {
        $connect();
        $outcome = 'connected';
    } catch (Throwable $e) {
        $outcome = get_class($e) . ': ' . rtrim(strtok($e->getMessage(), '('));
    }
    $took = microtime(true) - $start;
    restore_error_handler();
    // One deadline bounds it all: a loaded machine may add to it, but never a second timeout.
    $when = $took >= $timeout - 0.01 && $took < 2 * $timeout ? 'at the timeout' : sprintf('after %.2f s', $took);
    $lines[] = "$what: $when, $outcome" . ($warnings ? ' (' . count($warnings) . ' warnings)' : '');
}
echo implode("\n", $lines), "\n";

echo "a TLS server within the timeout:\n";
$k = new Kelvo('tls://127.0.0.1', $tlsPort, $timeout, 0, $tls);
var_dump($k->ping());
$k = new Kelvo();
var_dump($k->connect('tls://127.0.0.1', $tlsPort, $timeout, null, 0, 0, $tls), $k->set('tls:deadline', 'v'), $k->get('tls:deadline'));
?>
--EXPECT--
connect to a plain server: at the timeout, Kelvo\Exception: SSL_connect failed: Handshake timed out
connect to a silent listener: at the timeout, Kelvo\Exception: SSL_connect failed: Handshake timed out
first command: at the timeout, Kelvo\Exception: SSL_connect failed: Handshake timed out
reconnect: at the timeout, Kelvo\Exception: SSL_connect failed: Handshake timed out
cluster seed: at the timeout, Kelvo\Exception: Failed to initialize cluster with provided configuration
sentinel: at the timeout, Kelvo\Exception: SSL_connect failed: Handshake timed out
session shard: at the timeout, Error: Failed to create session ID: kelvo (1 warnings)
a TLS server within the timeout:
bool(true)
bool(true)
bool(true)
string(1) "v"
