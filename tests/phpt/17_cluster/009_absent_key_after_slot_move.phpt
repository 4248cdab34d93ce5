--TEST--
A key the cluster answered absent, whose slot then moves to another primary where another client creates it (after the move, and while the slot migrates): within 100 ms of the write neither the process that read it nor a process that only reads from the cache still answers that it is absent
--EXTENSIONS--
kelvo
pcntl
--INI--
kelvo.maxmemory=67108864
--FILE--
<?php
require __DIR__ . '/../inc/cluster.inc';
$c = KelvoTestCluster::start();
[$from, $to] = $c->primaries;

/* Keys of the first primary, each alone in its slot: nothing else of the slot is ever read. */
$keyOf = [];
for ($i = 0; count($keyOf) < 2; $i++) {
    if ($c->owner($c->keyslot("absent:$i")) === $from) {
        $keyOf[count($keyOf) ? 'created while migrating' : 'created after the move'] = "absent:$i";
    }
}

/* Each step of the move between reads of this process, which keeps what it stored servable to the reader. */
function createdAfterMove(KelvoTestCluster $c, string $key, string $from, string $to, callable $read): void
{
    $slot = $c->keyslot($key);
    $c->beginMigration($slot, $from, $to);
    $read();
    $c->finishMigration($slot, $from, $to);
    $read();
    echo "  SET on the new owner: ", $c->must($to, 'SET', $key, 'NEW'), "\n";
}

function createdWhileMigrating(KelvoTestCluster $c, string $key, string $from, string $to, callable $read): void
{
    $c->beginMigration($c->keyslot($key), $from, $to);
    $read();
    /* The source answers ASK for a key it does not hold: a client creates it on the target. */
    $c->node($to)->send([['ASKING'], ['SET', $key, 'NEW']]);
    echo "  ASKING, SET on the target: ", $c->node($to)->read(), ' ', $c->node($to)->read(), "\n";
}

$k = new Kelvo\Cluster(null, $c->seeds);
foreach ($keyOf as $case => $key) {
    echo "$case:\n";
    $before = Kelvo\Cluster::stats()['stats']['hits'];
    var_dump($k->get($key), $k->get($key), $k->exists($key));
    echo "  hits: ", Kelvo\Cluster::stats()['stats']['hits'] - $before, "\n";
    $reader = new KelvoCacheReader($c->seeds, [$key]);
    $ready = $reader->ready();
    echo "  the reader first: ", implode(', ', $ready['first']), $ready['from cache'] ? ', from the cache' : '', "\n";

    $read = fn() => $k->get($key);
    $case === 'created after the move' ? createdAfterMove($c, $key, $from, $to, $read)
                                       : createdWhileMigrating($c, $key, $from, $to, $read);
    $written = hrtime(true);
    /* This process reads as often as the other one. */
    $lastAbsent = null;
    while (hrtime(true) - $written < 300e6) {
        $start = hrtime(true);
        if ($k->get($key) === false) {
            $lastAbsent = $start;
        }
    }
    $seen = $reader->finish()[$key];
    $late = fn(?int $start) => $start !== null && $start - $written > 100e6 ? sprintf('%.0f ms', ($start - $written) / 1e6) : 'no';
    echo "  absent past 100 ms: here ", $late($lastAbsent), ", in the reader ", $late($seen['false'][1] ?? null), "\n";
    echo "  the reader saw: ", implode(', ', array_keys($seen)), "\n";
    var_dump($k->get($key), $k->exists($key));
}
$c->finishMigration($c->keyslot($keyOf['created while migrating']), $from, $to);
usleep(200000);
var_dump($k->get($keyOf['created while migrating']));
?>
--EXPECT--
created after the move:
bool(false)
bool(false)
int(0)
  hits: 2
  the reader first: false, from the cache
  SET on the new owner: OK
  absent past 100 ms: here no, in the reader no
  the reader saw: false, 'NEW'
string(3) "NEW"
int(1)
created while migrating:
bool(false)
bool(false)
int(0)
  hits: 2
  the reader first: false, from the cache
  ASKING, SET on the target: OK OK
  absent past 100 ms: here no, in the reader no
  the reader saw: false, 'NEW'
string(3) "NEW"
int(1)
string(3) "NEW"
