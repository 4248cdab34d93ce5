--TEST--
php-fpm: a worker's pooled link begins its next request watched, so an invalidation that reaches it during that request, before the request wrote anything on it, is applied before the key is served again, even with a poll interval far longer than the request; the new value is then served from the cache
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/fpm.inc';

$script = <<<'PHP'
<?php
['dir' => $dir, 'key' => $key] = $_GET;
$c = new Kelvo\Kelvo();
$c->connect('127.0.0.1', (int) getenv('KELVO_TEST_PORT')); // takes the pooled link, writing nothing
if ($_GET['step'] === 'prime') {
    $c->get($key);
    echo json_encode($c->get($key));
    return;
}
$served = function () use ($c, $key) {
    $sent = $c->getBytes()[0];
    $value = $c->get($key);
    return [$value, $c->getBytes()[0] === $sent ? 'cache' : 'server'];
};
$first = $served();
touch("$dir/ready");
for ($until = microtime(true) + 30; !file_exists("$dir/written") && microtime(true) < $until;) {
    usleep(1000);
}
// Generous slack, and still far within the poll interval: only the signal tells the link.
for ($until = microtime(true) + 5; ($value = $c->get($key)) !== 'new' && microtime(true) < $until;) {
    usleep(1000);
}
echo json_encode(['first' => $first, 'after the write' => $value, 'again' => $served()]);
PHP;

$fpm = new FpmPool(1, 0, $script, ['kelvo.invalidation_poll_freq' => 20000000]);
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$admin = new Kelvo\Kelvo($host, $port, 0.0, 0.0, ['use-cache' => false]);
$dir = sys_get_temp_dir() . '/kelvo-fpm-watched-' . getmypid();
@mkdir($dir);
for ($round = 1; $round <= 2; $round++) {
    $key = "fpm-watched:$round:" . getmypid();
    $admin->set($key, 'old');
    @unlink("$dir/ready");
    @unlink("$dir/written");
    $query = http_build_query(['dir' => $dir, 'key' => $key]);
    echo "round $round: primed ", $fpm->request("step=prime&$query"), "\n";
    $request = $fpm->start("step=watch&$query"); // the idle worker's pooled link is taken again
    for ($until = microtime(true) + 30; !file_exists("$dir/ready") && microtime(true) < $until;) {
        usleep(1000);
    }
    $admin->set($key, 'new');
    touch("$dir/written");
    echo '  ', FpmPool::finish($request), "\n";
    $admin->del($key);
}
@unlink("$dir/ready");
@unlink("$dir/written");
@rmdir($dir);
echo preg_match('/exited on signal|SIGSEGV|Fatal/i', $fpm->log()) ? "worker died:\n" . $fpm->log() : "no worker died\n";
?>
--EXPECT--
round 1: primed "old"
  {"first":["old","cache"],"after the write":"new","again":["new","cache"]}
round 2: primed "old"
  {"first":["old","cache"],"after the write":"new","again":["new","cache"]}
no worker died
