#!/usr/bin/env python3
"""Cached /api/movies of a 10,000-movie library under wrk: requests per second and p99 latency,
against /api/health of the same backend under the same load, measured in the same run.

The library is made from the recorded Radarr answer, served by wayfold-fake-servers.
Usage: bench/movies/run.py [build/bin] [seconds]
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURE = os.path.join(ROOT, "backend", "tests", "data", "fake", "radarr", "movie.json")
MOVIES = 10_000


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def library():
    recorded = [m for m in json.load(open(FIXTURE)) if m.get("movieFile")]
    movies = []
    for i in range(MOVIES):
        movie = json.loads(json.dumps(recorded[i % len(recorded)]).replace(
            recorded[i % len(recorded)]["title"], f"{recorded[i % len(recorded)]['title']} {i + 1}"))
        movie["id"] = i + 1
        movie["tmdbId"] = 100_000 + i
        movies.append(movie)
    return json.dumps(movies, separators=(",", ":"))


def wait_healthy(port):
    for _ in range(500):
        try:
            urllib.request.urlopen(f"http://127.0.0.1:{port}/api/health", timeout=1).read()
            return
        except OSError:
            time.sleep(0.01)
    raise RuntimeError("backend did not start")


def wrk(url, seconds):
    out = subprocess.run(["wrk", "-t2", "-c16", f"-d{seconds}s", "--latency", url],
                         capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", out)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    return rps, float(p99.group(1)) * scale


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin")
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "data", "radarr")
        os.makedirs(data)
        with open(os.path.join(data, "movie.json"), "w") as f:
            f.write(library())
        with open(os.path.join(data, "routes.json"), "w") as f:
            json.dump([{"path": "/api/v3/movie", "file": "movie.json"}], f)
        radarr_port = free_port()
        fake = subprocess.Popen([os.path.join(bin_dir, "wayfold-fake-servers"), "--data", os.path.join(folder, "data"),
                                 "--radarr-port", str(radarr_port), "--sonarr-port", "0", "--plex-port", "0"],
                                stdout=subprocess.PIPE, text=True)
        fake.stdout.readline()  # "radarr http://..." once it listens
        backend_dir = os.path.join(folder, "backend")
        os.makedirs(backend_dir)
        exe = os.path.join(backend_dir, "wayfold-backend")
        shutil.copy(os.path.join(bin_dir, "wayfold-backend"), exe)
        with open(os.path.join(backend_dir, "config.json"), "w") as f:
            json.dump({"radarr": {"host": "127.0.0.1", "port": radarr_port, "api_key": "fake-api-key"}}, f)
        port = free_port()
        backend = subprocess.Popen([exe, "--port", str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_healthy(port)
            body = urllib.request.urlopen(f"http://127.0.0.1:{port}/api/movies", timeout=60).read()
            assert len(json.loads(body)) == MOVIES
            health_rps, health_p99 = wrk(f"http://127.0.0.1:{port}/api/health", seconds)
            movies_rps, movies_p99 = wrk(f"http://127.0.0.1:{port}/api/movies", seconds)
        finally:
            backend.kill()
            fake.kill()
    print(f"cached /api/movies, {MOVIES} movies ({len(body) / 1e6:.1f} MB per answer), wrk -t2 -c16 -d{seconds}s:")
    print(f"  /api/movies   {movies_rps:10.1f} req/s   p99 {movies_p99:8.2f} ms")
    print(f"  /api/health   {health_rps:10.1f} req/s   p99 {health_p99:8.2f} ms   (anchor)")
    print(f"  throughput ratio {movies_rps / health_rps:.4f}x, p99 ratio {movies_p99 / health_p99:.1f}x")


if __name__ == "__main__":
    main()
