#!/usr/bin/env python3
"""One table of our hot paths against their peers, from Google Benchmark's JSON output.

    bench_summary.py RESULTS_DIR [--last FILE] [--window-pinned S] [--window-unpinned S]

RESULTS_DIR holds one NAME.json per benchmark program (--benchmark_format=json); the medians of
repeated runs are used when there are any, else the single run. Each row compares a benchmark of
ours with its peer's from the same file, so both ran under the same load. Benchmarks are found
by name alone: a row whose benchmarks are missing says so and counts as not met.
--window-pinned / --window-unpinned are the median times to the reporter's first window with the
reporter pinned to one core and free to use every core, when they were measured.
--last names a file of the figures of the previous run (row, figure; tab-separated): a row whose
figure is more than 15% worse than the recorded one is marked, and the file is rewritten with
this run's figures (rows not measured this time keep their old ones).
Exits 1 when a row's benchmarks are missing, else 0 (an unmet goal is a result, not an error).
"""

import argparse
import json
import os
import re
import sys

NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# (program, our benchmark, the peer's name, the peer's benchmark, goal, kind)
# kind "faster": peer time / our time must reach the goal;
# kind "within": our time / the peer's must stay at or under it.
# A goal of None: the row is measured and watched for regressions, but has no goal.
# A "{arg}" in a name stands for every argument suffix (/0, /1, ...) our benchmark has; a peer
# benchmark without one is the same for every suffix.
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
    ("bone_transforms_bench", "BM_BoneTransforms_Ours{arg}", "GLM", "BM_BoneTransforms_Glm{arg}",
     1.5, "faster"),
    ("anim_expr_bench", "BM_EvalOurs{arg}", "muparser", "BM_EvalMuParser{arg}", 1.0, "faster"),
    ("anim_expr_bench", "BM_EvalOurs{arg}", "Lua", "BM_EvalLua{arg}", 3.0, "faster"),
    ("anim_state_machine_bench", "BM_CompiledStateMachine", "switch", "BM_HandWrittenSwitch", 3.0,
     "within"),
    ("fft_bench", "BM_FftTsr{arg}", "FFTW", "BM_FftFftw{arg}", 0.67, "faster"),
    ("fft_bench", "BM_FftTsr{arg}", "KissFFT", "BM_FftKiss{arg}", 1.0, "faster"),
    # The full pass over 100 panels, the same items as the ImGui frame.
    ("widget_layout_bench", "BM_LibraryLayoutFullPass/100", "ImGui", "BM_ImGuiFrame", 1.0,
     "faster"),
    ("mesh_trace_bench", "BM_OurTraceLine", "Bullet", "BM_LibraryRaycastOnBuiltTree", 2.0,
     "within"),
    ("xob_load_bench", "BM_XobLoad_Stored", "tinygltf", "BM_XobLoad_TinyGltf", None, "faster"),
    ("xob_load_bench", "BM_XobLoad_Lz4", "bare LZ4", "BM_XobLoad_BareLz4", None, "faster"),
    ("physics_step_bench", "BM_OurStep", "Bullet", "BM_LibraryStep", None, "faster"),
]

WINDOW_GOAL_S = 0.3
# A figure more than this much worse than the recorded one is marked.
REGRESSION = 0.15
NO_GOAL = "\u2014"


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


def format_goal(goal):
    return f"{goal:.1f}" if round(goal, 1) == goal else f"{goal:.2f}"


def read_last(path):
    """Row key -> the figure recorded by the previous run."""
    if not path or not os.path.exists(path):
        return {}
    last = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            if line.startswith("#") or "\t" not in line:
                continue
            key, figure = line.rstrip("\n").split("\t")[:2]
            last[key] = float(figure)
    return last


def write_last(path, figures):
    with open(path, "w", encoding="utf-8") as file:
        file.write("# scripts/bench --summary: each row's last figure (peer/ours ratio, or the\n"
                   "# time to the window in seconds); rewritten by every summary run\n")
        for key in sorted(figures):
            file.write(f"{key}\t{figures[key]:.4g}\n")


def trend(key, figure, last, higher_is_better=True):
    """The row's last figure, marked when this one is more than REGRESSION worse."""
    if key not in last:
        return "new"
    before = last[key]
    if higher_is_better:
        worse = figure < before * (1 - REGRESSION)
    else:
        worse = figure * (1 - REGRESSION) > before
    return f"{before:.3g}" + (" REGRESSED" if worse else "")


def table_rows(results_dir, windows, last):
    """The table's rows as tuples of texts, this run's figures by row key, and whether every
    row could be measured."""
    rows, figures, complete = [], {}, True
    cache = {}
    for row in ROWS:
        program, _, peer_name, _, goal, kind = row
        path = os.path.join(results_dir, program + ".json")
        if program not in cache:
            cache[program] = read_times(path) if os.path.exists(path) else {}
        times = cache[program]
        for ours, peer in expand(row, times):
            if goal is None:
                goal_text = NO_GOAL
            elif kind == "faster":
                goal_text = f">= {format_goal(goal)}x"
            else:
                goal_text = f"ours/{peer_name} <= {format_goal(goal)}x"
            if ours not in times or peer not in times:
                complete = False
                missing = ", ".join(n for n in (ours, peer) if n not in times)
                rows.append((ours, peer_name, "-", "-", f"missing: {missing}", goal_text, "NO",
                             "-"))
                continue
            ratio = times[peer] / times[ours]
            ratio_text = f"{ratio:.2f}x"
            if kind == "within":
                ours_over_peer = times[ours] / times[peer]
                ratio_text += f" (ours/{peer_name} {ours_over_peer:.2f}x)"
            if goal is None:
                verdict = NO_GOAL
            elif kind == "faster":
                verdict = "yes" if ratio >= goal else "NO"
            else:
                verdict = "yes" if ours_over_peer <= goal else "NO"
            key = f"{ours} vs {peer_name}"
            figures[key] = ratio
            rows.append((ours, peer_name, format_time(times[ours]), format_time(times[peer]),
                         ratio_text, goal_text, verdict, trend(key, ratio, last)))
    for how, seconds in windows:
        label = f"time to window ({how}, median)"
        if seconds is None:
            complete = False
            rows.append((label, "-", "-", "-", "not measured", f"< {WINDOW_GOAL_S} s", "NO", "-"))
            continue
        figures[label] = seconds
        rows.append((label, "-", f"{seconds:.3f} s", "-", "-", f"< {WINDOW_GOAL_S} s",
                     "yes" if seconds < WINDOW_GOAL_S else "NO",
                     trend(label, seconds, last, higher_is_better=False)))
    return rows, figures, complete


def print_table(rows):
    header = ("hot path", "peer", "ours", "peer's", "ratio (peer/ours)", "goal", "met", "last")
    widths = [max(len(r[i]) for r in [header, *rows]) for i in range(len(header))]
    line = lambda cells: "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    print(line(header))
    print(line(["-" * w for w in widths]))
    for row in rows:
        print(line(row))


def seconds_or_none(text):
    return float(text) if text else None


def main(argv):
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("results_dir")
    parser.add_argument("--last")
    parser.add_argument("--window-pinned", type=seconds_or_none)
    parser.add_argument("--window-unpinned", type=seconds_or_none)
    args = parser.parse_args(argv[1:])
    last = read_last(args.last)
    windows = [("pinned", args.window_pinned), ("unpinned", args.window_unpinned)]
    rows, figures, complete = table_rows(args.results_dir, windows, last)
    print_table(rows)
    if args.last:
        write_last(args.last, {**last, **figures})
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
