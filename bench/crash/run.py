#!/usr/bin/env python3
"""Crash safety of the settings file: the backend is killed with SIGKILL while settings saves are
under way, ROUNDS times. After every kill config.json must hold the old or the new settings whole,
and the next start must remove what the interrupted save left beside it.

Usage: bench/crash/run.py [build/bin/wayfold-backend] [rounds]"""
import http.client
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

EXE = sys.argv[1] if len(sys.argv) > 1 else "build/bin/wayfold-backend"
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 1000


def settings(n):
    return {"radarr": {"host": "nas-%d" % n, "port": 7878, "api_key": "k" * 64, "base_url": "/radarr"},
            "storage": {"movies_path": "/mnt/drive/Movies/" + "x" * (n % 500)}}


def start(exe):
    """The copy in the folder, started again: a copy per round would write the executable 1,000 times."""
    proc = subprocess.Popen([exe, "--port", "0"], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    for line in proc.stderr:
        if "Listening on http://127.0.0.1:" in line:
            threading.Thread(target=lambda: [None for _ in proc.stderr], daemon=True).start()
            return proc, int(line.rsplit(":", 1)[1])
    raise SystemExit("the backend did not start")


def save_forever(port, stop, saved):
    n = 0
    while not stop.is_set():
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            while not stop.is_set():
                n += 1
                conn.request("POST", "/api/settings", json.dumps(settings(n)), {"Content-Type": "application/json"})
                conn.getresponse().read()
                saved.append(n)
        except (OSError, http.client.HTTPException):
            return


def main():
    folder = tempfile.mkdtemp(prefix="wayfold-crash-")
    config = os.path.join(folder, "config.json")
    whole = broken = leftovers_seen = leftovers_after_start = 0
    hosts = set()
    started = time.perf_counter()
    exe = os.path.join(folder, "wayfold-backend")
    shutil.copy2(EXE, exe)
    for _ in range(ROUNDS):
        proc, port = start(exe)
        leftovers_after_start += sum(1 for f in os.listdir(folder) if f.startswith("config.json.tmp-"))
        stop, saved = threading.Event(), []
        writers = [threading.Thread(target=save_forever, args=(port, stop, saved)) for _ in range(2)]
        for w in writers:
            w.start()
        time.sleep(random.uniform(0.005, 0.05))
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
        stop.set()
        for w in writers:
            w.join()
        leftovers_seen += sum(1 for f in os.listdir(folder) if f.startswith("config.json.tmp-"))
        if not os.path.exists(config):
            continue  # killed before the first save
        try:
            stored = json.load(open(config))
            hosts.add(stored["radarr"]["host"])
            whole += 1
        except (ValueError, KeyError):
            broken += 1
    elapsed = time.perf_counter() - started
    shutil.rmtree(folder, ignore_errors=True)
    print("rounds: %d in %.1f s (%.1f ms a round)" % (ROUNDS, elapsed, 1000 * elapsed / ROUNDS))
    print("config.json whole after a kill: %d, broken: %d" % (whole, broken))
    print("save files left by a kill: %d; still there after the next start: %d" % (leftovers_seen,
                                                                                   leftovers_after_start))
    print("distinct saved states seen: %d" % len(hosts))
    sys.exit(1 if broken or leftovers_after_start else 0)


if __name__ == "__main__":
    main()
