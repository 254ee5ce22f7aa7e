#!/usr/bin/env python3
"""A 1 GiB file copied through POST /api/queue/start, the stream read to "complete", against
`cp` followed by `sync <file>` (so that both end with the file on the disk) of the same file into
the same folder, interleaved in the same run.

Goals: wall time at most 1.05x the anchor, CPU time at most 1.2x, resident memory growth of the
backend during its copy at most 4 MiB, and /api/health p99 latency during a copy at most 2x its
idle p99. The backend's CPU time is read per thread from /proc (nanoseconds); the anchor's from
the rusage of its two processes. The real backend executable is copied into a temporary folder
first, as it writes config.json and app.log beside itself.

On a shared machine, run it as `nice -n -15 bench/copy/run.py` (root): the backend, cp and sync
inherit the priority alike, and other work disturbs the figures less.
"""
import argparse
import contextlib
import http.client
import json
import multiprocessing
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import start_backend  # noqa: E402

MiB = 1 << 20


def make_source(path, size):
    block = os.urandom(MiB)
    with open(path, "wb") as f:
        for _ in range(size // MiB):
            f.write(block)
        os.fsync(f.fileno())


def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's nanosecond counters."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def drop_cache(path):
    """Flushes a file and drops its pages from the page cache, so that the next read comes from the disk."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def settle(path, source):
    """Every run starts from the same state: the copy gone, the disk done with it, and the source
    out of the page cache. Without this, runs alternate fast and slow by their place in a round."""
    if os.path.exists(path):
        drop_cache(path)
        os.unlink(path)
    os.sync()
    drop_cache(source)
    time.sleep(0.5)


def queue_copy(port, proc, source, dest, verify):
    """One item through POST /api/queue/start, its stream read to the end: the wall time, the
    backend's CPU time, and the events."""
    body = json.dumps({"items": [{"id": "movie-1", "label": "Bench", "src_path": source,
                                  "dest_dir": os.path.dirname(dest), "relative_path": os.path.basename(dest)}],
                       "skip_existing": False, "verify_copies": verify})
    cpu0 = cpu_seconds(proc.pid)
    start = time.perf_counter()
    conn = http.client.HTTPConnection("127.0.0.1", port)
    conn.request("POST", "/api/queue/start", body, {"Content-Type": "application/json"})
    answer = conn.getresponse().read()
    elapsed = time.perf_counter() - start
    conn.close()
    events = [json.loads(line[6:]) for line in answer.split(b"\n") if line.startswith(b"data: ")]
    return elapsed, cpu_seconds(proc.pid) - cpu0, events


def run_anchor(source, dest):
    cpu0 = children_cpu()
    start = time.perf_counter()
    subprocess.run(["cp", source, dest], check=True)
    subprocess.run(["sync", dest], check=True)
    return time.perf_counter() - start, children_cpu() - cpu0, 0


def run_backend(port, proc, source, dest):
    body = json.dumps({"items": [{"id": "movie-1", "label": "Bench", "src_path": source,
                                  "dest_dir": os.path.dirname(dest), "relative_path": os.path.basename(dest)}],
                       "skip_existing": False})
    peak = [rss_bytes(proc.pid)]
    base = peak[0]
    stop = threading.Event()

    def sample():
        while not stop.is_set():
            peak[0] = max(peak[0], rss_bytes(proc.pid))
            time.sleep(0.002)

    sampler = threading.Thread(target=sample)
    sampler.start()
    cpu0 = cpu_seconds(proc.pid)
    start = time.perf_counter()
    conn = http.client.HTTPConnection("127.0.0.1", port)
    conn.request("POST", "/api/queue/start", body, {"Content-Type": "application/json"})
    body = conn.getresponse().read()  # the stream ends right after "complete"
    elapsed = time.perf_counter() - start
    events = [json.loads(line[6:]) for line in body.split(b"\n") if line.startswith(b"data: ")]
    cpu = cpu_seconds(proc.pid) - cpu0
    conn.close()
    stop.set()
    sampler.join()
    outcome = [e["type"] for e in events if e["type"] in ("done", "error", "skipped", "complete")]
    if outcome != ["done", "complete"]:
        raise SystemExit(f"the copy did not succeed: {events[-3:]}")
    return elapsed, cpu, peak[0] - base


def poll_health(port, stop, results):
    """Sequential GET /api/health on one kept-alive connection until `stop` is set."""
    conn = http.client.HTTPConnection("127.0.0.1", port)
    latencies = []
    while not stop.is_set():
        start = time.perf_counter()
        conn.request("GET", "/api/health")
        conn.getresponse().read()
        latencies.append(time.perf_counter() - start)
    conn.close()
    results.put(latencies)


def health_latencies(port, activity):
    """Health latencies while `activity()` runs. The poller is a process of its own: as a thread it
    would share the interpreter lock with the stream reader and measure that instead."""
    context = multiprocessing.get_context("spawn")
    stop, results = context.Event(), context.Queue()
    poller = context.Process(target=poll_health, args=(port, stop, results))
    poller.start()
    time.sleep(0.3)  # let the poller start up before the activity begins
    activity()
    stop.set()
    latencies = results.get()
    poller.join()
    return latencies


def p99(values):
    return statistics.quantiles(values, n=100)[98]


def parse_arguments(doc, rounds):
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--backend", default=os.path.join(here, "..", "..", "build", "bin", "wayfold-backend"))
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--folder", default=None, help="where the files go (default: beside the build, on disk)")
    return parser.parse_args()


@contextlib.contextmanager
def bench_work(args, prefix):
    """A work folder on disk holding the source file, and a backend started on it; both gone after."""
    # Normalized: the backend refuses a destination that holds a "." or ".." name.
    beside_build = os.path.join(os.path.dirname(os.path.abspath(args.backend)), "..", "bench-copy")
    folder = os.path.realpath(args.folder or beside_build)
    os.makedirs(folder, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix, dir=folder)
    proc = None
    try:
        source = os.path.join(work, "source.mkv")
        make_source(source, args.size_mib * MiB)
        proc, port = start_backend(args.backend, work)
        yield work, source, proc, port
    finally:
        if proc:
            proc.terminate()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)


def interleaved_rounds(args, source, contenders):
    """Runs each contender (name, runner, destination, detail) once a round, the order swapped
    every other round, each from a cold cache; the results of each contender, in rounds."""
    results = [[] for _ in contenders]
    for round_ in range(args.rounds):
        order = list(zip(contenders, results))
        if round_ % 2:
            order.reverse()
        for (name, runner, dest, detail), mine in order:
            mine.append(runner())
            if os.path.getsize(dest) != args.size_mib * MiB:
                raise SystemExit(f"{name}: the destination has the wrong size")
            settle(dest, source)
            print(f"round {round_ + 1} {name:8s} wall {mine[-1][0]:.3f} s  cpu {mine[-1][1]:.3f} s"
                  + detail(mine[-1]), flush=True)
    return results


def main():
    args = parse_arguments(__doc__, 9)
    with bench_work(args, "wayfold-bench-copy-") as (work, source, proc, port):
        anchor_dest = os.path.join(work, "anchor.mkv")
        backend_dest = os.path.join(work, "backend.mkv")

        # One of each first, unmeasured, to warm the programs themselves.
        for runner in (lambda: run_anchor(source, anchor_dest), lambda: run_backend(port, proc, source, backend_dest)):
            runner()
            settle(anchor_dest, source)
            settle(backend_dest, source)

        anchor, backend = interleaved_rounds(args, source, [
            ("anchor", lambda: run_anchor(source, anchor_dest), anchor_dest, lambda _: ""),
            ("backend", lambda: run_backend(port, proc, source, backend_dest), backend_dest,
             lambda result: f"  rss +{result[2] / MiB:.2f} MiB")])

        # Health: idle for a while, then during a copy through the backend; for scale, also during a
        # copy by cp, which loads the machine alike but not the backend. Three turns, pooled, so that
        # a burst of other work on the machine falls on all three alike.
        idle, during, during_cp = [], [], []
        for _ in range(3):
            idle += health_latencies(port, lambda: time.sleep(2.0))
            during += health_latencies(port, lambda: run_backend(port, proc, source, backend_dest))
            settle(backend_dest, source)
            during_cp += health_latencies(port, lambda: run_anchor(source, anchor_dest))
            settle(anchor_dest, source)

        # Every run starts cold, so the medians compare like with like; the median of the ratios
        # within each round (the two runs of a round are back to back) is the figure checked, the
        # best runs are shown beside it.
        def figures(index):
            a = [r[index] for r in anchor]
            b = [r[index] for r in backend]
            paired = statistics.median(y / x for x, y in zip(a, b))
            return (paired, statistics.median(b) / statistics.median(a),
                    f"median {statistics.median(b):.3f} s vs {statistics.median(a):.3f} s, "
                    f"best {min(b):.3f} s vs {min(a):.3f} s")

        rss = max(r[2] for r in backend)
        idle_p99, during_p99 = p99(idle), p99(during)
        checks = [("wall time", *figures(0), 1.05), ("CPU time", *figures(1), 1.2)]
        print(f"\n{args.size_mib} MiB, {args.rounds} rounds; anchor: cp + sync <file>; load {os.getloadavg()[0]:.1f}")
        failed = False
        for name, paired, median, detail, goal in checks:
            ok = paired <= goal
            failed |= not ok
            print(f"  {name:11s} {paired:5.2f}x median of rounds, {median:5.2f}x of medians (goal <= {goal}x) "
                  f"{'ok' if ok else 'MISSED'}: {detail}")
        ratio = during_p99 / idle_p99
        ok = ratio <= 2.0
        failed |= not ok
        print(f"  {'health p99':11s} {ratio:5.2f}x (goal <= 2.0x) {'ok' if ok else 'MISSED'}: "
              f"{during_p99 * 1e3:.2f} ms during ({len(during)} requests) vs {idle_p99 * 1e3:.2f} ms idle; "
              f"{p99(during_cp) * 1e3:.2f} ms during a cp copy")
        ok = rss <= 4 * MiB
        failed |= not ok
        print(f"  {'rss growth':11s} {rss / MiB:5.2f} MiB (goal <= 4 MiB) {'ok' if ok else 'MISSED'}")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
