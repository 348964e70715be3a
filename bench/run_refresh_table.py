#!/usr/bin/python3
"""The refresh's figures as ratios in one run: each row against `cp` of the same seven
source files over their previous copies, measured in the same round just before it.

Trees: the demo generator's (50,000 items x 10 stores), /work/shared/bench/big_tree.py's
(50,000 items x 10 stores, every item in every store) and the same with 200,000 items
(2,000,000 balance rows). Rows, each for one or two builds (before and after a change,
interleaved round by round so both see the same machine):

  show after a posting      tallomir-cli show --store 1 after one balance changed
  show unchanged            the same again, sources unchanged, a new process
  window after a change     the main window offscreen (tallomir-bench-refresh-window)
  window repeated           the window's timer refresh with the sources unchanged
  stages                    tallomir-bench-refresh's breakdown of a refresh after a change
  export after a posting    tallomir-cli export into a new workbook, as the ratio of the
                            dbfread + openpyxl script's time (bench/data/export_reference.py)
                            to ours; the same unchanged
  peak memory               of the show runs, against the size of the balance table

    bench/run_refresh_table.py [--after BUILD] [--before BUILD] [--work DIR] [--rounds N]
                               [--trees demo,big,huge]

BUILD is a build directory (bin/ under it); --before is optional (a build of an older
commit in a directory of its own), made for instance so:

    git archive 532af32 | tar -x -C /tmp/before
    cmake -S /tmp/before -B /tmp/before/build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOMIR_BUILD_TESTS=OFF
    cmake --build /tmp/before/build -j6

The machine may be shared: the rows give the range of the rounds' ratios, min-max, and the
median time; the CPU seconds of the show runs are the steadier comparison under load.
"""
import argparse
import configparser
import datetime
import os
import re
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BIG_TREE = '/work/shared/bench/big_tree.py'
PYTHON = '/usr/bin/python3'


LAST_CPU = [0.0]   # user + system seconds of the last run()


def run(cmd, out=subprocess.DEVNULL, env=None):
    """Runs `cmd`; returns (wall seconds, peak RSS in KiB); its CPU seconds go to LAST_CPU."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    LAST_CPU[0] = usage.ru_utime + usage.ru_stime
    proc.returncode = os.waitstatus_to_exitcode(status)
    errors = proc.stderr.read().decode(errors='replace')
    if proc.returncode != 0:
        sys.exit('failed (%d): %s\n%s' % (proc.returncode, ' '.join(cmd), errors))
    return seconds, usage.ru_maxrss


def find(directory, name):
    """`name` in `directory` without regard to case, as the program finds it."""
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    sys.exit('no %s in %s' % (name, directory))


class Tree:
    def __init__(self, name, work, after_bin):
        self.name = name
        self.root = os.path.join(work, name)
        base = os.path.join(self.root, 'base')
        if not os.path.exists(os.path.join(base, 'tallomir.cfg')):
            shutil.rmtree(self.root, ignore_errors=True)
            os.makedirs(self.root)
            if name == 'demo':
                run([os.path.join(after_bin, 'tallomir-demo'), '--out', os.path.join(self.root, 'acc'),
                     '--items', '50000', '--stores', '10', '--seed', '1', '--config', base])
            else:
                items = '200000' if name == 'huge' else '50000'
                run([PYTHON, BIG_TREE, self.root, '--items', items, '--stores', '10'])
                os.rename(os.path.join(self.root, 'prog'), base)
        config = configparser.ConfigParser(interpolation=None)
        with open(os.path.join(base, 'tallomir.cfg'), encoding='cp1251') as f:
            config.read_file(f)
        task = config['Store1']
        self.accounting = task['Path']
        self.store = task['Store']
        self.balance_kind = '2' if task['OstType'] == 'Свободное' else '1'
        month = datetime.date.today().strftime('%m%y')
        ck = find(self.accounting, 'dbf_ck')
        s = find(self.accounting, 'dbf_s')
        self.balance = find(ck, 'ost_%s.dbf' % month)
        self.sources = [self.balance, find(s, 'sc_pdr.dbf'), find(s, 'mc_gr.dbf'), find(s, 'mc_pgr.dbf'),
                        find(ck, 'ck_nspr.dbf')]
        self.cp_target = os.path.join(self.root, 'cp')
        os.makedirs(self.cp_target, exist_ok=True)
        self.posting = 0

    def program(self, label, bin_dir):
        """The program directory of one build: its own snapshot, its own templates."""
        directory = os.path.join(self.root, 'prog-' + label)
        os.makedirs(directory, exist_ok=True)
        shutil.copy(os.path.join(self.root, 'base', 'tallomir.cfg'), directory)
        for template in ('alx_ost.alx', 'alx_edizm.alx'):
            shutil.copy(os.path.join(bin_dir, template), directory)
        return directory

    def cp(self, program):
        files = self.sources + [os.path.join(program, 'alx_ost.alx'), os.path.join(program, 'alx_edizm.alx')]
        return run(['cp'] + files + [self.cp_target])[0]

    def post(self):
        """One balance changed in place, as a posting does, written five seconds ago."""
        self.posting += 1
        with open(self.balance, 'r+b') as f:
            header = f.read(32)
            records, header_length, record_length = struct.unpack('<IHH', header[4:12])
            offset, at = 1, 32
            while True:
                f.seek(at)
                descriptor = f.read(32)
                if descriptor[:1] == b'\r' or len(descriptor) < 32:
                    sys.exit('no KOLVS in %s' % self.balance)
                if descriptor[:11].rstrip(b'\0') == b'KOLVS':
                    length = descriptor[16]
                    break
                offset += descriptor[16]
                at += 32
            f.seek(header_length + (records // 2) * record_length + offset)
            f.write(('%d.000' % (1000 + self.posting % 1000)).rjust(length).encode())
        posted = time.time() - 5
        os.utime(self.balance, (posted, posted))


class Build:
    def __init__(self, label, directory):
        self.label = label
        self.bin = os.path.join(os.path.abspath(directory), 'bin')
        if not os.path.exists(os.path.join(self.bin, 'tallomir-cli')):
            sys.exit('no tallomir-cli in %s' % self.bin)

    def tool(self, name):
        return os.path.join(self.bin, name)


def bench_lines(cmd, env=None):
    proc = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if proc.returncode != 0:
        sys.exit('failed: %s\n%s' % (' '.join(cmd), proc.stderr))
    return proc.stdout


def seconds_of(text, caption):
    match = re.search(re.escape(caption) + r'\s*([0-9.]+) s', text)
    return float(match.group(1)) if match else None


def measure_round(tree, build, program, results, python_seconds, with_window):
    def note(row, value):
        results.setdefault((tree.name, row, build.label), []).append(value)

    cli = build.tool('tallomir-cli')
    show = [cli, 'show', '--dir', program, '--store', '1']
    output = os.path.join(tree.root, 'show-%s.txt' % build.label)
    balance_mib = os.path.getsize(tree.balance) / 1048576

    tree.post()
    cp = tree.cp(program)
    with open(output, 'wb') as out:
        seconds, rss = run(show, out)
    note('show after a posting', (seconds / cp, seconds))
    note('  CPU, seconds (after a posting)', (LAST_CPU[0], LAST_CPU[0]))
    note('peak memory, x the balance table', (rss / 1024 / balance_mib, rss / 1024))
    cp = tree.cp(program)
    with open(output, 'wb') as out:
        seconds, _ = run(show, out)
    note('show unchanged, new process', (seconds / cp, seconds))
    note('  CPU, seconds (unchanged)', (LAST_CPU[0], LAST_CPU[0]))

    if python_seconds is not None:
        book = os.path.join(tree.root, 'book-%s.xlsx' % build.label)
        for row, posted in (('export after a posting', True), ('export unchanged', False)):
            if posted:
                tree.post()
            if os.path.exists(book):
                os.remove(book)
            seconds, _ = run([cli, 'export', '--dir', program, '--store', '1', book])
            note(row + ', x faster than the script', (python_seconds / seconds, seconds))

    if with_window:
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
        text = bench_lines([build.tool('tallomir-bench-refresh-window'), '--dir', program, '--store', '1',
                            '--repeat', '3'], env)
        cp = seconds_of(text, 'cp of the same files:')
        for row, caption in (('window after a change', 'window refresh after one change:'),
                             ('window repeated', 'window refresh repeated:')):
            seconds = seconds_of(text, caption)
            note(row, (seconds / cp, seconds))
        text = bench_lines([build.tool('tallomir-bench-refresh'), '--dir', program, '--store', '1',
                            '--repeat', '3', '--templates', build.bin])
        cp = seconds_of(text, 'cp over the previous copies:')
        for row, caption in (('refresh after a change', 'refresh after one change:'),
                             ('  snapshot and conversion', 'snapshot and conversion:'),
                             ('  directory and query', 'directory and query:'),
                             ('  walk into grid rows', 'walk into grid rows:'),
                             ('refresh repeated, same session', 'refresh repeated, unchanged:'),
                             ('refresh repeated, new session', 'the same in a new session:')):
            seconds = seconds_of(text, caption)
            if seconds is not None:
                note(row, (seconds / cp, seconds))


def python_export(tree, round_):
    book = os.path.join(tree.root, 'python.xlsx')
    if os.path.exists(book):
        os.remove(book)
    sheet = datetime.date.today().strftime('%d.%m.%Y')
    return run([PYTHON, os.path.join(HERE, 'data', 'export_reference.py'), tree.accounting, tree.store,
                tree.balance_kind, sheet, book])[0]


def range_text(values, row):
    """"low-high (median)": of the ratios, and of the seconds (or MiB) behind them."""
    ratios = [v[0] for v in values]
    measured = sorted(v[1] for v in values)
    median = measured[len(measured) // 2]
    low, high = min(ratios), max(ratios)
    span = '%.2f' % low if abs(high - low) < 0.005 else '%.2f-%.2f' % (low, high)
    if 'CPU' in row:
        return '%.3f-%.3f s' % (low, high)
    return '%s (%s)' % (span, ('%.0f MiB' % median) if 'memory' in row else '%.3f s' % median)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--after', default=os.path.join(HERE, '..', 'build', 'release'))
    parser.add_argument('--before')
    parser.add_argument('--work', default=os.path.join(os.environ.get('TMPDIR', '/tmp'), 'tallomir-refresh-table'))
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--trees', default='demo,big,huge')
    args = parser.parse_args()

    builds = [Build('after', args.after)]
    if args.before:
        builds.insert(0, Build('before', args.before))
    results = {}
    trees = args.trees.split(',')
    for name in trees:
        tree = Tree(name, os.path.abspath(args.work), builds[-1].bin)
        programs = {build.label: tree.program(build.label, build.bin) for build in builds}
        for build in builds:   # the first copies, for cp and each build to copy over
            tree.cp(programs[build.label])
            run([build.tool('tallomir-cli'), 'show', '--dir', programs[build.label], '--store', '1'])
        for round_ in range(args.rounds):
            python_seconds = python_export(tree, round_) if name != 'huge' else None
            order = builds if round_ % 2 == 0 else list(reversed(builds))
            for build in order:
                measure_round(tree, build, programs[build.label], results, python_seconds, name != 'huge')
            print('.', end='', flush=True, file=sys.stderr)
        if len(builds) > 1:
            # Both over the same sources: the lists must be the same bytes.
            shown = []
            for build in builds:
                output = os.path.join(tree.root, 'show-%s.txt' % build.label)
                with open(output, 'wb') as out:
                    run([build.tool('tallomir-cli'), 'show', '--dir', programs[build.label], '--store', '1'], out)
                with open(output, 'rb') as f:
                    shown.append(f.read())
            print('\n%s: the builds show %s' % (name, 'the same bytes' if shown[0] == shown[1] else 'DIFFERENT LISTS'))

    rows = []
    for (tree, row, label) in results:
        if (tree, row) not in rows:
            rows.append((tree, row))
    print()
    header = '%-6s %-46s' % ('tree', 'row: x cp, unless said') + ''.join('%-26s' % b.label for b in builds)
    print(header)
    print('-' * len(header))
    for tree, row in rows:
        line = '%-6s %-46s' % (tree, row)
        for build in builds:
            values = results.get((tree, row, build.label))
            line += '%-26s' % (range_text(values, row) if values else '-')
        print(line)


if __name__ == '__main__':
    main()
