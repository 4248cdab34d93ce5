--TEST--
Kelvo\Table with nothing but empty names: the default namespace alone is listed as "" with its count, and an empty key is listed, counted, scanned and removed like any other
--EXTENSIONS--
kelvo
--FILE--
<?php
use Kelvo\Table;

$namespaces = function () { $all = Table::namespaces(); ksort($all); return $all; };
$sorted = function (array|false $names) { if ($names) { sort($names); } return json_encode($names); };
/* Each case starts from an empty table: [key, namespace] pairs stored with the value 1. */
$cases = [
    'default namespace, one key' => [['a', null]],
    'default namespace named ""' => [['a', ''], ['b', '']],
    'default namespace, empty key' => [['', null]],
    'named namespace, empty key' => [['', 'n']],
    'default beside numeric names' => [['', null], ['', '7'], ['', '-3'], ['', '12']],
    'empty keys in both' => [['', null], ['', 'n']],
];
foreach ($cases as $name => $items) {
    Table::clearAll();
    foreach ($items as [$key, $ns]) {
        Table::set($key, 1, null, $ns);
    }
    $batches = iterator_to_array(Table::fullscan());
    printf("%-31s namespaces %s keys %s/%s count %d scan %s get %s\n", "$name:", json_encode($namespaces()),
           $sorted(Table::keys('*')), $sorted(Table::keys('*', 'n')), Table::count() + Table::count('n'),
           $sorted(array_merge([], ...array_values($batches))), json_encode(Table::get($items[0][0], $items[0][1])));
}

echo "the empty key goes as it came:\n";
var_dump(Table::delete('', 'n'), Table::exists('', 'n'), $namespaces(), Table::clear(), $namespaces());
var_dump(Table::clearAll(), Table::namespaces());
?>
--EXPECT--
default namespace, one key:     namespaces {"":1} keys ["a"]/false count 1 scan ["a"] get 1
default namespace named "":     namespaces {"":2} keys ["a","b"]/false count 2 scan ["a","b"] get 1
default namespace, empty key:   namespaces {"":1} keys [""]/false count 1 scan [""] get 1
named namespace, empty key:     namespaces {"n":1} keys false/[""] count 1 scan [""] get 1
default beside numeric names:   namespaces {"":1,"-3":1,"7":1,"12":1} keys [""]/false count 1 scan ["","","",""] get 1
empty keys in both:             namespaces {"":1,"n":1} keys [""]/[""] count 2 scan ["",""] get 1
the empty key goes as it came:
bool(true)
bool(false)
array(2) {
  [""]=>
  int(1)
  ["n"]=>
  int(0)
}
bool(true)
array(2) {
  [""]=>
  int(0)
  ["n"]=>
  int(0)
}
int(0)
array(0) {
}
