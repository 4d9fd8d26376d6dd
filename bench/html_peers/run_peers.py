#!/usr/bin/env python3
"""Runs the HTML rows with each library in a process of its own.

A peer's speed depends on what else ran in its process before it (a heap
that another library grew takes no more page faults), so the rows of
html_peers_bench are not compared within one process. This script starts
the program once per library (a --benchmark_filter per run), alternating
the order of the libraries from round to round, and prints per page the
median time of each library and, per round, the time of each peer over the
project's time; the figure reported is the median of those ratios.

    python3 bench/html_peers/run_peers.py [--rounds 5] [--repetitions 3]
        [--program build/default/bench/html_peers_bench]

Prefix the command with the machine's core pinning (taskset, nice) as for
any benchmark run; the children inherit it.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

# The benchmark of each library, the project's first; a peer's row is only
# there when the program was built with it.
LIBRARIES = [("project", "BM_Tree"), ("myhtml", "BM_MyhtmlTree"), ("gumbo", "BM_GumboTree")]


def listed(program):
    out = subprocess.run([program, "--benchmark_list_tests=true"], check=True,
                         capture_output=True, text=True).stdout
    return {line.split("/")[0] for line in out.split()}


def run_one(program, benchmark, repetitions):
    """The best real time (ms) of each page row of one benchmark, in a fresh process."""
    out = subprocess.run(
        [program, "--benchmark_filter=^%s/" % benchmark, "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("run_type") != "iteration":
            continue
        page = row.get("label") or row["name"]
        ms = row["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[row["time_unit"]]
        times[page] = min(times.get(page, ms), ms)
    return times


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_program = os.path.join(here, "..", "..", "build", "default", "bench", "html_peers_bench")
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.normpath(default_program))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    if args.rounds < 1 or args.repetitions < 1:
        sys.exit("--rounds and --repetitions must be at least 1")

    present = listed(args.program)
    libraries = [(name, bench) for name, bench in LIBRARIES if bench in present]
    if not libraries or libraries[0][0] != "project":
        sys.exit("%s has no BM_Tree rows" % args.program)

    # times[library][page] = [ms of each round]
    times = {name: {} for name, _ in libraries}
    for round_index in range(args.rounds):
        order = libraries if round_index % 2 == 0 else list(reversed(libraries))
        for name, bench in order:
            for page, ms in run_one(args.program, bench, args.repetitions).items():
                times[name].setdefault(page, []).append(ms)
        print("round %d of %d done" % (round_index + 1, args.rounds), file=sys.stderr)

    pages = list(times["project"])
    width = max(len(page) for page in pages) + 2
    header = "%-*s" % (width, "page") + "".join("%12s" % ("%s ms" % name) for name, _ in libraries)
    header += "".join("%18s" % ("%s/project" % name) for name, _ in libraries[1:])
    print(header)
    for page in pages:
        ours = times["project"][page]
        line = "%-*s" % (width, page)
        line += "".join("%12.1f" % statistics.median(times[name][page]) for name, _ in libraries)
        for name, _ in libraries[1:]:
            ratios = [theirs / mine for theirs, mine in zip(times[name][page], ours)]
            line += "%18s" % ("%.2fx (%.2f-%.2f)" % (statistics.median(ratios), min(ratios),
                                                     max(ratios)))
        print(line)
    print("times: median over %d rounds of the best of %d repetitions; ratio: peer time over "
          "the project's in the same round (median, range), above 1 means the project is "
          "faster" % (args.rounds, args.repetitions))


if __name__ == "__main__":
    main()
