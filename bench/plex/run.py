#!/usr/bin/env python3
"""GET /api/plex/watched against a Plex that lists a very large movie section: the backend's peak
memory against the section's size, and its time against anchors measured in the same run.

A stand-in for Plex on loopback (a thread of this script) answers the section list with one movie
section, and that section with --size MiB of <Video> elements shaped like a recorded answer
(Media, Part, Genre and Guid children), generated as they are sent and never held. Three of them
are watched: the first, one in the middle and the last. Each round, interleaved:
  - transfer: curl reads the same section to /dev/null (the bytes' cost alone);
  - iterparse: CPython's xml.etree.ElementTree.iterparse reads it from the socket, clearing each
    Video once read, and collects the watched TMDB ids (a streaming reader in a few lines);
  - backend: a fresh backend answers /api/plex/watched; its peak resident memory (VmHWM from
    /proc/<pid>/status) is read once it has answered, and every watched id must be in the answer.

Usage: bench/plex/run.py [--backend build/bin/wayfold-backend] [--size 1024] [--rounds 2]
       [--no-iterparse] [--chunked]
"""
import argparse
import http.server
import json
import os
import resource
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import start_backend, vm_hwm_kib  # noqa: E402

SECTION_PATH = "/library/sections/1/all"
SECTION_QUERY = "?viewCount%3E%3E=0&includeGuids=1"
SECTIONS = (b'<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="1" title1="Plex Library">\n'
            b'<Directory key="1" type="movie" title="Movies" agent="tv.plex.agents.movie"/>\n</MediaContainer>\n')
HEAD = (b'<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="%d" allowSync="1" '
        b'identifier="com.plexapp.plugins.library" librarySectionID="1" librarySectionTitle="Movies" '
        b'title1="Movies" title2="All Movies" viewGroup="movie" viewMode="131624">\n')
TAIL = b"</MediaContainer>\n"
# Every number is seven digits wide, so that every element has the same length.
VIDEO = (
    b'<Video ratingKey="%(n)07d" key="/library/metadata/%(n)07d" guid="plex://movie/5d7769ff47dd6e%(n)07d" '
    b'studio="Lucasfilm Ltd." type="movie" title="Generated Movie Number %(n)07d" titleSort="Generated %(n)07d" '
    b'contentRating="PG-13" rating="5.2" audienceRating="8.6" viewCount="%(seen)d" lastViewedAt="1611698558" '
    b'year="2019" duration="8513034" originallyAvailableAt="2019-12-18" addedAt="1586033313" '
    b'updatedAt="1675422252" summary="' + b"A summary of a film that goes on for a while, as they do. " * 5 + b'">\n'
    b'<Media id="%(n)07d" duration="8513034" bitrate="13574" width="1920" height="804" aspectRatio="2.35" '
    b'audioChannels="8" audioCodec="dca-ma" videoCodec="h264" videoResolution="1080" container="mkv" '
    b'videoFrameRate="24p" audioProfile="ma" videoProfile="high" title="Original">\n'
    b'<Part id="%(n)07d" key="/library/parts/%(n)07d/1585988083/file.mkv" duration="8513034" '
    b'file="M:\\Media\\Movies\\Generated Movie Number %(n)07d (2019)\\Generated Movie Number %(n)07d (2019) '
    b'[1080p h.264][AAC DTS DTS-HD].mkv" size="14460683991" audioProfile="ma" container="mkv" '
    b'videoProfile="high" />\n'
    b'</Media>\n<Genre tag="Action" />\n<Genre tag="Science Fiction" />\n<Director tag="Some Director" />\n'
    b'<Country tag="United States of America" />\n'
    b'<Guid id="imdb://tt%(n)07d" />\n<Guid id="tmdb://%(tmdb)07d" />\n<Guid id="tvdb://%(n)07d" />\n'
    b'</Video>\n')
VIDEO_SIZE = len(VIDEO % {b"n": 0, b"seen": 0, b"tmdb": 0})
BATCH = 256  # videos sent in one write


class Section:
    def __init__(self, mib):
        self.count = max(3, (mib * 1024 * 1024) // VIDEO_SIZE)
        self.watched = {0, self.count // 2, self.count - 1}
        self.head = HEAD % self.count
        self.size = len(self.head) + self.count * VIDEO_SIZE + len(TAIL)

    def tmdb_id(self, n):
        return 1_000_000 + n

    def write(self, out):
        out.write(self.head)
        for start in range(0, self.count, BATCH):
            out.write(b"".join(
                VIDEO % {b"n": n, b"seen": 1 if n in self.watched else 0, b"tmdb": self.tmdb_id(n)}
                for n in range(start, min(start + BATCH, self.count))))
        out.write(TAIL)


class Chunked:
    """Writes each piece as one chunk of a chunked body."""

    def __init__(self, out):
        self.out = out

    def write(self, piece):
        self.out.write(b"%x\r\n%s\r\n" % (len(piece), piece))


def serve(section, chunked):
    class Plex(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == "/library/sections":
                self.answer(len(SECTIONS), lambda out: out.write(SECTIONS))
            elif path == SECTION_PATH and chunked:
                self.answer(None, lambda out: (section.write(Chunked(out)), out.write(b"0\r\n\r\n")))
            elif path == SECTION_PATH:
                self.answer(section.size, section.write)
            else:
                self.send_error(404)

        def answer(self, size, write):
            self.send_response(200)
            self.send_header("Content-Type", "text/xml;charset=utf-8")
            if size is None:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(size))
            self.end_headers()
            try:
                write(self.wfile)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Plex)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


ITERPARSE = r'''
import resource, sys, time, urllib.request
import xml.etree.ElementTree as ET
start = time.perf_counter()
watched = set()
depth = 0
root = None
with urllib.request.urlopen(sys.argv[1]) as answer:
    for event, element in ET.iterparse(answer, events=("start", "end")):
        if event == "start":
            depth += 1
            if root is None:
                root = element
            continue
        depth -= 1
        if depth == 1 and element.tag == "Video":
            if int(element.get("viewCount") or "0") >= 1:
                for guid in element.findall("Guid"):
                    if guid.get("id", "").startswith("tmdb://"):
                        watched.add(int(guid.get("id")[7:]))
            root.clear()
print(time.perf_counter() - start, len(watched), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
'''


def time_transfer(url):
    start = time.perf_counter()
    subprocess.run(["curl", "-sf", "-o", "/dev/null", url], check=True)
    return time.perf_counter() - start


def time_iterparse(url, expected):
    out = subprocess.run([sys.executable, "-c", ITERPARSE, url], check=True, capture_output=True, text=True).stdout
    seconds, found, peak_kib = out.split()
    assert int(found) == len(expected), f"iterparse found {found} watched movies"
    return float(seconds), int(peak_kib)


def time_backend(executable, plex_port, work, expected):
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump({"plex": {"host": "127.0.0.1", "port": plex_port, "token": "bench-token"}}, f)
    proc, port = start_backend(executable, folder)
    try:
        idle = vm_hwm_kib(proc.pid)
        start = time.perf_counter()
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/plex/watched", timeout=600) as answer:
                status, body = answer.status, json.load(answer)
        except urllib.error.HTTPError as error:
            status, body = error.code, json.load(error)
        seconds = time.perf_counter() - start
        peak = vm_hwm_kib(proc.pid)
    finally:
        proc.terminate()
        proc.wait()
    found = set(body.get("movies", [])) & expected
    return seconds, idle, peak, status, len(found), body


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--backend", default="build/bin/wayfold-backend")
    parser.add_argument("--size", type=int, default=1024, help="the section's size in MiB")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--no-iterparse", action="store_true", help="leave out the CPython anchor (slow)")
    parser.add_argument("--chunked", action="store_true",
                        help="send the section chunked, without a length that would let a client refuse it at once")
    args = parser.parse_args()

    section = Section(args.size)
    expected = {section.tmdb_id(n) for n in section.watched}
    server = serve(section, args.chunked)
    url = f"http://127.0.0.1:{server.server_address[1]}{SECTION_PATH}{SECTION_QUERY}"
    print(f"section: {section.count} videos, {section.size / 2**20:.0f} MiB, {len(expected)} watched",
          file=sys.stderr)
    transfers, parses, parse_peaks, runs = [], [], [], []
    with tempfile.TemporaryDirectory(prefix="wayfold-bench-plex-") as work:
        for round_ in range(args.rounds):
            transfers.append(time_transfer(url))
            if not args.no_iterparse:
                seconds, peak = time_iterparse(url, expected)
                parses.append(seconds)
                parse_peaks.append(peak)
            runs.append(time_backend(os.path.abspath(args.backend), server.server_address[1], work, expected))
            seconds, idle, peak, status, found, body = runs[-1]
            print(f"round {round_ + 1}: transfer {transfers[-1]:.2f} s"
                  + (f", iterparse {parses[-1]:.2f} s" if parses else "")
                  + f", backend {seconds:.2f} s, status {status}, found {found} of {len(expected)}, "
                  f"peak {peak / 1024:.1f} MiB", file=sys.stderr)
    server.shutdown()

    backend_s = statistics.median(r[0] for r in runs)
    transfer_s = statistics.median(transfers)
    peak_mib = max(r[2] for r in runs) / 1024
    idle_mib = max(r[1] for r in runs) / 1024
    statuses = sorted({r[3] for r in runs})
    found = min(r[4] for r in runs)
    print(f"section: {section.count} <Video> elements, {section.size / 2**20:.0f} MiB"
          f"{' chunked' if args.chunked else ''}, {len(expected)} watched; "
          f"rounds: {args.rounds} (interleaved, medians)")
    print(f"curl to /dev/null (transfer)       {transfer_s:7.2f} s   {section.size / 2**20 / transfer_s:7.0f} MiB/s")
    if parses:
        parse_s = statistics.median(parses)
        print(f"CPython iterparse (anchor)         {parse_s:7.2f} s   {section.size / 2**20 / parse_s:7.0f} MiB/s"
              f"   peak {max(parse_peaks) / 1024:.1f} MiB")
    print(f"GET /api/plex/watched (backend)    {backend_s:7.2f} s   {section.size / 2**20 / backend_s:7.0f} MiB/s"
          f"   peak {peak_mib:.1f} MiB (idle {idle_mib:.1f} MiB)")
    print(f"answers: status {', '.join(map(str, statuses))}; watched ids found {found} of {len(expected)}"
          + ("" if found == len(expected) else f"   MISSING; last answer: {json.dumps(runs[-1][5])[:200]}"))
    print(f"ratio backend / transfer: {backend_s / transfer_s:.2f}"
          + (f", backend / iterparse: {backend_s / statistics.median(parses):.3f}" if parses else ""))
    print(f"peak memory: {peak_mib:.1f} MiB for a {section.size / 2**20:.0f} MiB section "
          f"({peak_mib / (section.size / 2**20):.3f} of its size; goal: under 64 MiB)")


if __name__ == "__main__":
    main()
