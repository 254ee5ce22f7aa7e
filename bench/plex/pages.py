#!/usr/bin/env python3
"""GET /api/plex/watched against a Plex library of --films films and --episodes episodes (shaped
like the recorded answers) read in pages of 1,000, against the same items answered whole by a
server that does not page: the backend's wall time (goal: paged at most 1.2x whole) and its peak
resident memory (goal: under 64 MiB) in each.

A stand-in for Plex on loopback (a thread of this script) serves one movie section and one show
section (its series list and its episode list). Paged, it answers X-Plex-Container-Start and
X-Plex-Container-Size as a current Plex does, with offset and totalSize on the container; whole,
it ignores them, as an older server does. Every tenth item is watched, and every watched id must
be in the answer. Each round runs both, interleaved, each on a fresh backend.

Usage: bench/plex/pages.py [--backend build/bin/wayfold-backend] [--films 10000] [--episodes 30000]
       [--rounds 3]
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import QuietHandler, serve_in_thread, start_backend, vm_hwm_kib  # noqa: E402

SECTIONS = (b'<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="2" title1="Plex Library">\n'
            b'<Directory key="1" type="movie" title="Movies" agent="tv.plex.agents.movie"/>\n'
            b'<Directory key="2" type="show" title="TV Shows" agent="tv.plex.agents.series"/>\n</MediaContainer>\n')
HEAD = b'<?xml version="1.0" encoding="UTF-8"?>\n<MediaContainer size="%d" allowSync="1" librarySectionID="%d"%s>\n'
TAIL = b"</MediaContainer>\n"
FILM = (
    b'<Video ratingKey="%(n)d" key="/library/metadata/%(n)d" guid="plex://movie/5d7769ff47dd6e%(n)07d" '
    b'type="movie" title="Generated Movie Number %(n)d" contentRating="PG-13" viewCount="%(seen)d" '
    b'year="2019" duration="8513034" addedAt="1586033313" summary="' + b"A film that goes on for a while. " * 4 +
    b'">\n<Media id="%(n)d" duration="8513034" bitrate="13574" width="1920" height="804" videoCodec="h264" '
    b'container="mkv">\n<Part id="%(n)d" key="/library/parts/%(n)d/file.mkv" size="14460683991" '
    b'file="/media/Movies/Generated Movie Number %(n)d (2019)/Generated Movie Number %(n)d (2019).mkv"/>\n'
    b'</Media>\n<Genre tag="Action"/>\n<Guid id="imdb://tt%(n)07d"/>\n<Guid id="tmdb://%(n)d"/>\n</Video>\n')
SERIES = (b'<Directory ratingKey="%(n)d" key="/library/metadata/%(n)d/children" type="show" '
          b'title="Generated Show %(n)d" childCount="3" leafCount="30">\n<Guid id="tvdb://%(tvdb)d"/>\n</Directory>\n')
EPISODE = (
    b'<Video ratingKey="%(key)d" key="/library/metadata/%(key)d" type="episode" title="Episode %(e)d" '
    b'grandparentRatingKey="%(s)d" grandparentTitle="Generated Show %(s)d" parentIndex="%(season)d" '
    b'index="%(e)d" viewCount="%(seen)d" duration="2580000" summary="' + b"An episode of a show. " * 4 +
    b'">\n<Media id="%(key)d" duration="2580000" videoCodec="h264" container="mkv">\n'
    b'<Part id="%(key)d" key="/library/parts/%(key)d/file.mkv" size="1460683991" '
    b'file="/media/TV/Generated Show %(s)d/Season %(season)d/Episode %(e)d.mkv"/>\n</Media>\n</Video>\n')
PAGE_CAP = 1000


class Library:
    def __init__(self, films, episodes):
        series_count = max(1, episodes // 30)
        self.films = [FILM % {b"n": n, b"seen": 1 if n % 10 == 0 else 0} for n in range(1, films + 1)]
        self.series = [SERIES % {b"n": s, b"tvdb": 70000 + s} for s in range(1, series_count + 1)]
        self.episodes = []
        self.watched_films = {n for n in range(1, films + 1) if n % 10 == 0}
        self.watched_episodes = set()
        for i in range(episodes):
            s, season, e = 1 + i % series_count, 1 + (i // series_count) % 3, 1 + i // (series_count * 3)
            seen = 1 if i % 10 == 0 else 0
            if seen:
                self.watched_episodes.add((70000 + s, season, e))
            self.episodes.append(EPISODE % {b"key": 100000 + i, b"s": s, b"season": season, b"e": e, b"seen": seen})

    def listing(self, path, query):
        if path == "/library/sections/1/all":
            return 1, self.films
        if path == "/library/sections/2/all":
            return 2, self.episodes if "type=4" in query else self.series
        return None, None


def serve(library, paged):
    class Plex(QuietHandler):
        def do_GET(self):
            path, _, query = self.path.partition("?")
            if path == "/library/sections":
                return self.send_body(SECTIONS, "text/xml;charset=utf-8")
            section, items = library.listing(path, query)
            if items is None:
                return self.send_error(404)
            attributes = b""
            size = self.headers.get("X-Plex-Container-Size")
            if paged and size is not None:
                start = int(self.headers.get("X-Plex-Container-Start", "0"))
                attributes = b' offset="%d" totalSize="%d"' % (start, len(items))
                items = items[start:start + min(int(size), PAGE_CAP)]
            self.send_body(b"".join([HEAD % (len(items), section, attributes), *items, TAIL]), "text/xml;charset=utf-8")

    return serve_in_thread(Plex)


def run_backend(executable, plex_port, work, library):
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump({"plex": {"host": "127.0.0.1", "port": plex_port, "token": "bench-token"}}, f)
    proc, port = start_backend(executable, folder)
    try:
        start = time.perf_counter()
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/api/plex/watched", timeout=600) as answer:
            body = json.load(answer)
        seconds = time.perf_counter() - start
        peak = vm_hwm_kib(proc.pid)
    finally:
        proc.terminate()
        proc.wait()
    films = set(body["movies"])
    episodes = {tuple(e) for e in body["episodes"]}
    assert films == library.watched_films, f"{len(films)} of {len(library.watched_films)} watched films"
    assert episodes == library.watched_episodes, f"{len(episodes)} of {len(library.watched_episodes)} episodes"
    return seconds, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--backend", default="build/bin/wayfold-backend")
    parser.add_argument("--films", type=int, default=10000)
    parser.add_argument("--episodes", type=int, default=30000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    library = Library(args.films, args.episodes)
    servers = {"paged": serve(library, True), "whole": serve(library, False)}
    results = {"paged": [], "whole": []}
    with tempfile.TemporaryDirectory(prefix="wayfold-bench-pages-") as work:
        for round_ in range(args.rounds):
            for mode, server in servers.items():
                results[mode].append(run_backend(os.path.abspath(args.backend), server.server_address[1], work,
                                                 library))
            print(f"round {round_ + 1}: " + ", ".join(
                f"{mode} {results[mode][-1][0]:.3f} s peak {results[mode][-1][1] / 1024:.1f} MiB"
                for mode in results), file=sys.stderr)
    for server in servers.values():
        server.shutdown()

    seconds = {mode: statistics.median(r[0] for r in runs) for mode, runs in results.items()}
    peaks = {mode: max(r[1] for r in runs) / 1024 for mode, runs in results.items()}
    print(f"library: {args.films} films, {args.episodes} episodes, {len(library.series)} series; "
          f"rounds: {args.rounds} (interleaved, medians)")
    for mode, name in (("whole", "answered whole (anchor)"), ("paged", "in pages of 1,000")):
        print(f"{name:24} {seconds[mode]:7.3f} s   peak {peaks[mode]:.1f} MiB")
    print(f"ratio paged / whole: {seconds['paged'] / seconds['whole']:.2f} (goal: at most 1.2); "
          f"peak paged {peaks['paged']:.1f} MiB (goal: under 64 MiB)")


if __name__ == "__main__":
    main()
