#!/usr/bin/env python3
"""The first GET /api/movies of a fresh backend, --movies films from a Radarr behind nginx over
TLS, against the same through the same nginx over plain HTTP (goal: TLS at most 1.15x plain); and
the backend's start-up, to its first answer, with settings that name an HTTPS server against
settings that name a plain one (goal: unchanged, as TLS is set up on first use).

A stand-in for Radarr on loopback (a thread of this script) answers /api/v3/movie with --movies
copies of the recorded movies (ids changed) and /api/v3/tag with the recorded tags. Debian's nginx
proxies to it on two ports, one with TLS (a certificate for localhost from a test CA that openssl
makes here, which the backend is pointed at through SSL_CERT_FILE) and one without. Each round runs
both, interleaved, each on a fresh backend.

Usage: bench/movies/tls.py [--backend build/bin/wayfold-backend] [--movies 10000] [--rounds 5]
"""
import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import QuietHandler, serve_in_thread, start_backend  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "backend", "tests", "data", "fake", "radarr")
API_KEY = "bench-api-key"


def movie_list(count):
    with open(os.path.join(DATA, "movie.json")) as f:
        recorded = [movie for movie in json.load(f) if movie.get("hasFile") and movie.get("movieFile")]
    movies = []
    for n in range(count):
        movie = dict(recorded[n % len(recorded)])
        movie["id"] = n + 1
        movie["tmdbId"] = 100000 + n
        movie["title"] = f"{movie['title']} {n}"
        movies.append(movie)
    return json.dumps(movies).encode()


def serve(movies, tags):
    class Radarr(QuietHandler):
        def do_GET(self):
            body = {"/api/v3/movie": movies, "/api/v3/tag": tags}.get(self.path.split("?", 1)[0])
            if body is None or self.headers.get("X-Api-Key") != API_KEY:
                return self.send_error(404 if body is None else 401)
            self.send_body(body, "application/json; charset=utf-8")

    return serve_in_thread(Radarr)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(folder):
    run = lambda *args: subprocess.run(args, cwd=folder, check=True, capture_output=True)  # noqa: E731
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *key, "-subj", "/CN=BenchCA", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2")
    run("openssl", "req", *key, "-subj", "/CN=localhost", "-keyout", "server.key", "-out", "server.csr")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def start_nginx(folder, upstream):
    tls_port, plain_port = free_port(), free_port()
    os.makedirs(os.path.join(folder, "logs"), exist_ok=True)
    location = (f"location / {{ proxy_pass http://127.0.0.1:{upstream}; proxy_http_version 1.1; proxy_buffering off; "
                f"proxy_set_header Connection \"\"; }}")
    with open(os.path.join(folder, "nginx.conf"), "w") as f:
        f.write(f"pid {folder}/nginx.pid; error_log {folder}/logs/error.log; worker_processes 1;\n"
                f"events {{ worker_connections 256; }}\n"
                f"http {{ access_log off; client_body_temp_path {folder}/body; proxy_temp_path {folder}/proxy;\n"
                f"  fastcgi_temp_path {folder}/fcgi; uwsgi_temp_path {folder}/uwsgi; scgi_temp_path {folder}/scgi;\n"
                f"  server {{ listen 127.0.0.1:{tls_port} ssl; ssl_certificate {folder}/server.pem;\n"
                f"    ssl_certificate_key {folder}/server.key; {location} }}\n"
                f"  server {{ listen 127.0.0.1:{plain_port}; {location} }} }}\n")
    subprocess.run(["nginx", "-p", folder, "-c", f"{folder}/nginx.conf"], check=True)
    return tls_port, plain_port


def stop_nginx(folder):
    subprocess.run(["nginx", "-p", folder, "-c", f"{folder}/nginx.conf", "-s", "stop"], check=False)


def run_backend(executable, work, port, https, count):
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump({"radarr": {"host": "localhost", "port": port, "api_key": API_KEY, "https": https}}, f)
    start = time.perf_counter()
    proc, backend_port = start_backend(executable, folder)
    with urllib.request.urlopen(f"http://127.0.0.1:{backend_port}/api/health", timeout=60) as answer:
        answer.read()
    started = time.perf_counter() - start
    try:
        start = time.perf_counter()
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{backend_port}/api/movies", timeout=600) as answer:
                movies = json.load(answer)
        except urllib.error.HTTPError as error:
            raise SystemExit(f"/api/movies answered {error.code}: {error.read()[:300]!r}")
        seconds = time.perf_counter() - start
        start = time.perf_counter()
        with urllib.request.urlopen(f"http://127.0.0.1:{backend_port}/api/movies?refresh=true", timeout=600) as answer:
            json.load(answer)
        again = time.perf_counter() - start
    finally:
        proc.terminate()
        proc.wait()
    assert len(movies) == count, f"{len(movies)} of {count} movies"
    return seconds, started, again


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--backend", default="build/bin/wayfold-backend")
    parser.add_argument("--movies", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    movies = movie_list(args.movies)
    with open(os.path.join(DATA, "tag.json"), "rb") as f:
        tags = f.read()
    radarr = serve(movies, tags)
    results = {"plain": [], "tls": []}
    with tempfile.TemporaryDirectory(prefix="wayfold-bench-tls-") as work:
        make_certificate(work)
        os.environ["SSL_CERT_FILE"] = os.path.join(work, "ca.pem")  # the backends' trust store: the test CA
        tls_port, plain_port = start_nginx(work, radarr.server_address[1])
        try:
            for round_ in range(args.rounds):
                results["plain"].append(run_backend(os.path.abspath(args.backend), work, plain_port, False,
                                                    args.movies))
                results["tls"].append(run_backend(os.path.abspath(args.backend), work, tls_port, True, args.movies))
                print(f"round {round_ + 1}: " + ", ".join(
                    f"{mode} {runs[-1][0]:.3f} s (start {runs[-1][1]:.3f} s, again {runs[-1][2]:.3f} s)"
                    for mode, runs in results.items()),
                    file=sys.stderr)
        finally:
            stop_nginx(work)
    radarr.shutdown()

    first = {mode: statistics.median(r[0] for r in runs) for mode, runs in results.items()}
    start = {mode: statistics.median(r[1] for r in runs) for mode, runs in results.items()}
    again = {mode: statistics.median(r[2] for r in runs) for mode, runs in results.items()}
    print(f"movies: {args.movies} ({len(movies) / 2**20:.1f} MiB of JSON) through nginx; rounds: {args.rounds} "
          f"(interleaved, medians)")
    print(f"first /api/movies, plain HTTP (anchor)  {first['plain']:7.3f} s   start-up {start['plain']:.3f} s"
          f"   a refresh after it {again['plain']:.3f} s")
    print(f"first /api/movies, TLS                  {first['tls']:7.3f} s   start-up {start['tls']:.3f} s"
          f"   a refresh after it {again['tls']:.3f} s")
    print(f"ratio TLS / plain: first /api/movies {first['tls'] / first['plain']:.2f} (goal: at most 1.15), "
          f"start-up {start['tls'] / start['plain']:.2f} (goal: unchanged), "
          f"a refresh {again['tls'] / again['plain']:.2f}")


if __name__ == "__main__":
    main()
