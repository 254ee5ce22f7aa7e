#!/usr/bin/env python3
"""The backend executable from outside: health, a settings round trip and a small copy through the
queue stream, with a file name beyond ASCII.

Usage: blackbox.py [LAUNCHER...] BACKEND
LAUNCHER runs the executable (for instance `wine` for the Windows build). The backend is copied into
a fresh folder, where it keeps config.json and app.log, and started on a free port.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

WINDOWS = sys.argv[-1].endswith(".exe")


def native(path):
    """The path as the backend sees it: under Wine, / is drive Z:."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


def request(port, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data, method=method)
    if data is not None:
        req.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(req, timeout=60) as response:
        return response.status, response.read().decode()


def wait_for_port(log_path, process):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SystemExit(f"the backend ended at start with {process.returncode}")
        if os.path.exists(log_path):
            with open(log_path, encoding="utf-8", errors="replace") as log:
                found = re.search(r"Listening on http://127\.0\.0\.1:(\d+)", log.read())
            if found:
                return int(found.group(1))
        time.sleep(0.05)
    raise SystemExit("the backend did not say it listens")


def check(condition, what):
    if not condition:
        raise SystemExit("FAILED: " + what)
    print("ok:", what.split("\n")[0])


def main():
    launcher, backend = sys.argv[1:-1], sys.argv[-1]
    folder = tempfile.mkdtemp(prefix="wayfold-blackbox-")
    process = None
    try:
        exe = os.path.join(folder, os.path.basename(backend))
        shutil.copy(backend, exe)
        process = subprocess.Popen([*launcher, exe, "--port", "0"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        port = wait_for_port(os.path.join(folder, "app.log"), process)

        status, body = request(port, "GET", "/api/health")
        check(status == 200 and json.loads(body)["status"] == "ok", "health: " + body)

        status, body = request(port, "GET", "/api/settings")
        settings = json.loads(body)
        check(status == 200 and "storage" in settings, "settings read")
        settings["storage"]["movies_path"] = native(os.path.join(folder, "Drive", "Movies"))
        settings["storage"]["radarr_local_prefix"] = "\\\\nas\\media"
        status, body = request(port, "POST", "/api/settings", settings)
        check(status == 200, "settings saved: " + body)
        status, body = request(port, "GET", "/api/settings")
        check(json.loads(body) == settings, "settings read back as saved: " + body)
        with open(os.path.join(folder, "config.json"), encoding="utf-8") as saved:
            check(json.load(saved)["storage"] == settings["storage"], "config.json holds them")

        source_folder = os.path.join(folder, "Library", "Amélie (2001)")
        os.makedirs(source_folder)
        source = os.path.join(source_folder, "Amélie – 東京.mkv")
        content = os.urandom(3 * 1024 * 1024 + 17)
        with open(source, "wb") as out:
            out.write(content)
        item = {"id": "movie-1", "label": "Amélie", "src_path": native(source),
                "dest_dir": settings["storage"]["movies_path"], "relative_path": "Amélie (2001)/Amélie – 東京.mkv"}
        status, body = request(port, "POST", "/api/queue/start", {"items": [item], "preserve_structure": True})
        events = [json.loads(line[len("data: "):]) for line in body.splitlines() if line.startswith("data: ")]
        kinds = [event["type"] for event in events]
        check(status == 200 and kinds[0] == "start" and kinds[-2:] == ["done", "complete"], "copy events: " + body)
        copied = os.path.join(folder, "Drive", "Movies", "Amélie (2001)", "Amélie – 東京.mkv")
        with open(copied, "rb") as copy:
            check(copy.read() == content, "the copy holds the source's bytes, under its own name")

        query = urllib.parse.quote(settings["storage"]["movies_path"], safe="")
        status, body = request(port, "GET", "/api/storage/scan?path=" + query)
        names = [entry["name"] for entry in json.loads(body)["files"]]
        check(status == 200 and names == ["Amélie – 東京.mkv"], "the scan lists it by its name: " + body)

        status, body = request(port, "GET", "/api/storage/disk?path=" + urllib.parse.quote(
            settings["storage"]["movies_path"] + ("\\New" if WINDOWS else "/New"), safe=""))
        check(status == 200 and json.loads(body)["totalBytes"] > 0, "disk of a folder not yet made: " + body)
    finally:
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
