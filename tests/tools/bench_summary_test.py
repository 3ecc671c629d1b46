#!/usr/bin/env python3
"""The benchmark summary pairs our benchmarks with their peers' by name (and by argument), reads
medians in any time unit, puts the ratio the right way round, judges each goal, and says when a
benchmark is missing."""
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
}


def summary(window):
    with tempfile.TemporaryDirectory() as results:
        for program, benchmarks in RESULTS.items():
            with open(os.path.join(results, program + '.json'), 'w', encoding='utf-8') as out:
                json.dump({'context': {}, 'benchmarks': benchmarks}, out)
        result = subprocess.run([sys.executable, SCRIPT, results, window], capture_output=True,
                                text=True)
    rows = {}
    for line in result.stdout.splitlines()[2:]:
        cells = [cell for cell in line.split('  ') if cell.strip()]
        rows[cells[0].strip()] = [cell.strip() for cell in cells[1:]]
    return result.returncode, rows, result.stdout


class BenchSummaryTest(unittest.TestCase):
    def test_rows(self):
        code, rows, output = summary('0.35')
        expected = {
            'BM_Script_IntLoop': ['Lua', '500 us', '1 ms', '2.00x', '>= 1.0x', 'yes'],
            'BM_Script_Fib': ['Lua', '4 ms', '2 ms', '0.50x', '>= 1.0x', 'NO'],
            'BM_Script_MethodCalls': ['Lua', '1 ms', '1 ms', '1.00x', '>= 1.0x', 'yes'],
            'BM_ReadContainerText/0': ['RapidJSON', '10 ms', '20 ms', '2.00x', '>= 1.0x', 'yes'],
            'BM_ReadContainerText/1': ['RapidJSON', '40 ms', '15 ms', '0.38x', '>= 1.0x', 'NO'],
            'BM_ReadContainerTbin/0': ['RapidJSON', '4 ms', '20 ms', '5.00x', '>= 2.0x', 'yes'],
            'BM_ReadContainerTbin/1': ['RapidJSON', '10 ms', '15 ms', '1.50x', '>= 2.0x', 'NO'],
            'BM_FileSerializerRead': ['cereal', '2 ms', '3 ms', '1.50x', '>= 1.0x', 'yes'],
            'BM_FileSerializerWrite': ['cereal', '-', '-',
                                       'missing: BM_FileSerializerWrite, BM_CerealWrite',
                                       '>= 1.0x', 'NO'],
            'BM_EntityUpdatePass': ['Eigen', '1.1 ms', '1 ms', '0.91x (ours/Eigen 1.10x)',
                                    'ours/Eigen <= 1.2x', 'yes'],
            'time to window (median)': ['-', '0.350 s', '-', '-', '< 0.3 s', 'NO'],
        }
        for name, cells in expected.items():
            with self.subTest(name):
                self.assertEqual(rows.get(name), cells, output)
        self.assertEqual(code, 1, 'a missing benchmark must fail the summary')

    def test_window_goal_and_missing_measure(self):
        _, rows, output = summary('0.299')
        self.assertEqual(rows['time to window (median)'][-1], 'yes', output)
        _, rows, output = summary('')
        self.assertEqual(rows['time to window (median)'][-3:], ['not measured', '< 0.3 s', 'NO'],
                         output)


if __name__ == '__main__':
    unittest.main()
