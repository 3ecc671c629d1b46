#!/usr/bin/env python3
"""The layer check accepts a tree that keeps the layer table and refuses each kind of offence:
upward includes, upward forward declarations, members defined outside their class's row, link
lines that do not match the table or the includes, and a table of the wrong shape."""
import os
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layers')
EXCEPTIONS = 'cmake/layer_exceptions.txt'


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as out:
                out.write(text)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return result.returncode, result.stdout


def run_checks(extras):
    """run_check of BASE with each of the extras, side by side: name -> (code, output)."""
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        return dict(zip(extras, pool.map(lambda extra: run_check({**BASE, **extra}), extras.values())))


IN_TSR = 'namespace tsr {{\n{}\n}}  // namespace tsr\n'.format
TABLE = ('low:\n  low/net: low\n  low/gtk: low\n  low/headless: low\nhigh: low\n'
         'top: high low low/net low/gtk low/headless\n')
BASE = {
    'cmake/layers.txt': TABLE,
    'src/low/CMakeLists.txt': 'tsr_add_library(tsr_low PUBLIC Threads::Threads PRIVATE CURL::libcurl)\n',
    'src/low/base.h': ('#pragma once\nnamespace tsr {\n\n'
                       'class Base {\n public:\n  Base();\n  void Run();\n  static int count;\n'
                       '  struct Inner {\n    void Step();\n  };\n};\n\n'
                       'template <typename T>\nclass Box {\n  void Put(T value);\n};\n\n'
                       '}  // namespace tsr\n'),
    'src/low/base.cc': ('#include "low/base.h"\n#include "low/internal/detail.h"\n\nnamespace tsr {\n\n'
                        'Base::Base() = default;\nvoid Base::Run() {}\nint Base::count = 0;\n'
                        'void Base::Inner::Step() {}\n\n}  // namespace tsr\n'),
    'src/low/internal/detail.h': '#pragma once\n',
    # Only headers: an INTERFACE library.
    'src/low/net/CMakeLists.txt': 'tsr_add_library(tsr_low_net PUBLIC tsr_low)\n',
    'src/low/net/n.h': '#pragma once\n#include "low/base.h"\n',
    # One library name in two folders; an option builds one of them.
    'src/low/gtk/CMakeLists.txt': ('if(WITH_GTK)\n'
                                   '  tsr_add_library(tsr_window PUBLIC tsr_low PRIVATE PkgConfig::GTK3)\n'
                                   'endif()\n'),
    'src/low/gtk/window.cc': '#include "low/base.h"\n',
    'src/low/headless/CMakeLists.txt': ('if(NOT WITH_GTK)\n  tsr_add_library(tsr_window PUBLIC tsr_low)\n'
                                        'endif()\n'),
    'src/low/headless/window.cc': '#include "low/base.h"\n',
    'src/high/CMakeLists.txt': ('# The high library and its tool.\n'
                                'tsr_add_library(tsr_high EXCLUDE main.cc PUBLIC tsr_low)\n'
                                'add_executable(high_tool main.cc)\ntsr_link_whole(high_tool tsr_high)\n'),
    'src/high/top.h': ('#pragma once\n#include "low/base.h"\n#include <vector>\n\nnamespace tsr {\n\n'
                       'class Base;  // of a row below\nclass Opaque;  // defined nowhere\n\n'
                       'class Top : public Base {\n  class Detail;\n};\n\n}  // namespace tsr\n\n'
                       'namespace std {\ntemplate <typename T>\nstruct hash;\n}  // namespace std\n'),
    'src/high/top.cc': '#include "high/top.h"\n\n' + IN_TSR('class Top::Detail {};'),
    'src/high/main.cc': '#include "high/top.h"\n\nint main() { return 0; }\n',
    'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PUBLIC tsr_high PRIVATE tsr_window)\n',
    'src/top/t.cc': '#include "high/top.h"\n#include "low/base.h"\n',
    'tests/low/base_test.cc': '#include "low/internal/detail.h"\n#include "support/temp_dir.h"\n',
}
FORWARD_TOP = {'src/low/up.h': 'namespace tsr {\nclass Top;\n}\n'}
# Areas of a layer: rows indented under its row.
AREAS = {
    'cmake/layers.txt': TABLE.replace('high: low\n', 'high: low\n  high/a: low\n  high/b: high/a low\n'),
    'src/high/a/a.h': '#pragma once\n#include "low/base.h"\n',
    'src/high/b/b.h': '#pragma once\n#include "high/a/a.h"\n',
}
ARCHITECTURE = 'docs/architecture.md'
# Declarations of each shape the hook list takes, and setters it leaves out: one of two
# parameters, one that returns nothing, a member that is not static, a definition's call.
HOOKS = {
    'src/low/hooks.h': ('#pragma once\nnamespace tsr {\n\n'
                        'void InstallLowHooks();\nvoid SetTickHook(void (*hook)(int));\n'
                        'Base* SetBase(Base* base);\nconst Hooks& GetHooks();\n'
                        'Hooks SetHooks(const Hooks& hooks);\n'
                        'void SetName(const char* name);\nvoid SetPair(Base* a, Base* b);\n\n'
                        'class Registry final : public Base {\n public:\n'
                        '  static Registry* Set(\n      Registry* registry);\n'
                        '  Registry* SetParent(Registry* parent);\n};\n\n}  // namespace tsr\n'),
    'src/low/hooks.cc': ('#include "low/hooks.h"\n' +
                         IN_TSR('void InstallLowHooks() {\n  SetTickHook(nullptr);\n}')),
    ARCHITECTURE: ('# Architecture\n\n## Hooks\n\n| hook | offered by |\n|---|---|\n'
                   '| `InstallLowHooks` | tsr_low |\n| `SetTickHook` | tsr_low |\n'
                   '| `SetHooks` | tsr_low |\n\n| service | offered by |\n|---|---|\n'
                   '| `SetBase` | tsr_low |\n| `Registry::Set` | tsr_low |\n\n'
                   '## Naming\n\n| `SetElsewhere` | a table of another section |\n'),
}


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_table_passes(self):
        self.assertEqual(run_check(BASE), (0, ''))

    def test_what_keeps_the_table_is_accepted(self):
        cases = {
            'same name in another namespace': {'src/low/f.h': 'namespace other {\nclass Top;\n}\n'},
            'declarations in comments and strings': {
                'src/low/c.h': '// class Top;\nconst char* k = "class Top;";\n/* void Base::Stop() {} */\n'},
            'member of a class defined in two rows': {
                'src/low/twin.h': IN_TSR('class Twin {};'), 'src/high/twin.h': IN_TSR('class Twin {};'),
                'src/high/twin.cc': IN_TSR('void Twin::Go() {}')},
            "the file's own class of a lower class's name": {
                'src/high/local.cc': IN_TSR('namespace {\n'
                                            'class Base {\n  void Run();\n};\nvoid Base::Run() {}\n}')},
            'qualified names in initializers and arguments': {
                'src/high/calls.cc': IN_TSR('const int kCount = Base::Count();\n'
                                            'void Use(Base::Inner inner) {}')},
            'explicit specialization of a member': {
                'src/high/box.cc': IN_TSR('template <>\nvoid Box<int>::Put(int value) {}')},
            'include through a library of two folders': {
                'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PRIVATE tsr_window)\n',
                'src/top/t.cc': '#include "low/base.h"\n'},
            'include through a header-only library': {
                'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PRIVATE tsr_low_net)\n',
                'src/top/t.cc': '#include "low/base.h"\n'},
            'tests are left out of the link check': {
                'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top)\n', 'src/top/t.cc': '\n',
                'tests/top/t_test.cc': '#include "high/top.h"\n'},
            'a row naming a layer includes its areas': {
                **AREAS, 'src/top/areas.h': '#include "high/a/a.h"\n#include "high/b/b.h"\n'},
            'an exception in use': {**FORWARD_TOP, EXCEPTIONS: '# Kept:\nsrc/low/up.h: Top  # a reason\n'},
            'an exception for a link': {
                'src/low/CMakeLists.txt': 'tsr_add_library(tsr_low PRIVATE tsr_high)\n',
                EXCEPTIONS: 'src/low/CMakeLists.txt: tsr_high  # a reason\n'},
            'hooks and services the Hooks tables list': HOOKS,
        }
        for name, result in run_checks(cases).items():
            with self.subTest(name):
                self.assertEqual(result, (0, ''))

    def test_offences_are_refused(self):
        cases = {
            # Includes.
            'upward include': ({'src/low/up.cc': '#include "high/top.h"\n'},
                               'low may not include high/top.h'),
            'nested row is not its parent': ({'src/low/net/n.cc': '#include "high/top.h"\n'},
                                             'low/net may not include'),
            'sibling reaches a nested row': ({'cmake/layers.txt': TABLE.replace('high: low', 'high: low/gtk'),
                                              'src/high/h.cc': '#include "low/net/n.h"\n'},
                                             'high may not include low/net/n.h'),
            'internal header from another folder': ({'src/high/h.cc': '#include "low/internal/detail.h"\n'},
                                                    'internal to low'),
            'test reaching up': ({'tests/low/t.cc': '#include "high/top.h"\n'}, 'low may not include'),
            'area including a later area': ({**AREAS, 'src/high/a/up.h': '#include "high/b/b.h"\n'},
                                            'high/a may not include high/b/b.h'),
            'folder without a row': ({'src/stray/s.cc': '\n'}, 'has no row'),
            'row naming a later row': ({'cmake/layers.txt': 'low: high\nhigh: low\n'},
                                       'names high, which is not a row above it'),
            'area naming a later area of its layer': (
                {'cmake/layers.txt': TABLE.replace('low/net: low', 'low/net: low/gtk low')},
                'low/net names low/gtk, which is not a row above it'),
            # The shape of the table: layers are top-level folders, areas lie under their layer.
            'nested folder as a layer row': (
                {'cmake/layers.txt': TABLE.replace('  low/headless', 'low/headless')},
                'cmake/layers.txt:4: layer low/headless is a nested folder'),
            'area outside its layer\'s folder': (
                {'cmake/layers.txt': TABLE + '  side/net: top\n'},
                'cmake/layers.txt:7: area side/net lies outside the folder of its layer top'),
            'area away from its layer\'s rows': (
                {'cmake/layers.txt': TABLE.replace('  low/headless: low\n', '') + '  low/headless: low\n'},
                'cmake/layers.txt:6: area low/headless stands apart from the rows of its layer low'),
            'folder with two rows': ({'cmake/layers.txt': TABLE + 'high: low\n'},
                                     'cmake/layers.txt:7: high has a row already'),
            # Forward declarations.
            'forward declaration of a higher type': (
                FORWARD_TOP, 'src/low/up.h:2: forward-declares Top, defined in high (src/high/top.h), '
                             'which low may not include'),
            'template struct at file scope': (
                {'src/low/up.h': 'template <typename T>\nstruct Global;\n',
                 'src/high/g.h': 'template <typename T>\nstruct Global : Base {};\n'},
                'src/low/up.h:2: forward-declares Global'),
            'nested class defined higher up': (
                {'src/low/holder.h': IN_TSR('class Holder {\n  class Detail;\n};'),
                 'src/high/holder.cc': IN_TSR('class Holder::Detail {};')},
                'src/low/holder.h:3: forward-declares Detail'),
            'forward declaration in a test': ({'tests/low/t.cc': 'namespace tsr {\nclass Top;\n}\n'},
                                              'tests/low/t.cc:2: forward-declares Top'),
            # Members defined outside their class's row.
            'member function': ({'src/high/more.cc': IN_TSR('void Base::Stop() {}')},
                                'src/high/more.cc:2: defines Base::Stop, a member of Base of low '
                                '(src/low/base.h), in high'),
            'constructor': ({'src/high/more.cc': IN_TSR('Base::Base(int) : value_{1} {}')},
                            'defines Base::Base'),
            'destructor': ({'src/high/more.cc': IN_TSR('Base::~Base() = default;')},
                           'defines Base::~Base'),
            'operator': ({'src/high/more.cc': IN_TSR('bool Base::operator==(const Base&) const {}')},
                         'defines Base::operator=='),
            'static data': ({'src/high/more.cc': IN_TSR('int Base::limit = 3;')}, 'defines Base::limit'),
            'static array': ({'src/high/more.cc': IN_TSR('const char* const Base::names[] = {"a"};')},
                             'defines Base::names'),
            'member of a nested class': ({'src/high/more.cc': IN_TSR('void Base::Inner::Jump() {}')},
                                         'defines Base::Inner::Jump'),
            'member of a class template': (
                {'src/high/more.cc': IN_TSR('template <typename T>\nvoid Box<T>::Take(T value) {}')},
                'src/high/more.cc:3: defines Box::Take'),
            'from the global namespace': ({'src/high/more.cc': 'void tsr::Base::Stop() {}\n'},
                                          'defines tsr::Base::Stop'),
            'after a macro call without a semicolon': (
                {'src/high/more.cc': IN_TSR('REGISTER(Top)\nvoid Base::Stop() {}')},
                'src/high/more.cc:3: defines Base::Stop'),
            'inline in a header': ({'src/high/more.h': IN_TSR('inline void Base::Stop() {}')},
                                   'defines Base::Stop'),
            # Link lines against the table.
            'library links a higher row': (
                {'src/low/CMakeLists.txt': 'tsr_add_library(tsr_low PRIVATE tsr_high)\n'},
                'src/low/CMakeLists.txt:1: tsr_low (low) links tsr_high of high, which low may not include'),
            'program links a row it may not include': (
                {'src/low/net/CMakeLists.txt': ('tsr_add_library(tsr_low_net PUBLIC tsr_low)\n'
                                                'add_executable(net_tool tool.cc)\n'
                                                'target_link_libraries(net_tool PRIVATE tsr_low\n'
                                                '  tsr_high)\n'),
                 'src/low/net/tool.cc': '\n'},
                'src/low/net/CMakeLists.txt:4: net_tool (low/net) links tsr_high of high'),
            'whole link': (
                {'src/high/CMakeLists.txt': (BASE['src/high/CMakeLists.txt'] +
                                             'tsr_link_whole(high_tool tsr_top)\n')},
                'high_tool (high) links tsr_top of top'),
            'library of two folders': (
                {'cmake/layers.txt': TABLE.replace('high: low', 'high: low/net'),
                 'src/high/CMakeLists.txt': 'tsr_add_library(tsr_high PUBLIC tsr_low tsr_window)\n'},
                'tsr_high (high) links tsr_window of low/gtk, low/headless, which high may not include'),
            'library that no folder defines': (
                {'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PUBLIC tsr_high tsr_nowhere)\n'},
                'tsr_top links tsr_nowhere, which no src/ CMakeLists.txt defines'),
            # Link lines against the includes.
            'include of a library not linked': (
                {'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PRIVATE tsr_low)\n'},
                'src/top/t.cc:1: tsr_top includes high/top.h of tsr_high but neither links it '
                'nor gets it through PUBLIC links'),
            'include behind a PRIVATE link': (
                {'src/high/CMakeLists.txt': 'tsr_add_library(tsr_high PRIVATE tsr_low)\n',
                 'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PUBLIC tsr_high)\n'},
                'src/top/t.cc:2: tsr_top includes low/base.h of tsr_low but neither links it nor gets it '
                'through PUBLIC links (it lies behind a PRIVATE link under tsr_high)'),
            'header-only library passes on no PRIVATE link': (
                {'src/low/net/CMakeLists.txt': 'tsr_add_library(tsr_low_net PRIVATE tsr_low)\n'},
                'src/low/net/n.h:2: tsr_low_net includes low/base.h of tsr_low'),
            'library of two folders passes on what both do': (
                {'src/low/headless/CMakeLists.txt': 'tsr_add_library(tsr_window)\n',
                 'src/top/CMakeLists.txt': 'tsr_add_library(tsr_top PRIVATE tsr_window)\n',
                 'src/top/t.cc': '#include "low/base.h"\n'},
                "src/top/t.cc:1: tsr_top includes low/base.h of tsr_low but neither links it nor gets it "
                "through PUBLIC links (not every folder's tsr_window passes it on)"),
            # The exception list.
            'exception that matches nothing': (
                {EXCEPTIONS: '# Kept:\nsrc/low/base.h: Top  # gone\n'},
                'cmake/layer_exceptions.txt:2: the exception src/low/base.h: Top matches no offence'),
            'exception without a reason': ({**FORWARD_TOP, EXCEPTIONS: 'src/low/up.h: Top\n'},
                                           'cmake/layer_exceptions.txt:1: an exception reads'),
            'exception of another file': ({**FORWARD_TOP, EXCEPTIONS: 'src/low/base.h: Top  # a reason\n'},
                                          'src/low/up.h:2: forward-declares Top'),
            # The Hooks tables against the hooks and service setters of src/.
            'hook missing from the table': (
                {**HOOKS, ARCHITECTURE: HOOKS[ARCHITECTURE].replace('| `SetTickHook` | tsr_low |\n', '')},
                'src/low/hooks.h:5: SetTickHook is a process-wide hook or service setter that the '
                'Hooks tables of docs/architecture.md do not list'),
            'static member setter missing from the table': (
                {**HOOKS, ARCHITECTURE: HOOKS[ARCHITECTURE].replace('`Registry::Set`', '`Set`')},
                'src/low/hooks.h:14: Registry::Set is a process-wide hook'),
            'hook without a table': ({'src/low/hooks.h': HOOKS['src/low/hooks.h']},
                                     'InstallLowHooks is a process-wide hook'),
            'row naming no hook': (
                {**HOOKS, ARCHITECTURE: HOOKS[ARCHITECTURE].replace('| `SetBase` | tsr_low |\n',
                                                                   '| `SetBase` | tsr_low |\n'
                                                                   '| `SetGone` | tsr_low |\n')},
                'docs/architecture.md:14: the Hooks tables list SetGone, which no src/ header '
                'declares as a hook or service setter'),
        }
        results = run_checks({name: extra for name, (extra, _) in cases.items()})
        for name, (_, expected) in cases.items():
            with self.subTest(name):
                code, output = results[name]
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)


if __name__ == '__main__':
    unittest.main()
