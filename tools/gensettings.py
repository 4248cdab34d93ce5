#!/usr/bin/env python3
"""Writes everything that lists the module's INI directives from tools/settings.tsv.

    tools/gensettings.py           rewrite src/module/ini_entries.h (the directive table the module
                                   registers), the settings tables of README.md (between its two
                                   settings markers) and the sample kelvo.ini
    tools/gensettings.py --check   exit 1 when one of them differs from what the data file gives
"""
import os
import sys
import textwrap
from collections import OrderedDict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, 'tools', 'settings.tsv')
HEADER = os.path.join(ROOT, 'src', 'module', 'ini_entries.h')
README = os.path.join(ROOT, 'README.md')
SAMPLE = os.path.join(ROOT, 'kelvo.ini')

BEGIN = '<!-- settings: written by tools/gensettings.py from tools/settings.tsv -->'
END = '<!-- end of settings -->'

# changeable -> (the engine's modifiable mask, where README says it may be set)
CHANGEABLE = {
    'startup': ('0', 'php.ini'),
    'system': ('PHP_INI_SYSTEM', 'php.ini'),
    'all': ('PHP_INI_ALL', 'anywhere'),
}


class Setting:
    def __init__(self, fields, line):
        if len(fields) != 6:
            sys.exit(f'tools/settings.tsv:{line}: 6 tab-separated columns expected, got {len(fields)}')
        self.name, self.default, self.changeable, handler, self.group, self.what = fields
        if self.changeable not in CHANGEABLE:
            sys.exit(f'tools/settings.tsv:{line}: changeable must be one of {", ".join(CHANGEABLE)}')
        self.handler = None if handler == '-' else handler


def read_settings():
    settings = []
    with open(DATA, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            settings.append(Setting(line.split('\t'), number))
    return settings


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def header_text(settings):
    lines = ['/* Written by tools/gensettings.py from tools/settings.tsv: change those, not this file. */',
             'PHP_INI_BEGIN()']
    for s in settings:
        mask = CHANGEABLE[s.changeable][0]
        lines.append(f'PHP_INI_ENTRY({c_string(s.name)}, {c_string(s.default)}, {mask}, {s.handler or "nullptr"})')
    lines.append('PHP_INI_END()')
    return '\n'.join(lines) + '\n'


def grouped(settings):
    groups = OrderedDict()
    for s in settings:
        groups.setdefault(s.group, []).append(s)
    return groups


def readme_tables(settings):
    out = [BEGIN, '']
    for group, members in grouped(settings).items():
        out += [f'**{group}**', '', '| directive | default | set in | what it does |', '|---|---|---|---|']
        for s in members:
            default = f'`{s.default}`' if s.default else '(empty)'
            out.append(f'| `{s.name}` | {default} | {CHANGEABLE[s.changeable][1]} | {s.what} |')
        out.append('')
    out.append(END)
    return '\n'.join(out)


def readme_text(settings):
    with open(README, encoding='utf-8') as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        sys.exit(f'README.md: the markers {BEGIN} and {END} are missing')
    return text[:start] + readme_tables(settings) + text[end + len(END):]


def comment(text, note=''):
    # The note stays on one line: a non-breaking space holds it together while wrapping.
    plain = (text + (' ' + note.replace(' ', '\u00a0') if note else '')).replace('`', '')
    return ['; ' + line.replace('\u00a0', ' ') for line in textwrap.wrap(plain, width=98)]


def sample_text(settings):
    out = [
        '; kelvo: a RESP client with one cache of server data shared by every PHP worker of a host.',
        '; Written by tools/gensettings.py from tools/settings.tsv.',
        ';',
        '; On Debian: copy to /etc/php/8.2/mods-available/kelvo.ini, run "phpenmod kelvo" and restart',
        '; php-fpm. Every setting is listed with its default, commented out: uncomment what you change.',
        '; Settings marked "php.ini only" are read once, when the process that loads the module starts.',
        '; priority=20',
        'extension=kelvo.so',
    ]
    for group, members in grouped(settings).items():
        out += ['', f'; --- {group} ---']
        for s in members:
            out.append('')
            out += comment(s.what, '' if s.changeable == 'all' else '(php.ini only)')
            out.append(f';{s.name} = {s.default}'.rstrip())
    return '\n'.join(out) + '\n'


def outputs(settings):
    return [(HEADER, header_text(settings)), (README, readme_text(settings)), (SAMPLE, sample_text(settings))]


def main():
    check = sys.argv[1:] == ['--check']
    stale = []
    for path, text in outputs(read_settings()):
        current = open(path, encoding='utf-8').read() if os.path.exists(path) else None
        if current == text:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
    if stale:
        print('stale (run tools/gensettings.py): ' + ', '.join(stale), file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main()
