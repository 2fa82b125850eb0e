#!/usr/bin/python3
"""How each benchmark family grows with its size: reads Google Benchmark JSON output (files
written with --benchmark_out=FILE --benchmark_out_format=json, or '-' for standard input) and
prints, per family, the exponent k of n^k between its two largest sizes, from the median over
repetitions where there are several.

  build/bench/bench/structure_bench --benchmark_out=s.json --benchmark_out_format=json \
      --benchmark_repetitions=5
  /usr/bin/python3 bench/growth.py s.json [--limit 1.1]

A family is the name without its numeric arguments (the first one is taken as the size);
families with one size are listed without an exponent. With --limit the exit status is 1 when
some family grows faster than that. --cpu takes the processor time instead of the wall-clock
time, the steadier figure on a busy machine.
"""
import argparse
import json
import math
import statistics
import sys
from collections import defaultdict


def split_name(name):
    """('BM_Read/real_time', 1000) from 'BM_Read/1000/real_time'; size None without a number."""
    parts = name.split("/")
    size = None
    rest = [parts[0]]
    for part in parts[1:]:
        if size is None and part.isdigit():
            size = int(part)
        else:
            rest.append(part)
    return "/".join(rest), size


def read_runs(paths, field):
    """{family: {size: [seconds per iteration, ...]}} over the files' iteration runs."""
    factor = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    families = defaultdict(lambda: defaultdict(list))
    for path in paths:
        data = json.load(sys.stdin if path == "-" else open(path))
        for run in data["benchmarks"]:
            if run.get("run_type", "iteration") != "iteration" or "error_occurred" in run:
                continue
            family, size = split_name(run.get("run_name", run["name"]))
            families[family][size].append(run[field] * factor[run["time_unit"]])
    return families


def growth(sizes):
    """(n1, t1, n2, t2, exponent) over the two largest sizes, or None with fewer than two."""
    known = sorted(n for n in sizes if n is not None and n > 0)
    if len(known) < 2:
        return None
    n1, n2 = known[-2], known[-1]
    t1, t2 = statistics.median(sizes[n1]), statistics.median(sizes[n2])
    return n1, t1, n2, t2, math.log(t2 / t1) / math.log(n2 / n1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--limit", type=float)
    parser.add_argument("--cpu", action="store_true", help="processor time, not wall-clock")
    arguments = parser.parse_args()
    over = 0
    for family, sizes in sorted(read_runs(arguments.files, "cpu_time" if arguments.cpu else "real_time").items()):
        figure = growth(sizes)
        if figure is None:
            print(f"{family:<60} (one size)")
            continue
        n1, t1, n2, t2, exponent = figure
        mark = ""
        if arguments.limit is not None and exponent > arguments.limit:
            mark = "  over"
            over += 1
        print(f"{family:<60} {n1:>7} {t1 * 1e3:10.3f} ms  {n2:>7} {t2 * 1e3:10.3f} ms  "
              f"n^{exponent:.2f}{mark}")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
