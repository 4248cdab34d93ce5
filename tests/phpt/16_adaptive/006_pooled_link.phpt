--TEST--
A client handed a pooled link binds its adaptive cache as one that attaches the link itself: active, its reads counted; the status reaches a reference a script holds to it
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
use Kelvo\Kelvo;

$port = (int) kelvo_test_env('KELVO_TEST_PORT');
$first = new Kelvo('127.0.0.1', $port);
$first->set('ap:k', 'v');
$first->get('ap:k');
unset($first); // its link goes back to the pool

$c = new Kelvo('127.0.0.1', $port);
$c->setOption(Kelvo::OPT_ADAPTIVE_CACHE, ['width' => 1024, 'depth' => 2]);
$ac = $c->adaptiveCache;
$held = &$ac->status;
$c->get('ap:k');
$c->get('ap:k');
var_dump($c->adaptiveCache->status, $c->adaptiveCache->stats('ap:k')['reads'], $held);
$c->del('ap:k');
$c->close();
var_dump($held);
?>
--EXPECT--
string(6) "active"
int(2)
string(6) "active"
string(8) "inactive"
