<?php
// A php-fpm pool for benches and a FastCGI load generator of our own: a static pool on a free
// loopback port whose master loads the modules (so every worker inherits one shared arena), and
// requests kept in flight over non-blocking connections, one per request, as a web server without
// FastCGI keep-alive sends them.

final class FpmPool
{
    public int $port;
    private string $dir;
    /** @var resource */
    private $process;

    /** @param string[] $ini "name=value" directives for the master's command line, in order */
    public function __construct(string $script, int $workers, array $ini)
    {
        $binary = '/usr/sbin/php-fpm8.2';
        if (!is_executable($binary)) {
            throw new RuntimeException('php8.2-fpm is needed');
        }
        $this->dir = sys_get_temp_dir() . '/kelvo-bench-fpm-' . getmypid() . '-' . bin2hex(random_bytes(4));
        mkdir($this->dir);
        file_put_contents("$this->dir/page.php", $script);
        $this->port = freePort();
        file_put_contents("$this->dir/fpm.conf", implode("\n", [
            '[global]', "error_log = $this->dir/fpm.log", 'daemonize = no', "pid = $this->dir/fpm.pid",
            '[pool]', "listen = 127.0.0.1:$this->port", 'listen.backlog = 4096', 'pm = static',
            "pm.max_children = $workers", 'pm.max_requests = 0', 'clear_env = no', 'catch_workers_output = yes', '',
        ]));
        $command = ['/usr/sbin/php-fpm8.2', '-n', '-R', '-F', '-y', "$this->dir/fpm.conf"];
        foreach ($ini as $directive) {
            array_push($command, '-d', $directive);
        }
        $this->process = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$this->dir/out.log", 'a'],
                                              2 => ['file', "$this->dir/out.log", 'a']], $pipes);
        waitPort($this->port, fn() => 'php-fpm did not start: ' . $this->log());
    }

    /** CPU time the pool's workers (the master's children) have used so far, in nanoseconds. */
    public function workersCpuNs(): int
    {
        $master = proc_get_status($this->process)['pid'];
        $ns = 0;
        foreach (array_filter(explode("\n", trim((string) shell_exec("pgrep -P $master")))) as $pid) {
            $stat = @file_get_contents('/proc/' . (int) $pid . '/schedstat');
            $ns += $stat === false ? 0 : (int) strtok($stat, ' ');
        }
        return $ns;
    }

    /** Keeps the master and its workers on the CPUs of `$cpus` (taskset's list, as "0-3"). */
    public function pin(string $cpus): void
    {
        $master = proc_get_status($this->process)['pid'];
        $pids = [$master, ...array_filter(explode("\n", trim((string) shell_exec("pgrep -P $master"))))];
        foreach ($pids as $pid) {
            shell_exec('taskset -pc ' . escapeshellarg($cpus) . ' ' . (int) $pid . ' >/dev/null 2>&1');
        }
    }

    public function log(): string
    {
        return (string) @file_get_contents("$this->dir/out.log") . (string) @file_get_contents("$this->dir/fpm.log");
    }

    /** One request, waited for: its body, or null when it did not end normally. */
    public function request(string $query): ?string
    {
        $r = new FastCgiRequest($this->port, "$this->dir/page.php", $query);
        while (!$r->read()) {
            $read = [$r->socket];
            $none = null;
            stream_select($read, $none, $none, 5);
        }
        return $r->body();
    }

    /**
     * Keeps $inFlight requests of $query in flight for $seconds: the pages that ended within that
     * time, per second. A page whose body is not $expected counts as a failure.
     * @return array{0: float, 1: int} pages per second, failures
     */
    public function load(string $query, int $inFlight, float $seconds, string $expected): array
    {
        try {
            return self::loadOn($this->port, "$this->dir/page.php", $query, $inFlight, $seconds, $expected);
        } catch (RuntimeException $e) {
            throw new RuntimeException($e->getMessage() . ': ' . $this->log());
        }
    }

    /**
     * load() from $generators processes at once, the requests in flight shared among them, each kept
     * to the CPUs of $cpus when given: one PHP process writing and reading FastCGI records is slower
     * than a few workers serving short pages, and would measure itself.
     * @return array{0: float, 1: int} pages per second, failures
     */
    public function loadFrom(int $generators, ?string $cpus, string $query, int $inFlight, float $seconds,
                             string $expected): array
    {
        $running = [];
        for ($g = 0; $g < $generators; $g++) {
            $share = intdiv($inFlight, $generators) + ($g < $inFlight % $generators ? 1 : 0);
            $command = [PHP_BINARY, '-n', __DIR__ . '/fpm_load.php', (string) $this->port, "$this->dir/page.php",
                        $query, (string) $share, (string) $seconds, $expected];
            $process = proc_open($cpus === null ? $command : ['taskset', '-c', $cpus, ...$command],
                                 [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
            $running[] = [$process, $pipes];
        }
        $rate = 0.0;
        $failures = 0;
        foreach ($running as [$process, $pipes]) {
            $out = stream_get_contents($pipes[1]);
            $err = stream_get_contents($pipes[2]);
            proc_close($process);
            $result = json_decode($out, true);
            if (!is_array($result)) {
                throw new RuntimeException("a load generator failed: $out$err");
            }
            $rate += $result[0];
            $failures += $result[1];
        }
        return [$rate, $failures];
    }

    /** load() against the pool on $port serving $script, from any process. */
    public static function loadOn(int $port, string $script, string $query, int $inFlight, float $seconds,
                                  string $expected): array
    {
        $active = [];
        for ($i = 0; $i < $inFlight; $i++) {
            $active[] = new FastCgiRequest($port, $script, $query);
        }
        $start = hrtime(true);
        $end = $start + (int) ($seconds * 1e9);
        $pages = 0;
        $failures = 0;
        while ($active) {
            $read = [];
            foreach ($active as $i => $r) {
                if ($r->socket === null) { // not connected: counts as failed and leaves its slot
                    $failures++;
                    unset($active[$i]);
                    continue;
                }
                $read[$i] = $r->socket;
            }
            if (!$read) {
                break;
            }
            $none = null;
            if (stream_select($read, $none, $none, 5) === 0) {
                throw new RuntimeException('php-fpm stopped answering');
            }
            $now = hrtime(true);
            foreach (array_keys($read) as $i) {
                if (!$active[$i]->read()) {
                    continue;
                }
                if ($now <= $end) {
                    $active[$i]->body() === $expected ? $pages++ : $failures++;
                    $active[$i] = new FastCgiRequest($port, $script, $query);
                } else {
                    unset($active[$i]); // the drain after the time is up is not counted
                }
            }
        }
        return [$pages / (($end - $start) / 1e9), $failures];
    }

    public function __destruct()
    {
        proc_terminate($this->process, SIGTERM);
        for ($i = 0; $i < 500 && proc_get_status($this->process)['running']; $i++) {
            usleep(10000);
        }
        proc_close($this->process);
        array_map('unlink', glob("$this->dir/*"));
        rmdir($this->dir);
    }
}

/** One FastCGI request on a connection of its own, read without blocking; the server closes it at the end. */
final class FastCgiRequest
{
    /** @var resource|null null once ended, or when the connection could not be made */
    public $socket;
    private string $in = '';

    public function __construct(int $port, string $script, string $query)
    {
        $this->socket = @stream_socket_client("tcp://127.0.0.1:$port", $errno, $errstr, 5.0) ?: null;
        if ($this->socket === null) {
            return;
        }
        $params = '';
        foreach (['SCRIPT_FILENAME' => $script, 'REQUEST_METHOD' => 'GET', 'QUERY_STRING' => $query,
                  'GATEWAY_INTERFACE' => 'CGI/1.1', 'SERVER_PROTOCOL' => 'HTTP/1.1'] as $name => $value) {
            $params .= self::length($name) . self::length($value) . $name . $value;
        }
        $begin = pack('nCx5', 1, 0); // the responder role, no keep-alive
        fwrite($this->socket, self::record(1, $begin) . self::record(4, $params) . self::record(4, '') . self::record(5, ''));
        stream_set_blocking($this->socket, false);
    }

    private static function record(int $type, string $content): string
    {
        return pack('CCnnCx', 1, $type, 1, strlen($content), 0) . $content;
    }

    private static function length(string $text): string
    {
        return strlen($text) < 128 ? chr(strlen($text)) : pack('N', strlen($text) | 0x80000000);
    }

    /** Takes what arrived; true once the connection has ended (read the body then). */
    public function read(): bool
    {
        $chunk = $this->socket === null ? false : @fread($this->socket, 65536);
        if ($chunk !== false && $chunk !== '') {
            $this->in .= $chunk;
            return false;
        }
        if ($this->socket !== null && !feof($this->socket)) {
            return false;
        }
        if ($this->socket !== null) {
            fclose($this->socket);
            $this->socket = null;
        }
        return true;
    }

    /** The response's body (headers cut), or null when the request did not end normally. */
    public function body(): ?string
    {
        $out = '';
        for ($at = 0; $at + 8 <= strlen($this->in);) {
            $h = unpack('Cversion/Ctype/nid/nlength/Cpadding', substr($this->in, $at, 7));
            $content = substr($this->in, $at + 8, $h['length']);
            $at += 8 + $h['length'] + $h['padding'];
            if ($h['type'] === 6) {
                $out .= $content;
            } elseif ($h['type'] === 3) {
                $cut = strpos($out, "\r\n\r\n");
                return $cut === false ? $out : substr($out, $cut + 4);
            }
        }
        return null;
    }
}

function freePort(): int
{
    $s = stream_socket_server('tcp://127.0.0.1:0');
    $name = stream_socket_get_name($s, false);
    fclose($s);
    return (int) substr($name, strrpos($name, ':') + 1);
}

/** Waits until something listens on the port; a busy machine starts servers slowly. */
function waitPort(int $port, callable $failure): void
{
    for ($i = 0; $i < 3000; $i++) {
        if ($s = @stream_socket_client("tcp://127.0.0.1:$port", $errno, $errstr, 0.1)) {
            fclose($s);
            return;
        }
        usleep(10000);
    }
    throw new RuntimeException($failure());
}
