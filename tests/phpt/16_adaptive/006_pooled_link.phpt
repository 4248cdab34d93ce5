--TEST--
A client handed a pooled link binds its adaptive cache as one that attaches the link itself: active, its reads counted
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
$c->get('ap:k');
$c->get('ap:k');
var_dump($c->adaptiveCache->status, $c->adaptiveCache->stats('ap:k')['reads']);
$c->del('ap:k');
?>
--EXPECT--
string(6) "active"
int(2)
