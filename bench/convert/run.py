#!/usr/bin/env python3
"""A 60-second 1080p24 clip with film-like noise and 5.1 audio converted to "720p" (x264 veryfast,
4 Mbps, AAC stereo 160k) three ways, in interleaved rounds of the same run:

- Wayfold: a release backend with a movies folder saved, POST /api/queue/batch with quality
  "720p" and the one item, its events followed to "complete";
- the anchor: the ffmpeg command the backend logged ("ffmpeg arguments: [...]" in app.log), run by
  hand with the same arguments into the same folder;
- HandBrakeCLI with the same encoder, preset, bitrate and cap, its filters off and one audio track.

The clip, the backend's config folder and every output lie in one temporary folder on the disk
(--dir, default the system's temporary folder), so that all three read and write the same drive.
The anchor and HandBrake are timed to their file flushed to the disk, as a copy to a drive ends
(the flush alone is shown too).

Goals: Wayfold's wall time at most 1.02x the anchor's and at most 1.0x HandBrake's; the backend's
own CPU time at most 1 % of ffmpeg's; the file within 3 % of HandBrake's size; the queue check's
estimate (`item_bytes`) within 5 % of the file made. The backend's CPU time is read from
/proc/<pid>/stat (utime+stime, its children excluded); ffmpeg's from the backend's cutime+cstime
once ffmpeg has been waited for, cross-checked by reading the ffmpeg process's own stat while it
runs. The queue check comes before the rounds, as the page's does before a batch: the backend's
first look at ffmpeg (its version and encoders) is not in the figures. A backend that does not
convert yet (no `quality` in its settings) leaves Wayfold out, and the anchor runs a fixed command.

Usage: bench/convert/run.py [--backend build/bin/wayfold-backend] [--rounds 5] [--json out.json]
"""
import argparse
import http.client
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from backend import request_json, start_backend  # noqa: E402

MB = 1000 * 1000
TICK = os.sysconf("SC_CLK_TCK")
ITEM = "movie-1"
RELATIVE = "Noise Test (2024)/Noise Test (2024).mkv"

# When the backend does not log its command: what it is meant to run for "720p".
FIXED_COMMAND = ["ffmpeg", "-nostdin", "-i", "file:{clip}", "-map", "0:v:0", "-map", "0:a:0", "-vf", "scale=-2:720",
                 "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-level:v", "4.1",
                 "-pix_fmt", "yuv420p", "-b:v", "4000k", "-maxrate", "6000k", "-bufsize", "8000k",
                 "-c:a", "aac", "-b:a", "160k", "-ac", "2", "-f", "mp4", "file:{out}"]

# Same encoder, preset, profile, level, bitrate and VBV cap; no crop, no anamorphic, none of the
# filters HandBrake may add, one audio track, no subtitles or chapters: the same work as ffmpeg's.
HANDBRAKE = ["HandBrakeCLI", "-i", "{clip}", "-o", "{out}", "-f", "av_mp4", "-e", "x264",
             "--encoder-preset", "veryfast", "--encoder-profile", "high", "--encoder-level", "4.1",
             "-b", "4000", "--encopts", "vbv-maxrate=6000:vbv-bufsize=8000", "--maxHeight", "720",
             "--crop-mode", "none", "--non-anamorphic", "-a", "1", "-E", "av_aac", "-B", "160", "--mixdown", "stereo",
             "--no-comb-detect", "--no-decomb", "--no-deinterlace", "--no-detelecine", "--no-hqdn3d", "--no-nlmeans",
             "--no-chroma-smooth", "--no-unsharp", "--no-lapsharp", "--no-deblock", "-s", "none", "--no-markers"]


def ensure_tools():
    """Installs ffmpeg and HandBrakeCLI when missing; answers whether HandBrakeCLI is there."""
    missing = [package for tool, package in (("ffmpeg", "ffmpeg"), ("ffprobe", "ffmpeg"), ("HandBrakeCLI", "handbrake-cli"))
               if shutil.which(tool) is None]
    if missing:
        packages = sorted(set(missing))
        if os.geteuid() != 0 or shutil.which("apt-get") is None:
            print(f"cannot install {' '.join(packages)}: not root, or no apt-get; install them and run again")
        else:
            print(f"installing {' '.join(packages)} with apt-get")
            subprocess.run(["apt-get", "update", "-qq"], check=False)
            done = subprocess.run(["apt-get", "install", "-qq", "-y", "--no-install-recommends", *packages], check=False)
            if done.returncode != 0:
                print(f"apt-get install {' '.join(packages)} failed ({done.returncode})")
    if shutil.which("ffmpeg") is None:
        raise SystemExit("no ffmpeg: nothing to measure")
    if shutil.which("HandBrakeCLI") is None:
        print("no HandBrakeCLI: HandBrake is left out")
        return False
    return True


def make_clip(path):
    subprocess.run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error",
                    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24:duration=60",
                    "-f", "lavfi", "-i", "anoisesrc=d=60:c=pink:r=48000",
                    "-vf", "noise=alls=12:allf=t", "-ac", "6", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "16",
                    "-c:a", "ac3", "-b:a", "448k", path], check=True)


def follow_events(port, batch):
    """The batch's events read to the end of the stream; answers them, parsed."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    conn.request("GET", f"/api/queue/events?after=0&batch={batch}")
    answer = conn.getresponse()
    if answer.status != 200:
        raise SystemExit(f"events: {answer.status} {answer.read()[:300]!r}")
    events = []
    for line in answer:
        line = line.decode().strip()
        if line.startswith("data:"):
            events.append(json.loads(line[5:]))
            if events[-1].get("type") == "complete":
                break
    conn.close()
    return events


def stat_fields(pid):
    """The fields of /proc/<pid>/stat after the command's name, numbered from 3 (the state) on."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    return text.rsplit(")", 1)[1].split()


def cpu_of(pid):
    """(own, children's) CPU seconds of a process: utime+stime, and cutime+cstime of those waited for."""
    fields = stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / TICK, (int(fields[13]) + int(fields[14])) / TICK


class ChildWatch:
    """Reads the CPU time of each child of a process while it runs: the last reading of each."""

    def __init__(self, pid):
        self.pid, self.seen, self.names = pid, {}, {}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def children(self):
        found = []
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/children") as f:
                    found += f.read().split()
            except FileNotFoundError:
                pass
        return found

    def run(self):
        while not self.stop.wait(0.05):
            for child in self.children():
                try:
                    with open(f"/proc/{child}/comm") as f:
                        self.names[child] = f.read().strip()
                    own, _ = cpu_of(child)
                except (FileNotFoundError, ProcessLookupError):
                    continue
                self.seen[child] = max(own, self.seen.get(child, 0))

    def finish(self):
        self.stop.set()
        self.thread.join()
        return {pid: (self.names.get(pid, "?"), cpu) for pid, cpu in self.seen.items()}


def flush(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def run_timed(command, out):
    """Runs a command to its end and flushes its output file: (wall seconds, CPU seconds of it,
    seconds of the flush alone)."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # Both pipes drained as the backend drains ffmpeg's, so that neither blocks on a full pipe.
    drains = [threading.Thread(target=lambda s=s: [None for _ in s], daemon=True) for s in (proc.stdout, proc.stderr)]
    for d in drains:
        d.start()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    for d in drains:
        d.join()
    if proc.returncode != 0:
        raise SystemExit(f"{command[0]} failed ({proc.returncode}): {' '.join(command)}")
    ended = time.perf_counter()
    flush(out)
    now = time.perf_counter()
    return now - start, usage.ru_utime + usage.ru_stime, now - ended


def logged_arguments(log, offset):
    """The last "ffmpeg arguments: [...]" of the log past `offset`, or None."""
    with open(log, errors="replace") as f:
        f.seek(offset)
        found = None
        for line in f:
            if "ffmpeg arguments: " in line:
                found = json.loads(line.split("ffmpeg arguments: ", 1)[1])
    return found


def hand_command(arguments, out):
    """The logged arguments as a command writing `out`: the program first (ffmpeg when the log
    lists only its arguments), the last argument (the output) replaced."""
    command = list(arguments)
    if command[0].startswith("-"):
        command.insert(0, shutil.which("ffmpeg"))
    # Progress sent elsewhere than a standard stream (a pipe the backend opened) comes to stdout,
    # which is drained alike.
    for i, part in enumerate(command[:-1]):
        if part == "-progress" and command[i + 1] not in ("pipe:1", "pipe:2", "-"):
            command[i + 1] = "pipe:1"
    output = command[-1]
    command[-1] = ("file:" if output.startswith("file:") else "") + out
    return command


class Wayfold:
    """The release backend with its own config folder, converting one item per batch."""

    def __init__(self, executable, work, clip):
        self.folder = os.path.join(work, "backend")
        os.makedirs(self.folder)
        self.movies = os.path.join(work, "Movies")
        os.makedirs(self.movies)
        self.proc, self.port = start_backend(executable, self.folder)
        self.log = os.path.join(self.folder, "app.log")
        settings = request_json(self.port, "GET", "/api/settings")
        self.converts = "quality" in settings["storage"]
        settings["storage"]["movies_path"] = self.movies
        if self.converts:
            settings["storage"].update(quality="original", convert_preset="veryfast", software_encoder_only=True)
        request_json(self.port, "POST", "/api/settings", settings)
        self.body = {"items": [{"id": ITEM, "label": "Noise Test (2024)", "src_path": clip, "dest_dir": self.movies,
                                "relative_path": RELATIVE}],
                     "skip_existing": False, "quality": "720p"}

    def check(self):
        answer = request_json(self.port, "POST", "/api/queue/check", self.body)
        return answer["item_bytes"].get(ITEM), answer.get("conversions", {}).get(ITEM)

    def convert(self):
        """One batch to its end: wall, own CPU, ffmpeg's CPU (waited for; seen running), the output,
        the logged command, the events."""
        offset = os.path.getsize(self.log)
        own_before, children_before = cpu_of(self.proc.pid)
        watch = ChildWatch(self.proc.pid)
        start = time.perf_counter()
        batch = request_json(self.port, "POST", "/api/queue/batch", self.body)["id"]
        events = follow_events(self.port, batch)
        wall = time.perf_counter() - start
        own_after, children_after = cpu_of(self.proc.pid)
        seen = watch.finish()
        record = request_json(self.port, "GET", "/api/queue/batch")
        item = record["items"][0]
        if item["outcome"] != "copied":
            raise SystemExit(f"the conversion ended {item['outcome']}: {item.get('message')}")
        if item.get("convert") != "720p":
            raise SystemExit(f"the item was not converted to 720p: {item}")
        ffmpeg_seen = sum(cpu for name, cpu in seen.values() if name.startswith("ffmpeg"))
        return {"wall": wall, "backend_cpu": own_after - own_before, "children_cpu": children_after - children_before,
                "ffmpeg_cpu_seen": ffmpeg_seen, "output": item["dest_path"], "item": item,
                "arguments": logged_arguments(self.log, offset), "events": events}

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def size_of(path):
    return os.path.getsize(path)


def median(values):
    return statistics.median(values) if values else None


def ratio(a, b):
    return a / b if a is not None and b else None


def measure(args):
    handbrake = ensure_tools()
    work = tempfile.mkdtemp(prefix="wayfold-bench-convert-", dir=args.dir)
    wayfold = None
    try:
        clip = os.path.join(work, "clip.mkv")
        started = time.perf_counter()
        make_clip(clip)
        print(f"clip: {size_of(clip) / MB:.0f} MB, made in {time.perf_counter() - started:.1f} s, in {work}")
        wayfold = Wayfold(args.backend, work, clip) if args.backend else None
        if wayfold and not wayfold.converts:
            print("this backend does not convert (no quality in its settings): Wayfold is left out, "
                  "the anchor runs a fixed command")
            wayfold.close()
            wayfold = None
        estimate, conversion = wayfold.check() if wayfold else (None, None)
        figures = {way: {"wall": [], "cpu": [], "bytes": [], "flush": []} for way in ("wayfold", "hand", "handbrake")}
        figures["wayfold"].update(backend_cpu=[], children_cpu=[], ffmpeg_cpu_seen=[])
        arguments = None
        ways = ["wayfold", "hand", "handbrake"]
        for round_ in range(args.rounds):
            # The order turns each round, so that no way always follows the same one.
            for way in ways[round_ % 3:] + ways[: round_ % 3]:
                if way == "wayfold" and wayfold:
                    result = wayfold.convert()
                    if result["arguments"] is None:
                        raise SystemExit("the backend converted without logging \"ffmpeg arguments: [...]\"")
                    arguments = result["arguments"]
                    for key in ("wall", "backend_cpu", "children_cpu", "ffmpeg_cpu_seen"):
                        figures[way][key].append(result[key])
                    figures[way]["cpu"].append(result["children_cpu"])
                    figures[way]["bytes"].append(size_of(result["output"]))
                    os.remove(result["output"])
                elif way == "hand":
                    out = os.path.join(wayfold.movies if wayfold else work, "hand.mp4")
                    if arguments:
                        command = hand_command(arguments, out)
                    else:
                        command = [part.format(clip=clip, out=out) for part in FIXED_COMMAND]
                    wall, cpu, flushed = run_timed(command, out)
                    figures[way]["flush"].append(flushed)
                    figures[way]["wall"].append(wall)
                    figures[way]["cpu"].append(cpu)
                    figures[way]["bytes"].append(size_of(out))
                    os.remove(out)
                elif way == "handbrake" and handbrake:
                    out = os.path.join(wayfold.movies if wayfold else work, "handbrake.mp4")
                    wall, cpu, flushed = run_timed([part.format(clip=clip, out=out) for part in HANDBRAKE], out)
                    figures[way]["flush"].append(flushed)
                    figures[way]["wall"].append(wall)
                    figures[way]["cpu"].append(cpu)
                    figures[way]["bytes"].append(size_of(out))
                    os.remove(out)
        return report(args, figures, estimate, conversion, arguments, clip)
    finally:
        if wayfold:
            wayfold.close()
        shutil.rmtree(work, ignore_errors=True)


def report(args, figures, estimate, conversion, arguments, clip):
    m = {way: {key: median(values) for key, values in kinds.items()} for way, kinds in figures.items()}
    w, h, hb = m["wayfold"], m["hand"], m["handbrake"]
    goals = [
        ("Wayfold wall / hand wall", ratio(w["wall"], h["wall"]), "x", 1.02, None),
        ("backend CPU / ffmpeg CPU", ratio(w["backend_cpu"], w["children_cpu"]), "%", 0.01, None),
        ("Wayfold wall / HandBrake wall", ratio(w["wall"], hb["wall"]), "x", 1.0, None),
        ("Wayfold size / HandBrake size", ratio(w["bytes"], hb["bytes"]), "x", 1.03, 0.97),
        ("check's estimate / Wayfold size", ratio(estimate, w["bytes"]), "x", 1.05, 0.95),
    ]
    print(f"\n720p of a 60 s 1080p24 clip, median of {args.rounds} interleaved rounds")
    print(f"  {'way':12s} {'wall s':>8s} {'CPU s':>8s} {'MB':>8s}")
    for way, name in (("wayfold", "Wayfold"), ("hand", "ffmpeg"), ("handbrake", "HandBrake")):
        v = m[way]
        if v["wall"] is None:
            print(f"  {name:12s} {'-':>8s}")
            continue
        print(f"  {name:12s} {v['wall']:8.2f} {v['cpu']:8.2f} {v['bytes'] / MB:8.2f}")
    if w["wall"] is not None:
        print(f"  backend's own CPU {w['backend_cpu']:.3f} s; ffmpeg's {w['children_cpu']:.2f} s once waited for, "
              f"{w['ffmpeg_cpu_seen']:.2f} s last seen running")
        kind = (conversion or {}).get("action")
        print(f"  check: {kind}, estimate {estimate / MB:.2f} MB" if estimate is not None else "  check: no estimate")
        print(f"  the backend's ffmpeg arguments: {shlex.join(arguments)}")
    print(f"  ffmpeg / HandBrake wall (reference): {ratio(h['wall'], hb['wall']) or 0:.3f}x")
    for v, name in ((h, "ffmpeg"), (hb, "HandBrake")):
        if v["flush"] is not None:
            print(f"  {name}'s file flushed in {v['flush'] * 1000:.0f} ms (in its wall time)")
    for name, value, unit, high, low in goals:
        if value is None:
            print(f"  {name:34s}      -")
            continue
        met = value <= high and (low is None or value >= low)
        shown = f"{value * 100:6.2f} %" if unit == "%" else f"{value:6.3f}x"
        goal = f"<= {high * 100:.0f} %" if unit == "%" else (f"{low}..{high}" if low else f"<= {high}x")
        print(f"  {name:34s} {shown}  goal {goal:11s} {'met' if met else 'NOT MET'}")
    result = {"rounds": args.rounds, "clip_bytes": os.path.getsize(clip) if os.path.exists(clip) else None,
              "estimate_bytes": estimate, "conversion": conversion, "ffmpeg_arguments": arguments,
              "runs": figures, "medians": m, "goals": {name: value for name, value, *_ in goals}}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--backend", default=os.path.join(here, "..", "..", "build", "bin", "wayfold-backend"),
                        help="the release backend; empty: ffmpeg and HandBrake only")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", default=None, help="where the temporary folder goes (on the disk to measure)")
    parser.add_argument("--json", default=None, help="write the figures to this file")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    measure(args)


if __name__ == "__main__":
    main()
