--TEST--
A GET answered from the cache before anything else is made: equal to the server's answer under every prefix length (the prefix and key joined on the stack up to 240 bytes, the whole way past it), every key form and batch, counted once as a hit and once as a read in the client's sketch, through one server and through the cluster
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
use Kelvo\Kelvo;
use Kelvo\Cluster;

$port = (int) kelvo_test_env('KELVO_TEST_PORT');

/* What one call gave, whether the server was asked (a single server's client tells), and how the call was counted. */
function probe(object $c, callable $call): string
{
    $stats = Kelvo::stats()['stats'];
    $sent = $c instanceof Kelvo ? $c->getBytes()[0] : null;
    $answer = json_encode($call());
    $after = Kelvo::stats()['stats'];
    $where = $c instanceof Kelvo ? ($c->getBytes()[0] === $sent ? ' local,' : ' asked,') : '';
    return sprintf('%s%s hits +%d, requests +%d', $answer, $where, $after['hits'] - $stats['hits'],
                   $after['requests'] - $stats['requests']);
}

echo "prefix lengths and key forms:\n";
$cases = [
    'no prefix' => ['', 'oh:k'],
    'short prefix' => ['p:', 'oh:k'],
    'joined, 240 bytes' => [str_repeat('p', 200), str_repeat('k', 40)],
    'joined, 241 bytes' => [str_repeat('p', 200), str_repeat('k', 41)],
    'long key, no prefix' => ['', str_repeat('k', 5000)],
    'integer key' => ['p:', 12345],
];
$twin = new Kelvo('127.0.0.1', $port);
$twin->setOption(Kelvo::OPT_USE_CACHE, false);
foreach ($cases as $name => [$prefix, $key]) {
    $c = new Kelvo('127.0.0.1', $port);
    $c->setOption(Kelvo::OPT_PREFIX, $prefix);
    $twin->set($prefix . $key, "value of $name");
    $c->get($key);
    printf("  %-20s %s (server: %s)\n", $name, probe($c, fn() => $c->get($key)), json_encode($twin->get($prefix . $key)));
    $c->close();
}

echo "a string, a missing key and another type cached, alone and in batches (a pipeline takes the short way too); the forms left to the whole way:\n";
$c = new Kelvo('127.0.0.1', $port);
$twin->del('oh:none', 'oh:h');
$twin->set('oh:s', 'text');
$twin->hSet('oh:h', 'f', 'v');
foreach (['oh:s', 'oh:none', 'oh:h'] as $key) {
    $c->get($key);
    printf("  %-8s %s\n", $key, probe($c, fn() => @$c->get($key)));
}
printf("  %-8s %s\n", 'meta', probe($c, fn() => $c->getWithMeta('oh:s')));
printf("  %-8s %s\n", 'pipeline', probe($c, fn() => $c->pipeline()->get('oh:s')->get('oh:none')->exec()));
printf("  %-8s %s\n", 'multi', probe($c, fn() => $c->multi()->get('oh:s')->exec()));
// A pipeline's answers from the cache take their turn among the server's; a key written earlier in
// it is read from the server.
$twin->del('oh:n', 'oh:t');
printf("  %-8s %s\n", 'mixed', probe($c, fn() => $c->pipeline()->get('oh:s')->incr('oh:n')->get('oh:none')
                                                   ->set('oh:t', 'x')->get('oh:t')->get('oh:s')->exec()));
$c->setOption(Kelvo::OPT_SERIALIZER, Kelvo::SERIALIZER_PHP);
$c->set('oh:php', ['a' => 1]);
$c->get('oh:php');
printf("  %-8s %s\n", 'php', probe($c, fn() => $c->get('oh:php')));

echo "reads counted once in the client's sketch:\n";
$c = new Kelvo('127.0.0.1', $port);
$c->setOption(Kelvo::OPT_ADAPTIVE_CACHE, ['width' => 1024, 'depth' => 2]);
$c->ping();
$twin->set(str_repeat('p', 240) . 'x', 'past the join');
foreach (['oh:s', 'oh:none', 'oh:h'] as $key) {
    for ($i = 0; $i < 5; $i++) {
        @$c->get($key);
    }
    printf("  %-8s reads %d\n", $key, $c->adaptiveCache->stats($key)['reads']);
}
$c->setOption(Kelvo::OPT_PREFIX, str_repeat('p', 240));
for ($i = 0; $i < 5; $i++) {
    $c->get('x');
}
printf("  %-8s reads %d\n", 'past', $c->adaptiveCache->stats(str_repeat('p', 240) . 'x')['reads']);

echo "through the cluster:\n";
$seeds = explode(' ', kelvo_test_env('KELVO_TEST_CLUSTER_SEEDS'));
$cl = new Cluster(null, $seeds);
$cl->set('oh:{c}', 'clustered');
$cl->get('oh:{c}');
echo '  ', probe($cl, fn() => $cl->get('oh:{c}')), "\n";
$cl->setOption(Kelvo::OPT_PREFIX, 'p:');
$cl->set('oh:{c}', 'prefixed');
$cl->get('oh:{c}');
echo '  ', probe($cl, fn() => $cl->get('oh:{c}')), "\n";
$cl->setOption(Kelvo::OPT_PREFIX, '');
$cl->del('oh:{c}', 'p:oh:{c}');
$twin->del('oh:s', 'oh:h', 'oh:php', str_repeat('p', 240) . 'x', ...array_map(fn($c) => $c[0] . $c[1], array_values($cases)));
?>
--EXPECT--
prefix lengths and key forms:
  no prefix            "value of no prefix" local, hits +1, requests +1 (server: "value of no prefix")
  short prefix         "value of short prefix" local, hits +1, requests +1 (server: "value of short prefix")
  joined, 240 bytes    "value of joined, 240 bytes" local, hits +1, requests +1 (server: "value of joined, 240 bytes")
  joined, 241 bytes    "value of joined, 241 bytes" local, hits +1, requests +1 (server: "value of joined, 241 bytes")
  long key, no prefix  "value of long key, no prefix" local, hits +1, requests +1 (server: "value of long key, no prefix")
  integer key          "value of integer key" local, hits +1, requests +1 (server: "value of integer key")
a string, a missing key and another type cached, alone and in batches (a pipeline takes the short way too); the forms left to the whole way:
  oh:s     "text" local, hits +1, requests +1
  oh:none  false local, hits +1, requests +1
  oh:h     false asked, hits +0, requests +1
  meta     ["text",{"cached":true,"length":4}] local, hits +1, requests +1
  pipeline ["text",false] local, hits +2, requests +2
  multi    ["text"] asked, hits +0, requests +1
  mixed    ["text",1,false,true,"x","text"] asked, hits +3, requests +6
  php      {"a":1} local, hits +1, requests +1
reads counted once in the client's sketch:
  oh:s     reads 5
  oh:none  reads 5
  oh:h     reads 5
  past     reads 5
through the cluster:
  "clustered" hits +1, requests +1
  "prefixed" hits +1, requests +1
