<?php
// What a bench reports. A row compares kelvo with its peer over interleaved rounds (the two take
// turns within each round, so both meet the same machine): its figures are the medians of the
// rounds, its ratio (kelvo over the peer, in the row's unit) the median of the rounds' own ratios,
// and its spread the lowest and highest of those. On a noisy machine a median of paired rounds
// moves far less than a best-of or a sum.
// With --rows a bench also prints every row as one JSON line; scripts/bench gathers them into its
// table. The human tables stay as they are.

final class Report
{
    public static bool $rows = false;

    /**
     * The positional arguments of $argv. Flags (--name or --name=value) go to $flags; --rows also
     * turns the JSON lines on.
     */
    public static function args(array $argv, ?array &$flags = null): array
    {
        $flags = [];
        $positional = [];
        foreach (array_slice($argv, 1) as $arg) {
            if (preg_match('/^--([a-z-]+)(?:=(.*))?$/', $arg, $m)) {
                $flags[$m[1]] = $m[2] ?? true;
            } else {
                $positional[] = $arg;
            }
        }
        self::$rows = isset($flags['rows']);
        return $positional;
    }

    public static function median(array $values): float
    {
        sort($values);
        $n = count($values);
        return $n % 2 ? $values[intdiv($n, 2)] : ($values[$n / 2 - 1] + $values[$n / 2]) / 2;
    }

    /**
     * A row of kelvo against its peer, with one figure per round of each, paired by round. A unit
     * ending in "/s" is a rate (higher is better), any other a time. $goal bounds the ratio
     * ("<= 1.2", ">= 1", "> 1") or, written "diff <= 1.5", kelvo's figure less the peer's.
     */
    public static function pair(string $name, string $peer, string $unit, array $kelvo, array $peerValues,
                                string $goal = ''): array
    {
        $ratios = array_map(fn($k, $p) => $k / max($p, 1e-12), $kelvo, $peerValues);
        $row = ['row' => $name, 'peer' => $peer, 'unit' => $unit, 'kelvo' => self::median($kelvo),
                'peer_value' => self::median($peerValues), 'ratio' => self::median($ratios),
                'lo' => min($ratios), 'hi' => max($ratios), 'rounds' => count($ratios), 'goal' => $goal];
        $subject = $row['ratio'];
        if (str_starts_with($goal, 'diff')) {
            $diffs = array_map(fn($k, $p) => $k - $p, $kelvo, $peerValues);
            $row += ['diff' => self::median($diffs), 'diff_lo' => min($diffs), 'diff_hi' => max($diffs)];
            $subject = $row['diff'];
        }
        $row['met'] = self::met($goal, $subject);
        return self::emit($row);
    }

    /**
     * A row without a peer: one figure per round; $goal bounds their median, or $figure when the
     * row's figure is not a median of the rounds (a percentile of all samples, the rounds' own
     * percentiles giving the spread).
     */
    public static function alone(string $name, string $unit, array $values, string $goal = '', ?float $figure = null): array
    {
        $row = ['row' => $name, 'peer' => '', 'unit' => $unit, 'kelvo' => $figure ?? self::median($values), 'peer_value' => null,
                'ratio' => null, 'lo' => min($values), 'hi' => max($values), 'rounds' => count($values),
                'goal' => $goal];
        $row['met'] = self::met($goal, $row['kelvo']);
        return self::emit($row);
    }

    /** A row that could not be measured, and why. */
    public static function failed(string $name, string $why): void
    {
        self::emit(['row' => $name, 'failed' => $why]);
    }

    /** Whether $value keeps the goal; null when there is none. */
    public static function met(string $goal, float $value): ?bool
    {
        if (!preg_match('/(<=|>=|<|>)\s*([0-9.]+)/', $goal, $m)) {
            return null;
        }
        $bound = (float) $m[2];
        return match ($m[1]) {
            '<=' => $value <= $bound,
            '>=' => $value >= $bound,
            '<' => $value < $bound,
            '>' => $value > $bound,
        };
    }

    /** "1.02-1.31": the lowest and highest of a row's rounds. */
    public static function spread(array $row, string $format = '%.2f'): string
    {
        return sprintf("$format-$format", $row['lo'], $row['hi']);
    }

    private static function emit(array $row): array
    {
        if (self::$rows) {
            echo json_encode($row, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE), "\n";
        }
        return $row;
    }
}
