#!/usr/bin/env python3
"""CPython anchor of the catalogue benchmark: json.loads of the same answer bytes plus the same
filtering into dicts as the Radarr client's get_movies. Reads the answer once, then times one
parse per line read from standard input and prints the seconds it took; "memory" instead prints
the tracemalloc peak of one parse, in bytes."""
import json
import sys
import time
import tracemalloc


def get_movies(body):
    movies = []
    for m in json.loads(body):
        if not m.get("hasFile") or not m.get("movieFile"):
            continue
        poster = None
        for image in m.get("images") or []:
            if image["coverType"] == "poster":
                poster = image["remoteUrl"]
                break
        file = m["movieFile"]
        quality = ((file.get("quality") or {}).get("quality") or {}).get("name") or ""
        movies.append({
            "id": m["id"], "title": m["title"], "year": m["year"], "tmdb_id": m.get("tmdbId") or 0,
            "genres": m.get("genres") or [], "tags": m.get("tags") or [], "file_path": file["path"],
            "file_size_bytes": file["size"], "quality": quality, "poster_url": poster,
        })
    return movies


def main():
    with open(sys.argv[1], "rb") as f:
        body = f.read()
    for line in sys.stdin:
        if line.strip() == "memory":
            tracemalloc.start()
            get_movies(body)
            print(tracemalloc.get_traced_memory()[1], flush=True)
            tracemalloc.stop()
            continue
        start = time.perf_counter()
        count = len(get_movies(body))
        print(time.perf_counter() - start, count, flush=True)


if __name__ == "__main__":
    main()
