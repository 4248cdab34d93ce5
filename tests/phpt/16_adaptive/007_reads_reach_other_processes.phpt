--TEST--
A process that keeps reading a cached key gets its reads into the endpoint's sketch while it runs: another process sees them before the reader has read a batch of them or ended its request
--EXTENSIONS--
kelvo
pcntl
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
use Kelvo\Kelvo;

const READS = 100;
$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$options = ['width' => 512, 'depth' => 2];
$k = new Kelvo('127.0.0.1', $port);
$k->setOption(Kelvo::OPT_ADAPTIVE_CACHE, $options);
$k->set('sketch:read', 'v');
var_dump($k->get('sketch:read'), $k->isTracked('sketch:read'));
$before = $k->adaptiveCache->stats('sketch:read')['reads'];

[$parentEnd, $childEnd] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
$pid = pcntl_fork();
if ($pid === 0) {
    fclose($parentEnd);
    $c = new Kelvo('127.0.0.1', $port);
    $c->setOption(Kelvo::OPT_ADAPTIVE_CACHE, $options);
    $hits = 0;
    for ($i = 0; $i < READS; $i++) {
        $hits += $c->get('sketch:read') === 'v' ? 1 : 0;
        usleep(500); // a hundred reads over tens of milliseconds, as a worker between other work
    }
    fwrite($childEnd, "$hits\n");
    fread($childEnd, 1); // alive, its request not ended, until the parent has looked
    exit(0);
}
fclose($childEnd);
echo 'the reader hit: ', trim(fgets($parentEnd)), "\n";
$seen = $k->adaptiveCache->stats('sketch:read')['reads'] - $before;
var_dump($seen >= READS - 20 && $seen <= READS);
fclose($parentEnd);
pcntl_waitpid($pid, $status);
var_dump(pcntl_wexitstatus($status));
?>
--EXPECT--
string(1) "v"
bool(true)
the reader hit: 100
bool(true)
int(0)
