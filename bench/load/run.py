#!/usr/bin/env python3
"""Load: 200 concurrent clients (wrk) on the cached catalogue and settings endpoints, while four
copy streams run, and a prober asks /api/health one request at a time. Reports errors, the
throughput, and /api/health's p50 and p99 under load as ratios of the same figures measured on
the idle backend in this run (the anchor).

Usage: bench/load/run.py [build/bin] [seconds]"""
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from backend import start_backend  # noqa: E402

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
SECONDS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
DATA = os.path.join(os.path.dirname(__file__), "..", "..", "backend", "tests", "data", "fake")
LUA = """
local paths = {"/api/movies", "/api/shows", "/api/settings", "/api/movies/tags", "/api/health"}
local n = 0
request = function()
  n = n + 1
  return wrk.format("GET", paths[(n % #paths) + 1], {["Host"] = wrk.host .. ":" .. wrk.port})
end
"""


def start_fakes():
    proc = subprocess.Popen([os.path.join(BIN, "wayfold-fake-servers"), "--data", DATA, "--radarr-port", "0",
                             "--sonarr-port", "0", "--plex-port", "0"], stdout=subprocess.PIPE, text=True)
    ports = {}
    while len(ports) < 3:
        name, address = proc.stdout.readline().split()
        ports[name] = int(address.rsplit(":", 1)[1])
    return proc, ports


def request(port, method, path, body=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    conn.request(method, path, body and json.dumps(body), {"Content-Type": "application/json"} if body else {})
    response = conn.getresponse()
    data = response.read()
    conn.close()
    return response.status, data


def probe_health(port, stop, latencies, errors):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    while not stop.is_set():
        began = time.perf_counter()
        try:
            conn.request("GET", "/api/health")
            response = conn.getresponse()
            response.read()
            if response.status != 200:
                errors.append(response.status)
        except (OSError, http.client.HTTPException) as error:
            errors.append(str(error))
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            continue
        latencies.append(time.perf_counter() - began)
        time.sleep(0.002)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def health_figures(port, seconds):
    stop, latencies, errors = threading.Event(), [], []
    prober = threading.Thread(target=probe_health, args=(port, stop, latencies, errors))
    prober.start()
    time.sleep(seconds)
    stop.set()
    prober.join()
    return latencies, errors


def copy_stream(port, source, drive, index, outcome):
    item = {"id": "movie-%d" % index, "label": "Load %d" % index, "src_path": source, "dest_dir": drive,
            "relative_path": "copy-%d.mkv" % index}
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    conn.request("POST", "/api/queue/start", json.dumps({"items": [item], "skip_existing": False}),
                 {"Content-Type": "application/json"})
    body = conn.getresponse().read().decode()
    outcome.append('"complete"' in body and '"done"' in body)


def main():
    folder = tempfile.mkdtemp(prefix="wayfold-load-")
    fakes, ports = start_fakes()
    backend, port = start_backend(os.path.join(BIN, "wayfold-backend"), folder)
    try:
        request(port, "POST", "/api/settings", {
            "radarr": {"host": "127.0.0.1", "port": ports["radarr"], "api_key": "fake-api-key"},
            "sonarr": {"host": "127.0.0.1", "port": ports["sonarr"], "api_key": "fake-api-key"},
            "plex": {"host": "127.0.0.1", "port": ports["plex"], "token": "fake-plex-token"}})
        for path in ("/api/movies", "/api/shows"):
            status, _ = request(port, "GET", path)
            assert status == 200, path

        idle, idle_errors = health_figures(port, 3)

        source = os.path.join(folder, "source.mkv")
        with open(source, "wb") as out:
            out.write(os.urandom(1 << 20) * 256)
        drive = os.path.join(folder, "drive")
        outcome = []
        streams = [threading.Thread(target=copy_stream, args=(port, source, drive, i, outcome)) for i in range(4)]
        for s in streams:
            s.start()
        lua = os.path.join(folder, "paths.lua")
        with open(lua, "w") as out:
            out.write(LUA)
        stop, loaded, load_errors = threading.Event(), [], []
        prober = threading.Thread(target=probe_health, args=(port, stop, loaded, load_errors))
        prober.start()
        wrk = subprocess.run(["wrk", "-t2", "-c200", "-d%ds" % SECONDS, "-s", lua, "http://127.0.0.1:%d/" % port],
                             capture_output=True, text=True)
        stop.set()
        prober.join()
        for s in streams:
            s.join()
        print(wrk.stdout)
        non_2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", wrk.stdout)
        socket_errors = re.search(r"Socket errors: (.*)", wrk.stdout)
        print("wrk errors: non-2xx %s, socket %s" % (non_2xx.group(1) if non_2xx else 0,
                                                     socket_errors.group(1) if socket_errors else "none"))
        print("copy streams complete: %d of 4" % sum(outcome))
        print("health prober errors: idle %d, under load %d" % (len(idle_errors), len(load_errors)))
        i50, i99 = percentile(idle, 50), percentile(idle, 99)
        l50, l99 = percentile(loaded, 50), percentile(loaded, 99)
        print("/api/health idle (anchor): p50 %.2f ms, p99 %.2f ms over %d requests" % (i50 * 1e3, i99 * 1e3,
                                                                                       len(idle)))
        print("/api/health under load: p50 %.2f ms (x%.1f), p99 %.2f ms (x%.1f) over %d requests" % (
            l50 * 1e3, l50 / i50, l99 * 1e3, l99 / i99, len(loaded)))
        print("mean under load %.2f ms" % (statistics.mean(loaded) * 1e3))
    finally:
        backend.kill()
        fakes.kill()
        backend.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
