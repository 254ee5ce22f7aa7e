#!/usr/bin/env python3
"""The real shell on a real X server (run under xvfb-run by run-display-test).

usage: display_test.py CASE --shell PATH --unlaunchable PATH --output DIR

Every wait ends on an event (a trace line from the shell, a process ending, the expected
colours on the screen) or fails at its deadline.
"""
import argparse
import ctypes
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE = 30.0
CONVERT = "/usr/bin/convert"  # the first convert on PATH may not be ImageMagick's


class Shell:
    """One shell process with HOME and the XDG folders in a temporary folder."""

    def __init__(self, program, home, cache=None):
        self.cache = cache or os.path.join(home, ".cache")
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=self.cache,
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), WAYFOLD_SHELL_TRACE="1")
        self.backend_file = os.path.join(self.cache, "wayfold-backend", "backend")
        os.makedirs(self.cache, exist_ok=True)  # as on a desktop, where it already exists
        self.process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.log.append(line)
            if line.startswith("wayfold-shell: "):
                self.lines.put(line[len("wayfold-shell: "):])
        self.lines.put(None)

    def wait_for(self, *expected):
        """Waits until each expected trace line has come, in any order."""
        missing = set(expected)
        end = time.monotonic() + DEADLINE
        while missing:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                fail(f"shell ended or timed out waiting for {sorted(missing)}", self)
            missing.discard(line)

    def wait_for_exit(self):
        try:
            return self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            fail("the shell did not exit", self)


def fail(message, shell=None):
    print("FAIL:", message)
    if shell:
        print("--- shell output ---\n" + "\n".join(shell.log[-60:]))
    sys.exit(1)


def processes_running(executable):
    """Ids of the processes running this file, whoever their parent."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") == executable:
                with open(f"/proc/{pid}/stat") as stat:
                    if stat.read().rsplit(")", 1)[1].split()[0] != "Z":
                        found.append(int(pid))
        except OSError:
            pass
    return found


def wait_until_gone(executable, shell):
    end = time.monotonic() + DEADLINE
    while processes_running(executable):
        if time.monotonic() > end:
            fail(f"a backend is left running: {processes_running(executable)}", shell)
        time.sleep(0.05)


def screenshot_until(path, check, shell):
    """Takes screenshots until check(path) holds: the page may report itself painted a little before
    its pixels reach the window. With no window manager the window covers the 1400x900 screen; the
    root is dumped because the shell also owns an unmapped window of the same name."""
    end = time.monotonic() + DEADLINE
    while True:
        dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True)
        if dump.returncode == 0:
            subprocess.run([CONVERT, "xwd:-", path], input=dump.stdout, check=True)
            if check(path):
                return
        if time.monotonic() > end:
            fail(f"the window never showed what was expected; last screenshot in {path}", shell)
        time.sleep(0.1)


def fx(path, expression, *options):
    return float(subprocess.run([CONVERT, path, *options, "-format", expression, "info:"],
                                capture_output=True, text=True, check=True).stdout)


def shows_colour(colour):
    return lambda path: fx(path, "%[fx:mean]", "-fuzz", "8%", "-fill", "black", "+opaque", colour,
                           "-fill", "white", "-opaque", colour) > 0


def not_blank(path):
    return fx(path, "%[fx:standard_deviation]") > 0.02


def close_window(title, shell):
    """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x.XOpenDisplay(None)
    root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                 ctypes.byref(children), ctypes.byref(count))
    targets = []
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x.XFetchName(display, children[i], ctypes.byref(name)) and name.value == title.encode():
            targets.append(children[i])
    if not targets:
        fail(f"no window named {title}", shell)
    for window in targets:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


INTERFACE = ("title Wayfold", "painted http://127.0.0.1:7842/", "shown main")


def case_interface(args, home):
    """The real interface, through the web view; closing the window ends the backend."""
    shell = Shell(args.shell, home)
    shell.wait_for(*INTERFACE)
    backends = processes_running(shell.backend_file)
    if len(backends) != 1:
        fail(f"expected one backend, found {backends}", shell)
    screenshot_until(os.path.join(args.output, "interface.png"), not_blank, shell)
    close_window("Wayfold", shell)
    if shell.wait_for_exit() != 0:
        fail("the shell did not exit cleanly", shell)
    wait_until_gone(shell.backend_file, shell)


def case_port_taken(args, home):
    """The failure page when port 7842 is taken; SIGTERM ends the shell like a window close."""
    taken = socket.socket()
    taken.bind(("127.0.0.1", 7842))
    taken.listen()
    shell = Shell(args.shell, home)
    shell.wait_for("text Failed to start\\n\\nBackend failed to start. Check that port 7842 is free.", "shown main")
    screenshot_until(os.path.join(args.output, "port-taken.png"), shows_colour("#ff5555"), shell)
    shell.process.send_signal(signal.SIGTERM)
    if shell.wait_for_exit() != 0:
        fail("the shell did not exit cleanly on SIGTERM", shell)
    wait_until_gone(shell.backend_file, shell)


def case_killed(args, home):
    """A killed shell takes its backend with it."""
    shell = Shell(args.shell, home)
    shell.wait_for(*INTERFACE)
    if not processes_running(shell.backend_file):
        fail("no backend running", shell)
    shell.process.kill()
    shell.wait_for_exit()
    wait_until_gone(shell.backend_file, shell)


def case_second_copy(args, home):
    """A second shell finds the backend's file busy and leaves the first one alone."""
    first = Shell(args.shell, home)
    first.wait_for(*INTERFACE)
    second = Shell(args.shell, home)
    second.wait_for("text Failed to start\\n\\nFailed to extract backend: Text file busy (os error 26)", "shown main")
    second.process.send_signal(signal.SIGTERM)
    second.wait_for_exit()
    if len(processes_running(first.backend_file)) != 1:
        fail("the first shell's backend did not survive the second shell", first)
    first.process.send_signal(signal.SIGTERM)
    first.wait_for_exit()
    wait_until_gone(first.backend_file, first)


def case_message_intact(args, home):
    """Quotes, backslashes and markup in a message show as they are."""
    cache = os.path.join(home, "it's a \\ \"<b>cache</b>\" & more")
    shell = Shell(args.unlaunchable, home, cache)
    message = f"Could not launch backend at {shell.backend_file}: Exec format error (os error 8)"
    shell.wait_for("text Failed to start\\n\\n" + message.replace("\\", "\\\\"), "shown main")
    screenshot_until(os.path.join(args.output, "message-intact.png"), shows_colour("#ff5555"), shell)
    close_window("Wayfold", shell)
    if shell.wait_for_exit() != 0:
        fail("the shell did not exit cleanly", shell)


CASES = {"interface": case_interface, "port-taken": case_port_taken, "killed": case_killed,
         "second-copy": case_second_copy, "message-intact": case_message_intact}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--shell", required=True)
    parser.add_argument("--unlaunchable", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    home = tempfile.mkdtemp(prefix="wayfold-display-")
    try:
        CASES[args.case](args, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("PASS:", args.case)


if __name__ == "__main__":
    main()
