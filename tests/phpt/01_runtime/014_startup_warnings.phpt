--TEST--
Start-up settings that cannot be used are warned about with the value, what is used instead and what is accepted; clean values are not
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/../03_shm/arena.inc';

$cases = [
    'a negative size' => ['kelvo.maxmemory' => '-1'],
    'text that is no size' => ['kelvo.maxmemory' => 'abc'],
    'the documented off switch' => ['kelvo.maxmemory' => '0'],
    'a size with its suffix' => ['kelvo.maxmemory' => '32M'],
    'an unknown policy' => ['kelvo.eviction_policy' => 'lfu'],
    'a known policy in capitals' => ['kelvo.eviction_policy' => 'LRU'],
    'an unknown prefault' => ['kelvo.prefault' => 'sometimes'],
];
$show = 'echo "cache: ", Kelvo\Kelvo::maxMemory(), ", policy: ", ini_get("kelvo.eviction_policy"),
           ", prefault: ", ini_get("kelvo.prefault"), "\n";';
foreach ($cases as $what => $ini) {
    echo "$what (", key($ini), '=', current($ini), "):\n";
    [$rc, $out] = kelvo_run_with($ini + ['display_startup_errors' => '1', 'html_errors' => '0'], $show);
    echo trim(preg_replace('/\n+/', "\n", $out)), "\n";
}
?>
--EXPECT--
a negative size (kelvo.maxmemory=-1):
Warning: PHP Startup: Invalid kelvo.maxmemory value '-1', the shared cache is off (give bytes with an optional k, m or g suffix, or 0 to turn the cache off) in Unknown on line 0
cache: 0, policy: noeviction, prefault: off
text that is no size (kelvo.maxmemory=abc):
Warning: Invalid "kelvo.maxmemory" setting. Invalid quantity "abc": no valid leading digits, interpreting as "0" for backwards compatibility in Unknown on line 0
Warning: PHP Startup: Invalid kelvo.maxmemory value 'abc', the shared cache is off (give bytes with an optional k, m or g suffix, or 0 to turn the cache off) in Unknown on line 0
cache: 0, policy: noeviction, prefault: off
the documented off switch (kelvo.maxmemory=0):
cache: 0, policy: noeviction, prefault: off
a size with its suffix (kelvo.maxmemory=32M):
cache: 33554432, policy: noeviction, prefault: off
an unknown policy (kelvo.eviction_policy=lfu):
Warning: PHP Startup: Invalid kelvo.eviction_policy value 'lfu', using 'noeviction' (accepted: noeviction, lru, random) in Unknown on line 0
cache: 16777216, policy: noeviction, prefault: off
a known policy in capitals (kelvo.eviction_policy=LRU):
cache: 16777216, policy: lru, prefault: off
an unknown prefault (kelvo.prefault=sometimes):
Warning: PHP Startup: Invalid kelvo.prefault value 'sometimes', using 'off' (accepted: off, populate, touch) in Unknown on line 0
cache: 16777216, policy: noeviction, prefault: off
