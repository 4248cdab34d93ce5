--TEST--
An invalidation that reaches a watched link as a command begins (waiting unread) or while it runs (a blocking command, a pipeline, a transaction, a subscription) is neither lost nor read as a reply: each reply is the command's own and the key is read anew after; another watched link of the process, whose signal cuts the wait short, also reads its key anew
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/sockets.inc';
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');

/* Reads until the wanted value is served or `limit` seconds pass (generous slack): what was last served. */
function read_until(Kelvo\Kelvo $client, string $key, string $wanted, float $limit): mixed
{
    for ($until = microtime(true) + $limit; ($value = $client->get($key)) !== $wanted && microtime(true) < $until;) {
        usleep(1000);
    }
    return $value;
}

/* Waits until both links have bytes waiting. */
function await_both(int $a, int $b): bool
{
    return await_unread([$a]) && await_unread([$b]);
}

// Each command, with what the outside client sends after the invalidations for it to return.
$commands = [
    'blocking command' => [fn($r, $t) => $r->blPop([$t['list']], 10), fn($t) => [['RPUSH', $t['list'], 'x']]],
    // The cached read is answered as it is queued: the old value when the invalidation is yet to come.
    'pipeline' => [fn($r, $t) => $r->pipeline()->get($t['key'])->echo('a')->blPop([$t['list']], 10)->echo('b')->exec(),
                   fn($t) => [['RPUSH', $t['list'], 'x']]],
    'transaction' => [function ($r, $t) {
        $r->multi()->echo('a');
        if ($t['when'] === 'during') {
            await_unread([$t['port']]); // the invalidation arrives while the transaction is open
        }
        return $r->get($t['key'])->echo('b')->exec();
    }, fn($t) => []],
    'subscription' => [function ($r, $t) {
        $log = [];
        $ok = $r->subscribe([$t['channel']], function ($client, $channel, $message) use (&$log) {
            $log[] = $message;
            $client->unsubscribe();
        });
        return [$ok, $log];
    }, fn($t) => [['PUBLISH', $t['channel'], 'stop']]],
];
foreach (['waiting', 'during'] as $when) {
    foreach ($commands as $name => [$command, $after]) {
        $tag = "watched-cmd:" . getmypid() . ':' . crc32("$when $name");
        $t = ['when' => $when, 'key' => "$tag:k", 'list' => "$tag:q", 'channel' => "$tag:ch", 'other' => "$tag:o"];
        outside_cli($host, $port, ['DEL', $t['list']], ['SET', $t['key'], 'old'], ['SET', $t['other'], 'old']);
        // A command timeout: a signal cuts the reader's wait short, and the wait goes on.
        $reader = new Kelvo\Kelvo($host, $port, 0.0, 10.0);
        $bystander = new Kelvo\Kelvo($host, $port);
        $t['port'] = link_port($reader);
        $otherPort = link_port($bystander);
        watched_reads($reader, $t['key']);
        watched_reads($bystander, $t['other']);

        // The other link's key first: it is written before the reader's command can return.
        $invalidate = [['SET', $t['other'], 'new'], ['SET', $t['key'], 'new']];
        if ($when === 'waiting') {
            outside_cli($host, $port, ...$invalidate);
            if (!await_both($t['port'], $otherPort)) {
                echo "  no invalidation arrived\n";
            }
            outside_cli_later(0.2, $host, $port, ...$after($t));
        } else {
            outside_cli_later(0.2, $host, $port, ...$invalidate, ...$after($t));
        }
        $reply = $command($reader, $t);
        echo "$when, $name: ", str_replace($tag, 'T', json_encode($reply)), "\n";
        echo '  next: ', json_encode($reader->echo('next')), ', key ', json_encode($reader->get($t['key'])),
            ', other link\'s key ', json_encode(read_until($bystander, $t['other'], 'new', 5.0)), "\n";
        outside_cli($host, $port, ['DEL', $t['key'], $t['other'], $t['list']]);
    }
}
?>
--EXPECT--
waiting, blocking command: ["T:q","x"]
  next: "next", key "new", other link's key "new"
waiting, pipeline: ["new","a",["T:q","x"],"b"]
  next: "next", key "new", other link's key "new"
waiting, transaction: ["a","new","b"]
  next: "next", key "new", other link's key "new"
waiting, subscription: [true,["stop"]]
  next: "next", key "new", other link's key "new"
during, blocking command: ["T:q","x"]
  next: "next", key "new", other link's key "new"
during, pipeline: ["old","a",["T:q","x"],"b"]
  next: "next", key "new", other link's key "new"
during, transaction: ["a","new","b"]
  next: "next", key "new", other link's key "new"
during, subscription: [true,["stop"]]
  next: "next", key "new", other link's key "new"
