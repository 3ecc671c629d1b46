#!/usr/bin/env python3
"""One table of our hot paths against their peers, from Google Benchmark's JSON output.

    bench_summary.py RESULTS_DIR [WINDOW_SECONDS]

RESULTS_DIR holds one NAME.json per benchmark program (--benchmark_format=json); the medians of
repeated runs are used when there are any, else the single run. Each row compares a benchmark of
ours with its peer's from the same file, so both ran under the same load. Benchmarks are found
by name alone: a row whose benchmarks are missing says so and counts as not met.
WINDOW_SECONDS is the median time to the reporter's first window, when it was measured.
Exits 1 when a row's benchmarks are missing, else 0 (an unmet goal is a result, not an error).
"""

import json
import os
import re
import sys

NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# (program, our benchmark, the peer's name, the peer's benchmark, goal, kind)
# kind "faster": peer time / our time must reach the goal;
# kind "within": our time / the peer's must stay at or under it.
# A "{arg}" in a name stands for every argument suffix (/0, /1, ...) our benchmark has.
ROWS = [
    ("interpreter_bench", "BM_Script_IntLoop", "Lua", "BM_Lua_IntLoop", 1.0, "faster"),
    ("interpreter_bench", "BM_Script_Fib", "Lua", "BM_Lua_Fib", 1.0, "faster"),
    ("interpreter_bench", "BM_Script_MethodCalls", "Lua", "BM_Lua_MethodCalls", 1.0, "faster"),
    ("interpreter_bench", "BM_Script_Concat", "Lua", "BM_Lua_Concat", 1.0, "faster"),
    ("interpreter_bench", "BM_Script_NativeCalls", "Lua", "BM_Lua_NativeCalls", 1.0, "faster"),
    ("container_read_bench", "BM_ReadContainerText{arg}", "RapidJSON", "BM_RapidJsonDom{arg}",
     1.0, "faster"),
    ("container_read_bench", "BM_ReadContainerTbin{arg}", "RapidJSON", "BM_RapidJsonDom{arg}",
     2.0, "faster"),
    ("script_serializer_bench", "BM_FileSerializerRead", "cereal", "BM_CerealRead", 1.0, "faster"),
    ("script_serializer_bench", "BM_FileSerializerWrite", "cereal", "BM_CerealWrite", 1.0,
     "faster"),
    ("entity_update_bench", "BM_EntityUpdatePass", "Eigen", "BM_EigenDirtySubtrees", 1.2,
     "within"),
]

WINDOW_GOAL_S = 0.3


def read_times(path):
    """Benchmark name -> real time in ns: the median when repeated, else the one run."""
    with open(path, encoding="utf-8") as file:
        benchmarks = json.load(file).get("benchmarks", [])
    single, median = {}, {}
    for bench in benchmarks:
        if bench.get("error_occurred"):
            continue
        name = bench.get("run_name", bench["name"])
        time_ns = bench["real_time"] * NS_PER_UNIT[bench.get("time_unit", "ns")]
        if bench.get("run_type") == "aggregate":
            if bench.get("aggregate_name") == "median":
                median[name] = time_ns
        else:
            single[name] = time_ns
    return {**single, **median}


def expand(row, times):
    """The (ours, peer's) benchmark names of a row, one pair per argument suffix."""
    _, ours, _, peer, _, _ = row
    if "{arg}" not in ours:
        return [(ours, peer)]
    base = re.escape(ours.replace("{arg}", ""))
    suffixes = sorted(m.group(1) for name in times if (m := re.fullmatch(base + r"(/.*)", name)))
    if not suffixes:
        return [(ours.replace("{arg}", ""), peer.replace("{arg}", ""))]
    return [(ours.replace("{arg}", s), peer.replace("{arg}", s)) for s in suffixes]


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def table_rows(results_dir, window_s):
    """The table's rows as tuples of texts, and whether every row could be measured."""
    rows, complete = [], True
    cache = {}
    for row in ROWS:
        program, _, peer_name, _, goal, kind = row
        path = os.path.join(results_dir, program + ".json")
        if program not in cache:
            cache[program] = read_times(path) if os.path.exists(path) else {}
        times = cache[program]
        for ours, peer in expand(row, times):
            goal_text = f">= {goal:.1f}x" if kind == "faster" else f"ours/{peer_name} <= {goal:.1f}x"
            if ours not in times or peer not in times:
                complete = False
                missing = ", ".join(n for n in (ours, peer) if n not in times)
                rows.append((ours, peer_name, "-", "-", f"missing: {missing}", goal_text, "NO"))
                continue
            ratio = times[peer] / times[ours]
            ratio_text = f"{ratio:.2f}x"
            if kind == "faster":
                met = ratio >= goal
            else:
                ours_over_peer = times[ours] / times[peer]
                ratio_text += f" (ours/{peer_name} {ours_over_peer:.2f}x)"
                met = ours_over_peer <= goal
            rows.append((ours, peer_name, format_time(times[ours]), format_time(times[peer]),
                         ratio_text, goal_text, "yes" if met else "NO"))
    if window_s is None:
        complete = False
        rows.append(("time to window (median)", "-", "-", "-", "not measured",
                     f"< {WINDOW_GOAL_S} s", "NO"))
    else:
        rows.append(("time to window (median)", "-", f"{window_s:.3f} s", "-", "-",
                     f"< {WINDOW_GOAL_S} s", "yes" if window_s < WINDOW_GOAL_S else "NO"))
    return rows, complete


def print_table(rows):
    header = ("hot path", "peer", "ours", "peer's", "ratio (peer/ours)", "goal", "met")
    widths = [max(len(r[i]) for r in [header, *rows]) for i in range(len(header))]
    line = lambda cells: "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    print(line(header))
    print(line(["-" * w for w in widths]))
    for row in rows:
        print(line(row))


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    window_s = float(argv[2]) if len(argv) == 3 and argv[2] else None
    rows, complete = table_rows(argv[1], window_s)
    print_table(rows)
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
