--TEST--
Kelvo\Table gives back arrays and objects whole at every size of their serialized bytes: short ones unpacked from a copy on the stack, longer ones from a string, the longest from a string allocated outside the read
--EXTENSIONS--
kelvo
--FILE--
<?php
use Kelvo\Table;

final class Holder
{
    public function __construct(public string $text, public string $tail, public array $list) {}
}

/* An array, or an object when asked, whose serialized form is exactly $bytes long (the tail's one
 * byte makes up for the step of two where the text's length gains a digit). */
function sized(int $bytes, bool $object): array|Holder
{
    for ($pad = 0; ; $pad++) {
        foreach (['', 'x'] as $tail) {
            $text = str_repeat('a', $pad);
            $value = $object ? new Holder($text, $tail, [1, 2.5]) : ['text' => $text, 'tail' => $tail, 'n' => [1, 2.5]];
            $length = strlen(serialize($value));
            if ($length === $bytes) {
                return $value;
            }
            if ($length > $bytes + 1) {
                throw new LogicException("no value of $bytes serialized bytes");
            }
        }
    }
}

foreach ([120, 1023, 1024, 1025, 4000, 65536, 70000] as $bytes) {
    foreach ([false, true] as $object) {
        $value = sized($bytes, $object);
        Table::set("v$bytes", $value);
        $first = Table::get("v$bytes");
        $second = Table::get("v$bytes");
        printf("%6d %-6s %s %s\n", $bytes, $object ? 'object' : 'array', $first == $value ? 'same' : 'DIFFERS',
               $second == $value ? 'same' : 'DIFFERS');
    }
}
echo "a replaced value reads as the new one:\n";
Table::set('r', sized(1024, false));
Table::set('r', sized(70000, true));
var_dump(Table::get('r') instanceof Holder, strlen(serialize(Table::get('r'))));
Table::set('r', sized(120, false));
var_dump(strlen(serialize(Table::get('r'))));
?>
--EXPECT--
   120 array  same same
   120 object same same
  1023 array  same same
  1023 object same same
  1024 array  same same
  1024 object same same
  1025 array  same same
  1025 object same same
  4000 array  same same
  4000 object same same
 65536 array  same same
 65536 object same same
 70000 array  same same
 70000 object same same
a replaced value reads as the new one:
bool(true)
int(70000)
int(120)
