--TEST--
A shard that cannot be attached is warned about with the same line followed by what its link met: refused, no password for a server that wants one, a wrong password, a socket that is not there
--EXTENSIONS--
kelvo
session
--INI--
kelvo.default_pconnect=0
--FILE--
<?php
require __DIR__ . '/session.inc';
require __DIR__ . '/../inc/own_server.inc';
$down = new OwnServer();
$down->stop();
$acl = (int) kelvo_test_env('KELVO_TEST_ACL_PORT');
$cases = [
    'refused' => kelvo_session_url($down->port),
    'no password' => kelvo_session_url($acl),
    'wrong password' => kelvo_session_url($acl, 'auth=wrong'),
    'missing socket' => sys_get_temp_dir() . '/kelvo-no-such.sock',
];
foreach ($cases as $what => $path) {
    echo "$what:\n";
    kelvo_session_settings($path);
    set_error_handler(function (int $no, string $text) {
        if (str_contains($text, 'Failed to attach')) {
            echo preg_replace('/:\d+\?/', ':PORT?', $text), "\n";
        }
        return true;
    });
    kelvo_session_open('reason1');
    restore_error_handler();
}
ob_end_flush();
?>
--EXPECTF--
refused:
session_start(): Failed to attach - shard: 0, uri: 'tcp://default@127.0.0.1:PORT?cache=0&tracking=0': Connection refused
no password:
session_start(): Failed to attach - shard: 0, uri: 'tcp://default@127.0.0.1:PORT?cache=0&tracking=0': Invalid username-password pair or user is disabled
wrong password:
session_start(): Failed to attach - shard: 0, uri: 'tcp://default@127.0.0.1:PORT?cache=0&tracking=0': Invalid username-password pair or user is disabled
missing socket:
session_start(): Failed to attach - shard: 0, uri: 'unix://default@%s/kelvo-no-such.sock?cache=0&tracking=0': No such file or directory '%s/kelvo-no-such.sock'
