#!/usr/bin/env python3
"""Resuming an interrupted copy against copying from the start: a 4 GiB file copied through POST
/api/queue/start with a part file left by an earlier copy (its first 10 %, or its first 90 %), in
the same run as the same copy with no part file, interleaved, each from a cold page cache.

A part file is continued only once its bytes are shown to equal the source's, so a resume reads
the part and the source's prefix back before it writes the rest: the figures say what that check
costs next to copying everything again. With --verify the copies are also read back after.

Goals: a resume at 90 % at most 0.9x the copy from the start, one at 10 % at most 1.1x.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import MiB, bench_work, drop_cache, parse_arguments, queue_copy, settle  # noqa: E402

PART_SUFFIX = ".wayfold-part"


def copy(port, proc, source, dest, verify):
    elapsed, cpu, events = queue_copy(port, proc, source, dest, verify)
    if [e["type"] for e in events if e["type"] in ("done", "error", "skipped", "complete")] != ["done", "complete"]:
        raise SystemExit(f"the copy did not succeed: {events[-3:]}")
    first = next((e["percent"] for e in events if e["type"] == "progress"), None)
    return elapsed, cpu, first


def leave_part(source, part, size):
    """What an interrupted copy leaves: the source's first `size` bytes under the part name, on the
    disk and out of the page cache."""
    with open(source, "rb") as src, open(part, "wb") as out:
        left = size
        while left:
            block = src.read(min(left, 16 * MiB))
            out.write(block)
            left -= len(block)
        out.flush()
        os.fsync(out.fileno())
    drop_cache(part)


def main():
    verify = "--verify" in sys.argv
    sys.argv = [a for a in sys.argv if a != "--verify"]
    if not any(a.startswith("--size-mib") for a in sys.argv):
        sys.argv += ["--size-mib", "4096"]
    args = parse_arguments(__doc__, 3)
    size = args.size_mib * MiB
    with bench_work(args, "wayfold-bench-resume-") as (work, source, proc, port):
        dest = os.path.join(work, "copy.mkv")
        contenders = [("scratch", 0), ("resume 10%", size // 10), ("resume 90%", size * 9 // 10)]
        results = {name: [] for name, _ in contenders}
        for round_ in range(args.rounds):
            order = contenders if round_ % 2 == 0 else list(reversed(contenders))
            for name, kept in order:
                if kept:
                    leave_part(source, dest + PART_SUFFIX, kept)
                settle(dest, source)
                results[name].append(copy(port, proc, source, dest, verify))
                if os.path.getsize(dest) != size:
                    raise SystemExit(f"{name}: the destination has the wrong size")
                wall, cpu, first = results[name][-1]
                print(f"round {round_ + 1} {name:10s} wall {wall:.3f} s  cpu {cpu:.3f} s  first report {first} %",
                      flush=True)
                settle(dest, source)

        print(f"\n{args.size_mib} MiB, {args.rounds} rounds, verify {'on' if verify else 'off'}; "
              f"anchor: the same copy from the start; load {os.getloadavg()[0]:.1f}")
        failed = False
        for name, goal in [("resume 10%", 1.1), ("resume 90%", 0.9)]:
            ratio = statistics.median(r[0] / a[0] for a, r in zip(results["scratch"], results[name]))
            cpu = statistics.median(r[1] / a[1] for a, r in zip(results["scratch"], results[name]))
            ok = ratio <= goal
            failed |= not ok
            print(f"  {name:10s} wall {ratio:5.2f}x median of rounds (goal <= {goal}x) {'ok' if ok else 'MISSED'}, "
                  f"CPU {cpu:5.2f}x: median {statistics.median(r[0] for r in results[name]):.3f} s vs "
                  f"{statistics.median(a[0] for a in results['scratch']):.3f} s")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
