--TEST--
The module information names the module, says how much of the cache is free (or that there is none, and why), and lists every directive once with the value in effect
--EXTENSIONS--
kelvo
--INI--
kelvo.databases=0
--FILE--
<?php
require __DIR__ . '/../03_shm/arena.inc';
(new ReflectionExtension('kelvo'))->info();
echo "\nwith the cache off:\n";
[$rc, $out] = kelvo_run_with(['kelvo.maxmemory' => '0'], '(new ReflectionExtension("kelvo"))->info();');
echo implode("\n", preg_grep('/^(Available cache|kelvo\.maxmemory) /', explode("\n", $out))), "\n";
?>
--EXPECTF--
kelvo

Kelvo Support => enabled
Kelvo Version => 0.40.0
Available cache => %f MiB of 16 MiB
%A
OpenSSL version => %s

Directive => Local Value => Master Value
kelvo.maxmemory => 16777216 => 16777216
kelvo.databases => 1 => 1
%A
kelvo.session.lock_wait_time => 0 => 0

with the cache off:
Available cache => none: the shared cache is off (kelvo.maxmemory is 0)
kelvo.maxmemory => 0 => 0
