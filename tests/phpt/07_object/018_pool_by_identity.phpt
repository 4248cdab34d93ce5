--TEST--
Pooled links: each identity takes its own link again among more identities than a process keeps at hand; other secrets or a verifying client never get it
--FILE--
<?php
use Kelvo\Kelvo;
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/server_clients.inc';
$acl = (int) kelvo_test_env('KELVO_TEST_ACL_PORT');
$defaultPass = kelvo_test_env('KELVO_TEST_ACL_DEFAULT_PASS');
$tlsPort = (int) kelvo_test_env('KELVO_TEST_TLS_PORT');
$fail = function (callable $call) {
    try {
        var_dump($call());
    } catch (\Kelvo\Exception $e) {
        printf("refused (code %d)\n", $e->getCode());
    }
};

$admin = new Kelvo('127.0.0.1', $acl, 0.0, 0.0, ['auth' => $defaultPass, 'persistent' => false]);
$users = [];
for ($i = 0; $i < 12; $i++) {
    $users["pool$i"] = "same-password"; // the secrets alike: only the user tells the links apart
    $admin->rawCommand('ACL', 'SETUSER', "pool$i", 'on', "resetpass", ">same-password", '~*', '+@all');
}

echo "three rounds over twelve users, a new object each time:\n";
$sockets = [];
for ($round = 0; $round < 3; $round++) {
    foreach ($users as $user => $password) {
        $k = new Kelvo('127.0.0.1', $acl, 0.0, 0.0, ['auth' => [$user, $password]]);
        $whoami = $k->rawCommand('ACL', 'WHOAMI');
        if ($whoami !== $user) {
            echo "round $round: $user's object is logged in as $whoami\n";
        }
        $sockets[$user][] = $k->socketId();
        unset($k);
    }
}
$own = array_filter($sockets, fn(array $ids) => count(array_unique($ids)) === 1);
$distinct = count(array_unique(array_merge(...array_values($sockets))));
printf("%d users kept one link each, %d links in all\n", count($own), $distinct);
$linkUsers = array_column(server_clients($acl, $defaultPass), 'user');
sort($linkUsers);
echo implode(',', array_unique($linkUsers)), "\n";

echo "the same user with another password:\n";
$fail(fn() => (new Kelvo('127.0.0.1', $acl, 0.0, 0.0, ['auth' => ['pool3', 'wrong']]))->rawCommand('ACL', 'WHOAMI'));
$k = new Kelvo('127.0.0.1', $acl, 0.0, 0.0, ['auth' => ['pool3', 'same-password']]);
var_dump($k->rawCommand('ACL', 'WHOAMI'), $k->socketId() === $sockets['pool3'][0]);
unset($k);

echo "a link kept without verification, then a client that verifies:\n";
$unverified = new Kelvo("tls://127.0.0.1:$tlsPort", 1, 0.0, 0.0, ['stream' => ['verify_peer' => false]]);
var_dump($unverified->ping());
unset($unverified);
$fail(fn() => (new Kelvo("tls://127.0.0.1:$tlsPort", 1))->ping());
$fail(fn() => (new Kelvo("tls://127.0.0.1:$tlsPort", 1, 0.0, 0.0, ['stream' => ['cafile' => kelvo_test_env('KELVO_TEST_TLS_CA')]]))->ping());

foreach ($users as $user => $password) {
    $admin->rawCommand('ACL', 'DELUSER', $user);
}
?>
--EXPECT--
three rounds over twelve users, a new object each time:
12 users kept one link each, 12 links in all
default,pool0,pool1,pool10,pool11,pool2,pool3,pool4,pool5,pool6,pool7,pool8,pool9
the same user with another password:
refused (code 8)
string(5) "pool3"
bool(true)
a link kept without verification, then a client that verifies:
bool(true)
refused (code 1)
bool(true)
