#!/usr/bin/env python3
"""GET /api/storage/scan of a large folder tree against `find <tree> -type f -printf '%s\\n'`.

Both run over the same tree in the same run, interleaved so that drift in the machine's load
falls on both alike; the figure that matters is the ratio of the medians (goal: at most 1.1).
The real backend executable is copied into a temporary folder first, as it writes config.json
and app.log beside itself.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import start_backend  # noqa: E402

VIDEO_EXTENSIONS = [".mkv", ".mp4", ".avi", ".m4v", ".mov", ".wmv", ".ts"]


def build_tree(root, file_count):
    """Shows / seasons / episodes, 50 episodes a season, 10 seasons a show; sparse files."""
    made = 0
    show = 0
    while made < file_count:
        for season in range(1, 11):
            folder = os.path.join(root, f"Show {show:04d}", f"Season {season:02d}")
            os.makedirs(folder)
            for episode in range(1, 51):
                if made == file_count:
                    return
                ext = VIDEO_EXTENSIONS[made % len(VIDEO_EXTENSIONS)]
                path = os.path.join(folder, f"Show {show:04d} - S{season:02d}E{episode:02d}{ext}")
                with open(path, "wb") as f:
                    f.truncate(1_000_000 + made)
                made += 1
        show += 1


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--backend", default="build-storage-bench/bin/wayfold-backend")
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="wayfold-bench-scan-") as work:
        tree = os.path.join(work, "Library")
        print(f"building a tree of {args.files} files ...", file=sys.stderr)
        build_tree(tree, args.files)
        proc, port = start_backend(os.path.abspath(args.backend), work)
        # Drain the log so that the backend never blocks on a full pipe.
        subprocess.Popen(["cat"], stdin=proc.stderr, stdout=subprocess.DEVNULL)
        try:
            url = f"http://127.0.0.1:{port}/api/storage/scan?path={urllib.parse.quote(tree, safe='')}"
            with urllib.request.urlopen(url) as answer:
                scan = json.load(answer)
            assert scan["fileCount"] == args.files, scan["fileCount"]
            scan_cmd = ["curl", "-sf", "-o", "/dev/null", url]
            find_cmd = ["find", tree, "-type", "f", "-printf", "%s\\n"]
            timed(scan_cmd), timed(find_cmd)  # warm both
            scans, finds = [], []
            for _ in range(args.rounds):
                scans.append(timed(scan_cmd))
                finds.append(timed(find_cmd))
        finally:
            proc.terminate()
            proc.wait()

    scan_ms, find_ms = statistics.median(scans) * 1000, statistics.median(finds) * 1000
    print(f"files: {args.files}, rounds: {args.rounds} (interleaved)")
    print(f"find -type f -printf '%s\\n'  median {find_ms:8.1f} ms  (min {min(finds) * 1000:.1f})")
    print(f"GET /api/storage/scan         median {scan_ms:8.1f} ms  (min {min(scans) * 1000:.1f})")
    print(f"ratio scan / find: {scan_ms / find_ms:.2f}  (goal: at most 1.1)")


if __name__ == "__main__":
    main()
