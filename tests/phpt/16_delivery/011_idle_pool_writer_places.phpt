--TEST--
Idle pooled links take no more writer places of a server's cached set than the process had links open at once: clients made and freed one after another on four databases leave one idle link, so the process's fifth database is cached and another process still gets a place
--EXTENSIONS--
kelvo
pcntl
--INI--
kelvo.max_db_writers=4
--FILE--
<?php
require __DIR__ . '/../inc/servers.inc';
require __DIR__ . '/../inc/own_server.inc';
$server = new OwnServer(); // a set of its own: other tests' writers do not count

function read_in(int $port, int $db, string $key): bool
{
    $c = new Kelvo\Kelvo('127.0.0.1', $port, 0.0, 0.0, ['database' => $db]);
    $c->get($key);
    $c->get($key);
    return $c->isTracked($key);
}

foreach ([0, 1, 2, 3] as $db) {
    read_in($server->port, $db, "k$db");
}
echo 'this process, database 4: ', json_encode(read_in($server->port, 4, 'k4')), "\n";
$pid = pcntl_fork();
if ($pid === 0) {
    echo 'another process, database 0: ', json_encode(read_in($server->port, 0, 'other0')), "\n";
    echo 'another process, database 5: ', json_encode(read_in($server->port, 5, 'other5')), "\n";
    exit(0);
}
pcntl_waitpid($pid, $status);
echo 'again here, database 2: ', json_encode(read_in($server->port, 2, 'k2')), "\n";
--EXPECT--
this process, database 4: true
another process, database 0: true
another process, database 5: true
again here, database 2: true
