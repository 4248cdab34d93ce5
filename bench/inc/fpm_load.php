<?php
// One load generator of FpmPool::loadFrom: prints [pages per second, failures] as JSON.
//   php -n fpm_load.php PORT SCRIPT QUERY IN_FLIGHT SECONDS EXPECTED
require __DIR__ . '/fpm.php';
[, $port, $script, $query, $inFlight, $seconds, $expected] = $argv;
echo json_encode(FpmPool::loadOn((int) $port, $script, $query, (int) $inFlight, (float) $seconds, $expected)), "\n";
