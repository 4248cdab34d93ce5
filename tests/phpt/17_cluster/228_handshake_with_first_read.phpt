--TEST--
A node's new link sends its handshake with the first read: a node that refuses the credentials gives its refusal as the error, the read's reply behind it is never the answer and the shared cache serves nothing before a node took the credentials; with the right credentials the first read answers as every later one
--EXTENSIONS--
kelvo
--INI--
kelvo.maxmemory=16777216
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$c = KelvoTestCluster::shared();
$user = uniqid('rider');
$key = uniqid('ride:');
$ssl = $c->ssl();
$context = $ssl ? ['stream' => $ssl] : null;
foreach ($c->seeds as $node) {
    $c->must($node, 'ACL', 'SETUSER', $user, 'on', '>first', '~*', '+@all');
}

$good = new Kelvo\Cluster(null, $c->seeds, 0, 0, false, [$user, 'first'], $context);
$good->set($key, 'kept');
echo 'first read: ', json_encode($good->get($key)), ', cached: ', json_encode($good->get($key)), "\n";

// The layout stays known to the process; the nodes now want another password.
foreach ($c->seeds as $node) {
    $c->must($node, 'ACL', 'SETUSER', $user, 'resetpass', '>second');
}
$stale = new Kelvo\Cluster(null, $c->seeds, 0, 0, false, [$user, 'first'], $context);
foreach (['read', 'read again'] as $what) {
    try {
        $outcome = json_encode($stale->get($key));
    } catch (Kelvo\Exception $e) {
        $outcome = trim(strtok($e->getMessage(), '('));
    }
    echo "$what: $outcome\n";
}
$fresh = new Kelvo\Cluster(null, $c->seeds, 0, 0, false, [$user, 'second'], $context);
echo 'new password: ', json_encode($fresh->get($key)), "\n";

$fresh->del($key);
foreach ($c->seeds as $node) {
    $c->must($node, 'ACL', 'DELUSER', $user);
}
--EXPECT--
first read: "kept", cached: "kept"
read: WRONGPASS invalid username-password pair or user is disabled.
read again: WRONGPASS invalid username-password pair or user is disabled.
new password: "kept"
