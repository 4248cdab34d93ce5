--TEST--
A child forked after its parent's link became watched: its reads go through a link of its own, which sees an outside write once it is watched in turn (whether the child reads through the parent's object or a new one); the parent's link, left watched through the child's life and end, sees a write made after the child ended
--EXTENSIONS--
kelvo
pcntl
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/sockets.inc';
$host = kelvo_test_env('KELVO_TEST_HOST');
$port = (int) kelvo_test_env('KELVO_TEST_PORT');

/* Reads until the wanted value is served or `limit` seconds pass (generous slack): what was last served. */
function read_until(Kelvo\Kelvo $client, string $key, string $wanted, float $limit = 5.0): mixed
{
    for ($until = microtime(true) + $limit; ($value = $client->get($key)) !== $wanted && microtime(true) < $until;) {
        usleep(1000);
    }
    return $value;
}

$rows = [
    "the parent's object" => fn(Kelvo\Kelvo $inherited) => $inherited,
    'an object of its own' => fn(Kelvo\Kelvo $inherited) => new Kelvo\Kelvo(kelvo_test_env('KELVO_TEST_HOST'),
                                                                           (int) kelvo_test_env('KELVO_TEST_PORT')),
];
foreach ($rows as $name => $clientOf) {
    // The parent reads one key, the child another: the parent's socket hears nothing until the child ends.
    $tag = 'watched-fork:' . getmypid() . ':' . crc32($name);
    [$parentKey, $childKey] = ["$tag:p", "$tag:c"];
    outside_cli($host, $port, ['SET', $parentKey, 'old'], ['SET', $childKey, 'old']);
    $parent = new Kelvo\Kelvo($host, $port);
    $parentId = $parent->rawCommand('CLIENT', 'ID');
    watched_reads($parent, $parentKey);

    $child = pcntl_fork();
    if ($child === 0) {
        $c = $clientOf($parent);
        $own = $c->rawCommand('CLIENT', 'ID') !== $parentId;
        $first = watched_reads($c, $childKey);
        outside_cli($host, $port, ['SET', $childKey, 'by child']);
        echo "$name: child read $first on ", $own ? 'a link of its own' : "the parent's link",
            ', then ', read_until($c, $childKey, 'by child'), "\n";
        exit(0);
    }
    pcntl_waitpid($child, $status);
    outside_cli($host, $port, ['SET', $parentKey, 'after the child']);
    echo '  parent: ', read_until($parent, $parentKey, 'after the child'), "\n";
    outside_cli($host, $port, ['DEL', $parentKey, $childKey]);
}
?>
--EXPECT--
the parent's object: child read old on a link of its own, then by child
  parent: after the child
an object of its own: child read old on a link of its own, then by child
  parent: after the child
