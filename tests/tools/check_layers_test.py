#!/usr/bin/env python3
"""The layer check accepts includes that point down and refuses the others."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layers')


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as out:
                out.write(text)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return result.returncode, result.stdout


TABLE = 'low:\nlow/net: low\nhigh: low\n'
BASE = {
    'cmake/layers.txt': TABLE,
    'src/low/base.h': '#pragma once\n',
    'src/low/internal/detail.h': '#pragma once\n',
    'src/low/base.cc': '#include "low/base.h"\n#include "low/internal/detail.h"\n',
    'src/high/top.h': '#include "low/base.h"\n#include <vector>\n',
    'tests/low/base_test.cc': '#include "low/internal/detail.h"\n#include "support/temp_dir.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def test_includes_that_point_down_pass(self):
        self.assertEqual(run_check(BASE), (0, ''))

    def test_offences_are_refused(self):
        cases = {
            'upward include': ({'src/low/up.cc': '#include "high/top.h"\n'}, 'low may not include high/top.h'),
            'nested row is not its parent': ({'src/low/net/n.cc': '#include "high/top.h"\n'},
                                             'low/net may not include'),
            'sibling reaches a nested row': ({'src/high/h.cc': '#include "low/net/n.h"\n'},
                                             'high may not include low/net/n.h'),
            'internal header from another folder': ({'src/high/h.cc': '#include "low/internal/detail.h"\n'},
                                                    'internal to low'),
            'test reaching up': ({'tests/low/t.cc': '#include "high/top.h"\n'}, 'low may not include'),
            'folder without a row': ({'src/stray/s.cc': '\n'}, 'has no row'),
            'row naming a later row': ({'cmake/layers.txt': 'low: high\nhigh: low\n'},
                                       'names high, which is not a row above it'),
        }
        for name, (extra, expected) in cases.items():
            with self.subTest(name):
                code, output = run_check({**BASE, **extra})
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)


if __name__ == '__main__':
    unittest.main()
