#!/usr/bin/env python3
"""CPython anchor of the catalogue benchmark: json.loads of the same answer bytes plus the same
filtering into dicts as the client's get_movies ("movies") or get_series ("series"). Reads the
answer once, then times one parse per line read from standard input and prints the seconds it
took and the records made; "memory" instead prints the tracemalloc peak of one parse, in bytes."""
import json
import sys
import time
import tracemalloc


def first_poster(item):
    for image in item.get("images") or []:
        if image["coverType"] == "poster":
            return image["remoteUrl"]
    return None


def get_movies(body):
    movies = []
    for m in json.loads(body):
        if not m.get("hasFile") or not m.get("movieFile"):
            continue
        poster = first_poster(m)
        file = m["movieFile"]
        quality = ((file.get("quality") or {}).get("quality") or {}).get("name") or ""
        movies.append({
            "id": m["id"], "title": m["title"], "year": m["year"], "tmdb_id": m.get("tmdbId") or 0,
            "genres": m.get("genres") or [], "tags": m.get("tags") or [], "file_path": file["path"],
            "file_size_bytes": file["size"], "quality": quality, "poster_url": poster,
        })
    return movies


def get_series(body):
    shows = []
    for s in json.loads(body):
        seasons = []
        for season in s.get("seasons") or []:
            number = season["seasonNumber"]
            statistics = season.get("statistics") or {}
            files = statistics.get("episodeFileCount") or 0
            if number <= 0 or files <= 0:
                continue
            seasons.append({
                "season_number": number, "episode_file_count": files,
                "total_episode_count": statistics.get("totalEpisodeCount") or 0,
                "size_on_disk": statistics.get("sizeOnDisk") or 0,
            })
        if not seasons:
            continue
        shows.append({
            "id": s["id"], "title": s["title"], "year": s.get("year"), "tvdb_id": s.get("tvdbId") or 0,
            "genres": s.get("genres") or [], "network": s.get("network", ""),
            "size_on_disk": (s.get("statistics") or {}).get("sizeOnDisk") or 0, "poster_url": first_poster(s),
            "tags": s.get("tags") or [], "runtime_minutes": s.get("runtime") or 0, "seasons": seasons,
        })
    return shows


def main():
    read = {"movies": get_movies, "series": get_series}[sys.argv[1]]
    with open(sys.argv[2], "rb") as f:
        body = f.read()
    for line in sys.stdin:
        if line.strip() == "memory":
            tracemalloc.start()
            read(body)
            print(tracemalloc.get_traced_memory()[1], flush=True)
            tracemalloc.stop()
            continue
        start = time.perf_counter()
        count = len(read(body))
        print(time.perf_counter() - start, count, flush=True)


if __name__ == "__main__":
    main()
