#!/usr/bin/env python3
"""The benchmark summary pairs our benchmarks with their peers' by name (and by argument), reads
medians in any time unit, puts the ratio the right way round, judges each goal, says when a
benchmark is missing, and marks a figure more than 15% worse than the one it recorded last."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                      'bench_summary.py')


def runs(name, median, unit='ms', mean=None):
    """The aggregates Google Benchmark writes for a repeated benchmark."""
    rows = [('median', median), ('mean', median if mean is None else mean), ('stddev', 0.1)]
    return [{'name': f'{name}_{aggregate}', 'run_name': name, 'run_type': 'aggregate',
             'aggregate_name': aggregate, 'real_time': time, 'time_unit': unit}
            for aggregate, time in rows]


RESULTS = {
    'interpreter_bench': (
        # Ours in microseconds, Lua's in milliseconds; the mean must not be taken.
        runs('BM_Script_IntLoop', 500, 'us', mean=5000) + runs('BM_Lua_IntLoop', 1.0) +
        runs('BM_Script_Fib', 4.0) + runs('BM_Lua_Fib', 2.0) +
        runs('BM_Script_MethodCalls', 1.0) + runs('BM_Lua_MethodCalls', 1.0) +
        runs('BM_Script_Concat', 1.0) + runs('BM_Lua_Concat', 1.5) +
        runs('BM_Script_NativeCalls', 1.0) + runs('BM_Lua_NativeCalls', 1.0)),
    'container_read_bench': (
        runs('BM_ReadContainerText/0', 10) + runs('BM_ReadContainerText/1', 40) +
        runs('BM_ReadContainerTbin/0', 4) + runs('BM_ReadContainerTbin/1', 10) +
        runs('BM_RapidJsonDom/0', 20) + runs('BM_RapidJsonDom/1', 15)),
    # A single run without repetitions counts as its own median; the write pair is missing.
    'script_serializer_bench': [
        {'name': 'BM_FileSerializerRead', 'run_type': 'iteration', 'real_time': 2.0,
         'time_unit': 'ms'},
        {'name': 'BM_CerealRead', 'run_type': 'iteration', 'real_time': 3.0, 'time_unit': 'ms'}],
    'entity_update_bench': runs('BM_EntityUpdatePass', 1.1) + runs('BM_EigenDirtySubtrees', 1.0),
    # One of ours against two peers, per argument; a peer without arguments serves every one.
    'fft_bench': (runs('BM_FftTsr/1024', 3) + runs('BM_FftFftw/1024', 1) +
                  runs('BM_FftKiss/1024', 4)),
    'widget_layout_bench': runs('BM_LibraryLayoutFullPass/100', 2) + runs('BM_ImGuiFrame', 1),
    # A row without a goal.
    'physics_step_bench': runs('BM_OurStep', 10) + runs('BM_LibraryStep', 8),
}


def summary(pinned, unpinned='0.2', last=None):
    with tempfile.TemporaryDirectory() as results:
        for program, benchmarks in RESULTS.items():
            with open(os.path.join(results, program + '.json'), 'w', encoding='utf-8') as out:
                json.dump({'context': {}, 'benchmarks': benchmarks}, out)
        command = [sys.executable, SCRIPT, results, '--window-pinned', pinned,
                   '--window-unpinned', unpinned]
        result = subprocess.run(command + (['--last', last] if last else []),
                                capture_output=True, text=True)
    rows = {}
    for line in result.stdout.splitlines()[2:]:
        cells = [cell for cell in line.split('  ') if cell.strip()]
        key = cells[0].strip() + (' vs ' + cells[1].strip() if cells[1].strip() != '-' else '')
        rows[key] = [cell.strip() for cell in cells[1:]]
    return result.returncode, rows, result.stdout


class BenchSummaryTest(unittest.TestCase):
    def test_rows(self):
        code, rows, output = summary('0.35')
        expected = {
            'BM_Script_IntLoop vs Lua': ['Lua', '500 us', '1 ms', '2.00x', '>= 1.0x', 'yes'],
            'BM_Script_Fib vs Lua': ['Lua', '4 ms', '2 ms', '0.50x', '>= 1.0x', 'NO'],
            'BM_Script_MethodCalls vs Lua': ['Lua', '1 ms', '1 ms', '1.00x', '>= 1.0x', 'yes'],
            'BM_ReadContainerText/0 vs RapidJSON': ['RapidJSON', '10 ms', '20 ms', '2.00x',
                                                    '>= 1.0x', 'yes'],
            'BM_ReadContainerText/1 vs RapidJSON': ['RapidJSON', '40 ms', '15 ms', '0.38x',
                                                    '>= 1.0x', 'NO'],
            'BM_ReadContainerTbin/0 vs RapidJSON': ['RapidJSON', '4 ms', '20 ms', '5.00x',
                                                    '>= 2.0x', 'yes'],
            'BM_ReadContainerTbin/1 vs RapidJSON': ['RapidJSON', '10 ms', '15 ms', '1.50x',
                                                    '>= 2.0x', 'NO'],
            'BM_FileSerializerRead vs cereal': ['cereal', '2 ms', '3 ms', '1.50x', '>= 1.0x',
                                                'yes'],
            'BM_FileSerializerWrite vs cereal': ['cereal', '-', '-',
                                                 'missing: BM_FileSerializerWrite, BM_CerealWrite',
                                                 '>= 1.0x', 'NO'],
            'BM_EntityUpdatePass vs Eigen': ['Eigen', '1.1 ms', '1 ms', '0.91x (ours/Eigen 1.10x)',
                                             'ours/Eigen <= 1.2x', 'yes'],
            'BM_FftTsr/1024 vs FFTW': ['FFTW', '3 ms', '1 ms', '0.33x', '>= 0.67x', 'NO'],
            'BM_FftTsr/1024 vs KissFFT': ['KissFFT', '3 ms', '4 ms', '1.33x', '>= 1.0x', 'yes'],
            'BM_LibraryLayoutFullPass/100 vs ImGui': ['ImGui', '2 ms', '1 ms', '0.50x', '>= 1.0x',
                                                      'NO'],
            'BM_OurStep vs Bullet': ['Bullet', '10 ms', '8 ms', '0.80x', '\u2014', '\u2014'],
            'time to window (pinned, median)': ['-', '0.350 s', '-', '-', '< 0.3 s', 'NO'],
            'time to window (unpinned, median)': ['-', '0.200 s', '-', '-', '< 0.3 s', 'yes'],
        }
        for name, cells in expected.items():
            with self.subTest(name):
                # The last cell is the trend, which needs a record (see test_regressions).
                self.assertEqual(rows.get(name, [])[:-1], cells, output)
        self.assertEqual(code, 1, 'a missing benchmark must fail the summary')

    def test_window_goal_and_missing_measure(self):
        _, rows, output = summary('0.299')
        self.assertEqual(rows['time to window (pinned, median)'][-2], 'yes', output)
        _, rows, output = summary('')
        self.assertEqual(rows['time to window (pinned, median)'][-4:],
                         ['not measured', '< 0.3 s', 'NO', '-'], output)

    def test_regressions(self):
        with tempfile.TemporaryDirectory() as folder:
            last = os.path.join(folder, 'last.tsv')
            with open(last, 'w', encoding='utf-8') as out:
                # IntLoop now 2.00x: 2.36 is more than 15% better, Fib's 0.58 is not. The
                # window is a time: 0.35 s is a speed more than 15% below 0.29 s's (0.30 s
                # would not be), and 0.2 s is faster than 0.24 s. A row that was not measured
                # keeps its figure.
                out.write('# comment\n'
                          'BM_Script_IntLoop vs Lua\t2.36\n'
                          'BM_Script_Fib vs Lua\t0.58\n'
                          'BM_FileSerializerWrite vs cereal\t0.9\n'
                          'time to window (pinned, median)\t0.29\n'
                          'time to window (unpinned, median)\t0.24\n')
            _, rows, output = summary('0.35', '0.2', last)
            self.assertEqual(rows['BM_Script_IntLoop vs Lua'][-1], '2.36 REGRESSED', output)
            self.assertEqual(rows['BM_Script_Fib vs Lua'][-1], '0.58', output)
            self.assertEqual(rows['BM_Script_MethodCalls vs Lua'][-1], 'new', output)
            self.assertEqual(rows['time to window (pinned, median)'][-1], '0.29 REGRESSED',
                             output)
            self.assertEqual(rows['time to window (unpinned, median)'][-1], '0.24', output)
            with open(last, encoding='utf-8') as record:
                figures = dict(line.rstrip('\n').split('\t') for line in record
                               if not line.startswith('#'))
            self.assertEqual(figures['BM_Script_IntLoop vs Lua'], '2', output)
            self.assertEqual(figures['BM_FileSerializerWrite vs cereal'], '0.9', output)
            self.assertEqual(figures['time to window (pinned, median)'], '0.35', output)
            # This run's figures are the record now: the same run again regresses nothing.
            _, rows, output = summary('0.35', '0.2', last)
            self.assertNotIn('REGRESSED', output)


if __name__ == '__main__':
    unittest.main()
