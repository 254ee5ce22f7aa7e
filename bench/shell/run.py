#!/usr/bin/env python3
"""Desktop shell benchmark: time from starting build/bin/wayfold to the interface painted in its
window, against the same shell painting its failure page with no backend to start (the cost of
the window and the web view alone), interleaved. Also reports the memory of the shell, the web
view's helper processes and the backend once the interface is painted, and the executable sizes.

Runs itself on an X server of its own (xvfb-run) and, as root, on a loopback of its own.
Usage: bench/shell/run.py [rounds]   (after scripts/build)
"""
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SHELL = os.path.join(ROOT, "build", "bin", "wayfold")
BARE = os.path.join(ROOT, "build", "shell", "tests", "wayfold-shell-unlaunchable")
STRIPPED = os.path.join(ROOT, "build", "shell", "backend.stripped")
BACKEND = os.path.join(ROOT, "build", "bin", "wayfold-backend")


def reexec_on_own_display():
    command = ["xvfb-run", "-a", "-s", "-screen 0 1400x900x24", sys.executable, *sys.argv]
    env = dict(os.environ, WAYFOLD_BENCH_INNER="1")
    if os.geteuid() == 0 and subprocess.run(["unshare", "-n", "true"]).returncode == 0:
        command = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", *command]
    sys.exit(subprocess.run(command, env=env).returncode)


def memory_kib(pid):
    """(RSS, PSS) in KiB of one process."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if parts[0] in ("Rss:", "Pss:"):
                values[parts[0]] = int(parts[1])
    return values["Rss:"], values["Pss:"]


def descendants(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as children:
            for child in map(int, children.read().split()):
                found += [child] + descendants(child)
    return found


def name_of(pid):
    with open(f"/proc/{pid}/comm") as comm:
        return comm.read().strip()


def painted(program, marker, with_memory=False):
    home = tempfile.mkdtemp(prefix="wayfold-bench-shell-")
    env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"), WAYFOLD_SHELL_TRACE="1")
    lines = queue.Queue()
    start = time.perf_counter()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    threading.Thread(target=lambda: [lines.put(l.decode(errors="replace").strip()) for l in proc.stderr] and None,
                     daemon=True).start()
    try:
        while True:
            line = lines.get(timeout=60)
            if line == "wayfold-shell: painted " + marker:
                elapsed = time.perf_counter() - start
                break
        memory = {}
        if with_memory:
            for pid in [proc.pid] + descendants(proc.pid):
                rss, pss = memory_kib(pid)
                label = "shell" if pid == proc.pid else name_of(pid)
                old = memory.get(label, (0, 0))
                memory[label] = (old[0] + rss, old[1] + pss)
        return elapsed, memory
    finally:
        proc.terminate()
        proc.wait(timeout=30)
        shutil.rmtree(home, ignore_errors=True)


def main():
    if not os.environ.get("WAYFOLD_BENCH_INNER"):
        reexec_on_own_display()
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    painted(SHELL, "http://127.0.0.1:7842/")  # warm the file cache
    shell_times, bare_times, memory = [], [], {}
    for _ in range(rounds):
        elapsed, memory = painted(SHELL, "http://127.0.0.1:7842/", with_memory=True)
        shell_times.append(elapsed)
        bare_times.append(painted(BARE, "about:blank")[0])

    def summary(times):
        return f"min {min(times):.2f} s, median {statistics.median(times):.2f} s, max {max(times):.2f} s"

    print(f"start to interface painted ({rounds} rounds): {summary(shell_times)}")
    print(f"anchor, start to failure page painted, no backend: {summary(bare_times)}")
    print(f"ratio of medians: {statistics.median(shell_times) / statistics.median(bare_times):.2f}")
    print("memory with the interface painted (last round):")
    total_rss = total_pss = 0
    for label, (rss, pss) in sorted(memory.items()):
        print(f"  {label:24} RSS {rss / 1024:6.1f} MiB   PSS {pss / 1024:6.1f} MiB")
        total_rss, total_pss = total_rss + rss, total_pss + pss
    print(f"  {'total':24} RSS {total_rss / 1024:6.1f} MiB   PSS {total_pss / 1024:6.1f} MiB")
    for label, path in (("build/bin/wayfold", SHELL), ("backend carried (stripped of debug information)", STRIPPED),
                        ("build/bin/wayfold-backend", BACKEND)):
        print(f"size of {label}: {os.path.getsize(path) / 1e6:.1f} MB ({os.path.getsize(path):,} bytes)")


if __name__ == "__main__":
    main()
