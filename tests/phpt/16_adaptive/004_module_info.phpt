--TEST--
The module information: each fact once (the cache's size with units, the build), and the settings only in the directive table, with the values in effect (start-up clamps, a run-time policy or poll change)
--EXTENSIONS--
kelvo
--INI--
kelvo.maxmemory=20M
kelvo.maxmemory_pct=150
kelvo.eviction_sample_keys=7
kelvo.max_db_writers=5000
kelvo.max_endpoint_dbs=0
kelvo.key_leases=40
kelvo.loglevel=ERRORS
kelvo.logfile=stderr
kelvo.locks.cache=MUTEX
kelvo.session.compression=lz4
--FILE--
<?php
ini_set('kelvo.eviction_policy', 'LRU');
ini_set('kelvo.invalidation_poll_freq', '250');
var_dump(ini_set('kelvo.maxmemory_pct', '50'));
ob_start();
(new ReflectionExtension('kelvo'))->info();
$info = ob_get_clean();
echo $info;
// No row of the facts looks like a setting: kelvo.enabled was one that php.ini could not set.
var_dump(preg_match('/^kelvo\.\S+ => [^=]*$/m', substr($info, 0, strpos($info, "\nDirective"))));
?>
--EXPECTF--
bool(false)

kelvo

Kelvo Support => enabled
Kelvo Version => 0.40.0
Available cache => 19.%d MiB of 20 MiB
Available serializers => php, json%S
Available compression => lzf%S
Allocator => kelvo-mmap
Build OS => Linux
Architecture => %s
OpenSSL version => OpenSSL %s

Directive => Local Value => Master Value
kelvo.maxmemory => 20971520 => 20971520
kelvo.databases => 16 => 16
kelvo.max_endpoint_dbs => 1 => 1
kelvo.max_db_writers => 1024 => 1024
kelvo.key_leases => 1024 => 1024
kelvo.adaptive_cache.min_ratio => 5 => 5
kelvo.adaptive_cache.min_events => 10 => 10
kelvo.cap_endpoint_dbs => 1 => 1
kelvo.maxmemory_pct => 100 => 100
kelvo.eviction_policy => LRU => noeviction
kelvo.eviction_sample_keys => 128 => 128
kelvo.invalidation_poll_freq => 250 => 5
kelvo.initial_readers => 128 => 128
kelvo.prefault => off => off
kelvo.reserve_maps => 8 => 8
kelvo.default_pconnect => 1 => 1
kelvo.locks.allocator => adaptive-mutex => adaptive-mutex
kelvo.locks.cache => mutex => mutex
kelvo.loglevel => error => error
kelvo.logfile => stderr => stderr
kelvo.cluster.seeds => no value => no value
kelvo.cluster.auth => no value => no value
kelvo.cluster.timeout => no value => no value
kelvo.cluster.read_timeout => no value => no value
kelvo.cluster.slot_cache_expiry => no value => no value
kelvo.cluster.shard_health_wait_time => 0 => 0
kelvo.session.compression => lz4 => lz4
kelvo.session.compression_level => 0 => 0
kelvo.session.locking_enabled => 0 => 0
kelvo.session.lock_expire => 0 => 0
kelvo.session.lock_retries => 0 => 0
kelvo.session.lock_wait_time => 0 => 0
int(0)
