--TEST--
A watched link (cached reads only, for more than the watch's quiet run) applies an invalidation that reaches it during the request before serving the key again: with the default poll interval within generous slack, and with a poll interval far longer than the wait, well before the next paced poll would have come; reads are then served from the cache again
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/sockets.inc';
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');

/* Reads until the new value is served or `limit` seconds pass: what was last served, and when. */
function read_until(Kelvo\Kelvo $client, string $key, string $wanted, float $limit): array
{
    $start = microtime(true);
    do {
        $value = $client->get($key);
        if ($value === $wanted) {
            break;
        }
        usleep(1000);
    } while (microtime(true) - $start < $limit);
    return [$value, microtime(true) - $start];
}

// The poll interval while the link is watched, in microseconds. The reads that make it watched run
// at the default pace each round: the server's answer with the new value was a write on the link.
$rows = ['default interval' => null, '20 s interval' => 20000000];
foreach ($rows as $name => $interval) {
    $key = "watched:$name:" . getmypid();
    outside_cli($host, $port, ['SET', $key, 'old']);
    $reader = new Kelvo\Kelvo($host, $port);
    echo "$name:\n";
    for ($round = 1; $round <= 3; $round++) {
        ini_restore('kelvo.invalidation_poll_freq');
        $old = watched_reads($reader, $key);
        if ($interval !== null) {
            ini_set('kelvo.invalidation_poll_freq', (string) $interval);
        }
        $sent = $reader->getBytes()[0];
        $reader->get($key);
        $cached = $reader->getBytes()[0] === $sent;

        outside_cli($host, $port, ['SET', $key, "new $round"]);
        // Within the interval plus generous slack; far within the long one: only the signal tells the link.
        [$value, $took] = read_until($reader, $key, "new $round", 5.0);
        $sent = $reader->getBytes()[0];
        $again = $reader->get($key);
        printf("  round %d: %s %s, then %s%s, read again %s %s\n", $round, $old, $cached ? 'from the cache' : 'from the server',
               $value, $took < 5.0 ? '' : sprintf(' (still after %.1f s)', $took), $again,
               $reader->getBytes()[0] === $sent ? 'from the cache' : 'from the server');
    }
    outside_cli($host, $port, ['DEL', $key]);
}
ini_restore('kelvo.invalidation_poll_freq');
?>
--EXPECT--
default interval:
  round 1: old from the cache, then new 1, read again new 1 from the cache
  round 2: new 1 from the cache, then new 2, read again new 2 from the cache
  round 3: new 2 from the cache, then new 3, read again new 3 from the cache
20 s interval:
  round 1: old from the cache, then new 1, read again new 1 from the cache
  round 2: new 1 from the cache, then new 2, read again new 2 from the cache
  round 3: new 2 from the cache, then new 3, read again new 3 from the cache
