--TEST--
Kelvo\Table: the empty key, in the default namespace and in a named one, is stored, read, listed by keys() and fullscan(), and removed like any other
--EXTENSIONS--
kelvo
--FILE--
<?php
use Kelvo\Table;

foreach ([null, 'ns'] as $ns) {
    var_dump(Table::set('', 'empty', null, $ns), Table::set('k', 1, null, $ns));
    $keys = Table::keys('*', $ns);
    sort($keys);
    $scanned = [];
    foreach (Table::fullscan() as $batch) {
        $scanned = array_merge($scanned, $batch);
    }
    sort($scanned);
    echo json_encode([$ns, Table::get('', $ns), Table::exists('', $ns), Table::ttl('', $ns), $keys, $scanned]), "\n";
    var_dump(Table::delete('', $ns), Table::exists('', $ns), Table::keys('', $ns));
    Table::clearAll();
}
?>
--EXPECT--
bool(true)
bool(true)
[null,"empty",true,-1,["","k"],["","k"]]
bool(true)
bool(false)
array(0) {
}
bool(true)
bool(true)
["ns","empty",true,-1,["","k"],["","k"]]
bool(true)
bool(false)
array(0) {
}
