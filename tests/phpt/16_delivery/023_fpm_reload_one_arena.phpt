--TEST--
php-fpm reloaded five times (SIGUSR2, as systemctl reload does): the master maps one arena after the reloads, and the workers of every generation serve from a cache of its size
--EXTENSIONS--
kelvo
--FILE--
<?php
require __DIR__ . '/fpm.inc';
require __DIR__ . '/arenas.inc';

const RELOADS = 5;
const ARENA = 20 << 20; // a size nothing else in the master maps

$fpm = new FpmPool(2, 0, '<?php echo Kelvo\Kelvo::maxMemory();', ['kelvo.maxmemory' => '20M']);
$served = [$fpm->request()];
for ($i = 0; $i < RELOADS; $i++) {
    $fpm->reload();
    $served[] = $fpm->request();
}
echo 'cache size served: ', implode(', ', array_unique($served)), "\n";
echo 'arenas the master maps after ', RELOADS, ' reloads: ', arena_mappings($fpm->master(), ARENA), "\n";
?>
--EXPECT--
cache size served: 20971520
arenas the master maps after 5 reloads: 1
