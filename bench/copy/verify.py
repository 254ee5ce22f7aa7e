#!/usr/bin/env python3
"""The cost of "Verify copies": a file copied through POST /api/queue/start with `verify_copies`
on, against two anchors interleaved in the same run, each from a cold page cache: the same copy
with it off, and the same check done by hand (`cp`, `sync <file>`, the copy dropped from the page
cache, `xxhsum -H3` of the copy). With verify, the bytes pass through the backend to be hashed
while copying, and the copy is read back from the drive once flushed.

Goals: wall time at most 1.3x the copy without verify, and at most 1.0x the check by hand. The read-back is honest only when the copy is not still
in memory: the backend drops the copy's cached pages before reading it back, so a file smaller
than the page cache measures the same work as one that would not fit in it.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import bench_work, children_cpu, drop_cache, interleaved_rounds, parse_arguments, queue_copy, settle  # noqa: E402


def copy(port, proc, source, dest, verify):
    elapsed, cpu, events = queue_copy(port, proc, source, dest, verify)
    types = [e["type"] for e in events]
    expected = ["verify", "done", "complete"] if verify else ["done", "complete"]
    if [t for t in types if t in ("verify", "done", "error", "skipped", "complete")] != expected:
        raise SystemExit(f"the copy did not go as expected: {events[-3:]}")
    return elapsed, cpu


def by_hand(source, dest):
    """The copy, flushed, then read back from the drive and hashed with the backend's hash (XXH3)."""
    cpu0 = children_cpu()
    start = time.perf_counter()
    subprocess.run(["cp", source, dest], check=True)
    subprocess.run(["sync", dest], check=True)
    drop_cache(dest)
    subprocess.run(["xxhsum", "-H3", dest], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, children_cpu() - cpu0


def main():
    args = parse_arguments(__doc__, 5)
    with bench_work(args, "wayfold-bench-verify-") as (work, source, proc, port):
        dest = os.path.join(work, "copy.mkv")
        copy(port, proc, source, dest, False)
        settle(dest, source)
        hand_dest = os.path.join(work, "by-hand.mkv")
        plain, verified, hand = interleaved_rounds(args, source, [
            ("plain", lambda: copy(port, proc, source, dest, False), dest, lambda _: ""),
            ("verify", lambda: copy(port, proc, source, dest, True), dest, lambda _: ""),
            ("by hand", lambda: by_hand(source, hand_dest), hand_dest, lambda _: "")])

        print(f"\n{args.size_mib} MiB, {args.rounds} rounds; load {os.getloadavg()[0]:.1f}")
        failed = False
        for anchor, runs, goal in [("the copy without verify", plain, 1.3),
                                   ("cp + sync + dropped cache + xxhsum", hand, 1.0)]:
            ratio = statistics.median(v[0] / a[0] for a, v in zip(runs, verified))
            cpu = statistics.median(v[1] / a[1] for a, v in zip(runs, verified))
            failed |= ratio > goal
            print(f"  against {anchor}:")
            print(f"    wall time {ratio:5.2f}x median of rounds (goal <= {goal}x) {'ok' if ratio <= goal else 'MISSED'}: "
                  f"median {statistics.median(v[0] for v in verified):.3f} s vs "
                  f"{statistics.median(a[0] for a in runs):.3f} s, "
                  f"best {min(v[0] for v in verified):.3f} s vs {min(a[0] for a in runs):.3f} s")
            print(f"    CPU time  {cpu:5.2f}x median of rounds")
        return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
