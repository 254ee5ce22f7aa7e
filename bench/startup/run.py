#!/usr/bin/env python3
"""Start-up benchmark: time from spawning the backend to its first healthy /api/health answer,
against a bare CPython standard-library HTTP server answering the same path, interleaved.
Also reports the backend's idle resident memory and the executable's size.

Usage: bench/startup/run.py [path/to/wayfold-backend] [rounds]
"""
import http.client
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ANCHOR = r'''
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"status":"ok"}'
        self.send_response(200 if self.path == "/api/health" else 404)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), H).serve_forever()
'''


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def healthy(port):
    try:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
        conn.request("GET", "/api/health", headers={"Host": f"127.0.0.1:{port}"})
        ok = conn.getresponse().status == 200
        conn.close()
        return ok
    except OSError:
        return False


def time_to_healthy(argv, port):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not healthy(port):
            if proc.poll() is not None:
                raise RuntimeError(f"{argv[0]} exited with {proc.returncode}")
            time.sleep(0.001)
        return time.perf_counter() - start, proc
    except BaseException:
        proc.kill()
        raise


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    backend = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "bin", "wayfold-backend")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with tempfile.TemporaryDirectory() as folder:
        exe = os.path.join(folder, "wayfold-backend")
        shutil.copy(backend, exe)  # it writes config.json and app.log beside itself
        ours, theirs, rss = [], [], []
        for _ in range(rounds):
            port = free_port()
            seconds, proc = time_to_healthy([exe, "--port", str(port)], port)
            ours.append(seconds)
            time.sleep(0.5)
            rss.append(rss_kib(proc.pid))
            proc.kill()
            proc.wait()
            port = free_port()
            seconds, proc = time_to_healthy([sys.executable, "-c", ANCHOR, str(port)], port)
            theirs.append(seconds)
            proc.kill()
            proc.wait()
    ours_ms, theirs_ms = statistics.median(ours) * 1000, statistics.median(theirs) * 1000
    print(f"start-up to first healthy answer, median of {rounds} interleaved rounds:")
    print(f"  wayfold-backend       {ours_ms:8.2f} ms")
    print(f"  CPython http.server   {theirs_ms:8.2f} ms   (anchor)")
    print(f"  ratio                 {ours_ms / theirs_ms:8.3f}x   (goal: at most 0.08x, aiming at 0.05x)")
    print(f"idle resident memory    {statistics.median(rss) / 1024:8.2f} MiB (goal: at most 15 MiB)")
    print(f"executable size         {os.path.getsize(backend) / 1024 / 1024:8.2f} MiB")


if __name__ == "__main__":
    main()
