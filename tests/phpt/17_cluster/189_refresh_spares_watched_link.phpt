--TEST--
A topology refresh while a key is watched asks the other nodes, never the watching node's link: when that node stalls as well, its watch survives the refresh, and a transaction whose watched key another client changed meanwhile fails instead of committing on a new connection without the watch
--EXTENSIONS--
kelvo
--INI--
kelvo.maxmemory=0
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$c = KelvoTestCluster::start();
/* A short command timeout: a paused node fails a command quickly. */
$k = new Kelvo\Cluster(null, $c->seeds, 0, 0.5, false, null, ['max-retries' => 0]);
/* A refresh asks the primaries in the client's order: the watching node would be asked first. */
[$watching, $failing] = array_map(fn($p) => $c->endpoint($p[0], $p[1]), $k->_masters());
$keyOn = function (string $node, string $stem) use ($c) {
    for ($i = 0; $c->owner($c->keyslot("$stem$i")) !== $node; $i++);
    return "$stem$i";
};
$watched = $keyOn($watching, 'w');
$read = $keyOn($failing, 'r');
var_dump($k->set($watched, 'before'), $k->get($read), $k->watch($watched));

/* Both nodes stop answering clients (the cluster bus goes on: no failover). The read fails, and the
 * client reads the topology again from a node other than the one that failed. */
foreach ([$watching, $failing] as $node) {
    (new KelvoRawNode($node))->call('CLIENT', 'PAUSE', 2000, 'ALL');
}
try {
    var_dump($k->get($read));
} catch (Kelvo\Exception $e) {
    echo "the read failed\n";
}
/* Once the pause is over, another client changes the watched key. */
var_dump($c->must($watching, 'SET', $watched, 'theirs'));
$k->multi();
$k->set($watched, 'mine');
var_dump($k->exec(), $c->must($watching, 'GET', $watched));
?>
--EXPECT--
bool(true)
bool(false)
bool(true)
the read failed
string(2) "OK"
bool(false)
string(6) "theirs"
