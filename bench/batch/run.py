#!/usr/bin/env python3
"""A batch of 2,000 subtitle-sized files (40 KiB) three ways, interleaved in the same run:

- through POST /api/queue/batch, the backend's own batch, with a listener following
  GET /api/queue/events to "complete" as the page does;
- through POST /api/queue/start, its stream read to "complete";
- with `cp`, once per file (the anchor), and for reference with one `cp` for all of them.

Sources and destinations lie in /dev/shm (memory), so that the drive's speed is not what is
measured; the backend's config folder, where the batch keeps its plan and journal, lies on the
disk as it does for a user. Goals: /batch at most 1.2x the anchor, and at most 1.0x /start.

Then the backend's memory with a history: 20 batches of 2,000 items each run through /batch, the
history and the last batch read back, and the backend's resident memory compared with its own
right after start (goal: under 16 MiB above idle).
"""
import argparse
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import request_json, start_backend, status_kib  # noqa: E402

KiB = 1 << 10
MiB = 1 << 20
FOLDERS = 20


def make_sources(root, count, size):
    names = []
    for i in range(count):
        folder = os.path.join(root, f"Show {i % FOLDERS:02d}", "Season 01")
        os.makedirs(folder, exist_ok=True)
        name = os.path.join(f"Show {i % FOLDERS:02d}", "Season 01", f"Show - S01E{i:04d}.en.srt")
        with open(os.path.join(root, name), "wb") as f:
            f.write(os.urandom(size))
        names.append(name)
    return names


def request_body(source_root, names, dest):
    return json.dumps({
        "items": [{"id": f"ep-{i}", "label": f"Episode {i}", "src_path": os.path.join(source_root, name),
                   "dest_dir": dest, "relative_path": name} for i, name in enumerate(names)],
        "skip_existing": False,
    })


def read_stream(port, method, target, body=None):
    """The stream's text once it has ended."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    headers = {"Content-Type": "application/json"} if body else {}
    conn.request(method, target, body=body, headers=headers)
    answer = conn.getresponse()
    if answer.status != 200:
        raise SystemExit(f"{method} {target}: {answer.status} {answer.read()[:200]!r}")
    text = answer.read().decode()
    conn.close()
    return text


def get(port, target):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    conn.request("GET", target)
    answer = conn.getresponse()
    data = answer.read()
    conn.close()
    return answer.status, data


def owned_batch(port, body):
    batch = request_json(port, "POST", "/api/queue/batch", body)["id"]
    events = read_stream(port, "GET", f"/api/queue/events?after=0&batch={batch}")
    if '"type": "complete"' not in events:
        raise SystemExit("the batch's events ended without complete")
    return events


def streamed_batch(port, body):
    events = read_stream(port, "POST", "/api/queue/start", body)
    if '"type": "complete"' not in events:
        raise SystemExit("the stream ended without complete")
    return events


def cp_each(source_root, names, dest):
    for name in names:
        os.makedirs(os.path.join(dest, os.path.dirname(name)), exist_ok=True)
        subprocess.run(["cp", os.path.join(source_root, name), os.path.join(dest, name)], check=True)


def cp_once(source_root, names, dest):
    os.makedirs(dest, exist_ok=True)
    subprocess.run(["cp", "--parents", *names, dest], cwd=source_root, check=True)


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def check_copies(source_root, names, dest):
    for name in names[:: max(1, len(names) // 50)]:
        with open(os.path.join(source_root, name), "rb") as a, open(os.path.join(dest, name), "rb") as b:
            if a.read() != b.read():
                raise SystemExit(f"{dest}/{name} differs from its source")


def speed(executable, count, size, rounds):
    shm = tempfile.mkdtemp(prefix="wayfold-bench-batch-", dir="/dev/shm")
    config = tempfile.mkdtemp(prefix="wayfold-bench-batch-")
    proc, port = start_backend(executable, config)
    try:
        sources = os.path.join(shm, "sources")
        names = make_sources(sources, count, size)
        ways = {
            "cp of each file (anchor)": lambda dest: cp_each(sources, names, dest),
            "one cp of all": lambda dest: cp_once(sources, names, dest),
            "/api/queue/start": lambda dest: streamed_batch(port, request_body(sources, names, dest)),
            "/api/queue/batch followed": lambda dest: owned_batch(port, request_body(sources, names, dest)),
        }
        times = {way: [] for way in ways}
        for round_ in range(rounds):
            for way, work in ways.items():
                dest = os.path.join(shm, f"dest-{round_}-{len(times[way])}-{abs(hash(way))}")
                times[way].append(timed(lambda: work(dest)))
                check_copies(sources, names, dest)
                shutil.rmtree(dest)
        median = {way: statistics.median(values) for way, values in times.items()}
        anchor = median["cp of each file (anchor)"]
        print(f"{count} files of {size // KiB} KiB, median of {rounds} rounds, interleaved")
        for way, value in median.items():
            print(f"  {way:28s} {value * 1000:8.1f} ms  {value / anchor:5.2f}x the anchor")
        owned, streamed = median["/api/queue/batch followed"], median["/api/queue/start"]
        print(f"  /batch against /start: {owned / streamed:.2f}x (goal at most 1.0x)")
        print(f"  /batch against the anchor: {owned / anchor:.2f}x (goal at most 1.2x)")
        print(f"  /batch against one cp of all: {owned / median['one cp of all']:.2f}x (reference)")
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(shm, ignore_errors=True)
        shutil.rmtree(config, ignore_errors=True)


def memory(executable, batches, count):
    shm = tempfile.mkdtemp(prefix="wayfold-bench-history-", dir="/dev/shm")
    config = tempfile.mkdtemp(prefix="wayfold-bench-history-")
    proc, port = start_backend(executable, config)
    try:
        sources = os.path.join(shm, "sources")
        names = make_sources(sources, count, 16)
        for _ in range(20):
            get(port, "/api/health")
        idle = status_kib(proc.pid, "VmRSS")
        for i in range(batches):
            dest = os.path.join(shm, f"dest-{i}")
            owned_batch(port, request_body(sources, names, dest))
            shutil.rmtree(dest)
        ran = status_kib(proc.pid, "VmRSS")
        status, history = get(port, "/api/queue/history")
        kept = json.loads(history)["batches"]
        items = sum(len(batch["items"]) for batch in kept)
        get(port, "/api/queue/batch")
        after = status_kib(proc.pid, "VmRSS")
        print(f"History of {len(kept)} batches, {items} items ({len(history) / MiB:.1f} MiB as JSON)")
        print(f"  resident: idle {idle / 1024:.1f} MiB, with the history {after / 1024:.1f} MiB, "
              f"{(after - idle) / 1024:.1f} MiB above idle (goal under 16 MiB); "
              f"{(ran - idle) / 1024:.1f} MiB above idle before the history was read")
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(shm, ignore_errors=True)
        shutil.rmtree(config, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--backend", default=os.path.join(here, "..", "..", "build", "bin", "wayfold-backend"))
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--size", type=int, default=40 * KiB)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--batches", type=int, default=20)
    args = parser.parse_args()
    if args.rounds:
        speed(args.backend, args.files, args.size, args.rounds)
    memory(args.backend, args.batches, args.files)


if __name__ == "__main__":
    main()
