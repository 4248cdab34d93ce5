--TEST--
A link of the object's own sends its handshake with a first request that changes nothing: a refused handshake is what the caller sees and the reply behind it never is; a write waits for the handshake; nothing is answered from the shared cache before the server took the credentials
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../08_dispatch/fake.inc';

// The server facts a ready link asks for once a minute.
const INFO_RULE = ['on INFO', 'reply =5\r\ntxt:x\r\n'];
$refused = ['reply -WRONGPASS invalid username-password pair or user is disabled.\r\n', 'reply +OK\r\n', 'reply +OK\r\n'];

function own_link(int $port, array $context = []): Kelvo\Kelvo
{
    $k = new Kelvo\Kelvo('127.0.0.1', $port, 0, 0, ['persistent' => false] + $context);
    $k->setOption(Kelvo\Kelvo::OPT_USE_CACHE, false);
    return $k;
}

function sent(FakeServer $fake, string ...$words): string
{
    $received = $fake->received();
    return implode(', ', array_map(fn($word) => "$word " . substr_count($received, "|$word|"), $words));
}

// A read behind a refused handshake: its reply is never the answer; the next call connects anew.
$fake = new FakeServer(array_merge(INFO_RULE, $refused, ['reply $5\r\nstale\r\n'], KELVO_FAKE_HANDSHAKE, ['reply $5\r\nfresh\r\n']), false);
$k = own_link($fake->port);
echo 'get: ', kelvo_outcome(fn() => $k->get('k')), "\n";
echo 'get again: ', kelvo_outcome(fn() => $k->get('k')), "\n";
echo 'sent: ', sent($fake, 'HELLO', 'GET'), "\n";

// A link lost at the handshake is a lost read: connected anew, the read is sent again.
$fake = new FakeServer(array_merge(INFO_RULE, ['close'], KELVO_FAKE_HANDSHAKE, ['reply $1\r\nv\r\n']), false);
$k = own_link($fake->port);
echo 'get on a link lost at the handshake: ', kelvo_outcome(fn() => $k->get('k')), ', then ',
    kelvo_outcome(fn() => $k->get('k')), "\n";

// A write never goes out behind a handshake: refused, nothing of it reaches the server.
$fake = new FakeServer(array_merge(INFO_RULE, $refused, KELVO_FAKE_HANDSHAKE, ['reply +OK\r\n']), false);
$k = own_link($fake->port);
echo 'set: ', kelvo_outcome(fn() => $k->set('k', 'v')), "\n";
echo 'sent: ', sent($fake, 'HELLO', 'SET'), "\n";
echo 'set again: ', kelvo_outcome(fn() => $k->set('k', 'v')), "\n";
echo 'sent: ', sent($fake, 'HELLO', 'SET'), "\n";

// A pooled link is never left owing a handshake: it waits for its own.
$fake = new FakeServer(array_merge(INFO_RULE, KELVO_FAKE_HANDSHAKE, ['reply $1\r\nv\r\n']), false);
$k = new Kelvo\Kelvo('127.0.0.1', $fake->port, 0, 0, ['persistent' => true]);
$k->setOption(Kelvo\Kelvo::OPT_USE_CACHE, false);
echo 'pooled get: ', kelvo_outcome(fn() => $k->get('k')), "\n";

// A value the shared cache holds is not handed to a new link whose credentials the server refuses.
$acl = (int) kelvo_test_env('KELVO_TEST_ACL_PORT');
$password = kelvo_test_env('KELVO_TEST_ACL_DEFAULT_PASS');
$good = new Kelvo\Kelvo('127.0.0.1', $acl, 0, 0, ['auth' => $password]);
$good->set('ride:cached', 'secret value');
$good->get('ride:cached');
echo 'cached: ', json_encode($good->isTracked('ride:cached')), "\n";
$wrong = new Kelvo\Kelvo('127.0.0.1', $acl, 0, 0, ['auth' => 'wrong', 'persistent' => false]);
echo 'wrong credentials: ', kelvo_outcome(fn() => $wrong->get('ride:cached')), "\n";
$right = new Kelvo\Kelvo('127.0.0.1', $acl, 0, 0, ['auth' => $password, 'persistent' => false]);
echo 'right credentials: ', kelvo_outcome(fn() => $right->get('ride:cached')), ', then ',
    kelvo_outcome(fn() => $right->get('ride:cached')), "\n";
$good->del('ride:cached');
--EXPECT--
get: Kelvo\Exception(8) Invalid username-password pair or user is disabled
get again: "fresh"
sent: HELLO 2, GET 2
get on a link lost at the handshake: "v", then false
set: Kelvo\Exception(8) Invalid username-password pair or user is disabled
sent: HELLO 1, SET 0
set again: true
sent: HELLO 2, SET 1
pooled get: "v"
cached: true
wrong credentials: Kelvo\Exception(8) Invalid username-password pair or user is disabled
right credentials: "secret value", then "secret value"
