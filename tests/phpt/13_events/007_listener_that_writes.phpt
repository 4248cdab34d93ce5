--TEST--
A listener whose callable writes what it listens to (a SET in onInvalidated, a FLUSHDB in onFlushed): a dispatch delivers the events waiting when it began and, once more, those its callables raise; deeper ones are dropped, so dispatchEvents() and the engine's interrupt return
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc'; /* KelvoRawNode: the other client, which tracks nothing */
require __DIR__ . '/../inc/own_server.inc';

$own = new OwnServer(); // FLUSHDB reaches every client of a server
$k = new Kelvo\Kelvo('127.0.0.1', $own->port);
$other = new KelvoRawNode("127.0.0.1:{$own->port}");
$event = fn(Kelvo\Event $e) => ($e->key ?? 'flush') . ($e->client ? ' (own)' : '');

/* Rebuilding on invalidation: the callable's own write fires it again, once. */
$k->set('rk', 'v1');
$k->get('rk');
$seen = [];
$k->onInvalidated(function (Kelvo\Event $e) use ($k, &$seen, $event) {
    $seen[] = $event($e);
    $k->set('rk2', 'x');
});
$other->must('SET', 'rk', 'v2');
usleep(50000);
echo 'onInvalidated writes: dispatched ', $k->dispatchEvents(), ' ', json_encode($seen), "\n";
echo 'next dispatch: ', $k->dispatchEvents(), "\n";
$k->onInvalidated(null);

/* Flushing on a flush: the server also tells the client of each flush it made, at a later dispatch. */
$seen = [];
$k->onFlushed(function (Kelvo\Event $e) use ($k, &$seen, $event) {
    $seen[] = $event($e);
    $k->flushdb();
});
$other->must('FLUSHDB');
usleep(50000);
echo 'onFlushed flushes: dispatched ', $k->dispatchEvents(), ' ', json_encode($seen), "\n";
$later = [];
for ($i = 0; $i < 5; $i++) {
    usleep(10000);
    $later[] = $k->dispatchEvents();
}
echo 'later dispatches run at most two each: ', json_encode(max($later) <= 2), ', all counted: ',
    json_encode(count($seen) === 2 + array_sum($later)), "\n";
$k->onFlushed(null);

/* The same delivered by the engine's interrupt, which runs when the client reads the push. */
$k->set('ik', 'v1');
$k->get('ik');
$seen = [];
$k->onInvalidated(function (Kelvo\Event $e) use ($k, &$seen, $event) {
    $seen[] = $event($e);
    $k->set('ik2', 'x');
});
$other->must('SET', 'ik', 'v2');
usleep(50000);
$k->ping();
for ($i = 0; $i < 100; $i++) {
    strlen('x'); // PHP code: the engine's interrupt delivers the events here
}
echo 'from the interrupt: ', json_encode($seen), "\n";
echo 'next dispatch: ', $k->dispatchEvents(), "\n";
?>
--EXPECT--
onInvalidated writes: dispatched 2 ["rk","rk2 (own)"]
next dispatch: 0
onFlushed flushes: dispatched 2 ["flush","flush (own)"]
later dispatches run at most two each: true, all counted: true
from the interrupt: ["ik","ik2 (own)"]
next dispatch: 0
