#!/usr/bin/env python3
"""wayfold.exe under Wine, with a stand-in registered as msedge.exe (Wine has no Edge).

usage: windows_smoke_test.py CASE --shell PATH --browser PATH --backend PATH

CASE closed: the shell writes the backend it carries to %TEMP%\\wayfold-backend\\backend.exe, starts
it, waits for its health answer and opens "Edge" on http://127.0.0.1:7842/; closing that window ends
the backend and the shell.
CASE killed: a shell killed outright takes its backend with it (the job object).

The shell's port is fixed and must be free. Wine's sockets belong to its wineserver, so a network
namespace of the test's own would not hold them.
"""
import argparse
import os
import signal
import subprocess
import sys
import time
import urllib.request

DEADLINE = 60.0
APP_PATHS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe"


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wine(*arguments):
    return subprocess.run(["wine", *arguments], capture_output=True, text=True, errors="replace", check=True).stdout


def unix_path(windows_path):
    """C:\\users\\... inside the prefix; Z:\\ is the root of this machine."""
    drive, rest = windows_path[0].lower(), windows_path[3:].replace("\\", "/")
    if drive == "z":
        return "/" + rest
    return os.path.join(os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine")), "drive_" + drive, rest)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def healthy():
    try:
        with urllib.request.urlopen("http://127.0.0.1:7842/api/health", timeout=1) as answer:
            return 200 <= answer.status < 300
    except OSError:
        return False


def wait_until(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            fail("timed out waiting until " + what)
        time.sleep(0.1)


def backend_processes():
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"wayfold-backend\\backend.exe" in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["closed", "killed"])
    parser.add_argument("--shell", required=True)
    parser.add_argument("--browser", required=True)
    parser.add_argument("--backend", required=True)
    args = parser.parse_args()

    if healthy():
        fail("something already answers on port 7842")
    windows_temp = wine("cmd", "/c", "echo %TEMP%").strip()
    temp = unix_path(windows_temp)
    profile = os.path.join(temp, "wayfold-edge")
    arguments_file = os.path.join(profile, "arguments.txt")
    for stale in (arguments_file, os.path.join(profile, "close")):
        if os.path.exists(stale):
            os.remove(stale)

    wine("reg", "add", APP_PATHS, "/ve", "/d", windows_path(args.browser), "/f")
    shell = None
    try:
        shell = subprocess.Popen(["wine", args.shell], stdin=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(arguments_file), "the shell opens its window")
        with open(arguments_file, encoding="utf-8") as f:
            opened = f.read().splitlines()
        if opened[1:3] != ["--app=http://127.0.0.1:7842/", "--user-data-dir=" + windows_temp + "\\wayfold-edge"]:
            page = os.path.join(temp, "wayfold-pages", "main.html")
            shown = open(page, encoding="utf-8", errors="replace").read() if os.path.exists(page) else ""
            fail(f"Edge was opened with {opened}\n{shown}")
        if not healthy():
            fail("the window was opened before the backend answers")
        with open(os.path.join(temp, "wayfold-backend", "backend.exe"), "rb") as written, \
                open(args.backend, "rb") as carried:
            if written.read() != carried.read():
                fail("the backend written out differs from the one carried")
        if not backend_processes():
            fail("no backend.exe process")

        if args.case == "closed":
            open(os.path.join(profile, "close"), "w").close()
            try:
                code = shell.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                fail("the shell did not end with its window")
            if code != 0:
                fail(f"the shell ended with {code}")
        else:
            os.kill(shell.pid, signal.SIGKILL)
            shell.wait()
        wait_until(lambda: not healthy() and not backend_processes(), "the backend has ended")
    finally:
        # Whatever failed, nothing is left running: the stand-in window closes, the shell goes.
        os.makedirs(profile, exist_ok=True)
        open(os.path.join(profile, "close"), "w").close()
        if shell and shell.poll() is None:
            shell.kill()
            shell.wait()
        subprocess.run(["wine", "reg", "delete", APP_PATHS, "/f"], capture_output=True)
    print("PASS:", args.case)


if __name__ == "__main__":
    main()
