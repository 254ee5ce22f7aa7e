#!/usr/bin/env python3
"""The real shell on a real X server (run under xvfb-run by run-display-test).

usage: display_test.py CASE --shell PATH --unlaunchable PATH --standin PATH --output DIR

The stand-in shell carries shell-standin-backend, whose copies in flight the tests set.

Every wait ends on an event (a trace line from the shell, a process ending, the expected
colours on the screen) or fails at its deadline.
"""
import argparse
import ctypes
import os
import queue
import re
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

    def __init__(self, program, home, cache=None, env=None):
        self.cache = cache or os.path.join(home, ".cache")
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=self.cache,
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), WAYFOLD_SHELL_TRACE="1", **(env or {}))
        self.backend_file = os.path.join(self.cache, "wayfold-backend", "backend")
        self.requests_log = os.path.join(self.cache, "wayfold-backend", "requests.log")
        os.makedirs(self.cache, exist_ok=True)  # as on a desktop, where it already exists
        self.process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.end = 0.0
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stderr:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.log.append(line)
            if line.startswith("wayfold-shell: "):
                self.lines.put(line[len("wayfold-shell: "):])
        self.lines.put(None)

    def next_line(self, waiting_for):
        try:
            line = self.lines.get(timeout=max(0.0, self.end - time.monotonic()))
        except queue.Empty:
            line = None
        if line is None:
            fail(f"shell ended or timed out waiting for {waiting_for}", self)
        return line

    def wait_for(self, *expected):
        """Waits until each expected trace line has come, in any order."""
        missing = set(expected)
        self.end = time.monotonic() + DEADLINE
        while missing:
            missing.discard(self.next_line(sorted(missing)))

    def wait_for_buttons(self, *labels):
        """Waits until a question with these buttons is on the screen; gives each button's centre."""
        found = {}
        self.end = time.monotonic() + DEADLINE
        while len(found) < len(labels):
            match = re.fullmatch(r"button (.+) at (\d+),(\d+)", self.next_line(labels))
            if match and match[1] in labels:
                found[match[1]] = (int(match[2]), int(match[3]))
        return found

    def traced(self, prefix):
        return [line for line in self.log if line.startswith("wayfold-shell: " + prefix)]

    def requests(self):
        try:
            with open(self.requests_log) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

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


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2


class Display:
    """The X server as a window manager and a user would use it: top-level windows by name, closing
    them, clicking with the pointer (XTEST)."""

    def __init__(self):
        x = self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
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
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(WindowAttributes)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong))]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window may go between listing and asking after it: Xlib's default handler would exit.
        self.ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(ctypes.cast(self.ignore_errors, ctypes.c_void_p))
        xtest = self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_ulong]
        xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x.XOpenDisplay(None)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.x.XCloseDisplay(self.display)

    def pid(self, window):
        """The process that owns the window, as GTK announces it (_NET_WM_PID)."""
        x = self.x
        kind, size, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ulong)()
        if x.XGetWindowProperty(self.display, window, x.XInternAtom(self.display, b"_NET_WM_PID", 0), 0, 1, 0,
                                6, ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),  # 6: CARDINAL
                                ctypes.byref(left), ctypes.byref(data)) != 0 or not data:
            return None
        pid = data[0] if count.value else None
        x.XFree(data)
        return pid

    def windows(self, title, viewable_only=False):
        x = self.x
        root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        children = ctypes.POINTER(ctypes.c_ulong)()
        x.XQueryTree(self.display, x.XDefaultRootWindow(self.display), ctypes.byref(root),
                     ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
        found = []
        for i in range(count.value):
            name = ctypes.c_char_p()
            if x.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value == title.encode():
                attributes = WindowAttributes()
                x.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes))
                if not viewable_only or attributes.map_state == IS_VIEWABLE:
                    found.append(children[i])
        if children:
            x.XFree(children)
        return found

    def close(self, title, shell, only_this_shell=False):
        """Asks the windows of this name, or those of this shell only, to close as a window manager
        would (WM_DELETE_WINDOW)."""
        x = self.x
        targets = [window for window in self.windows(title)
                   if not only_this_shell or self.pid(window) == shell.process.pid]
        if not targets:
            fail(f"no window named {title}", shell)
        for window in targets:
            event = Event()
            event.client.type = 33  # ClientMessage
            event.client.window = window
            event.client.message_type = x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
            event.client.format = 32
            event.client.data[0] = x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
            x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        x.XFlush(self.display)

    def click(self, position):
        self.xtest.XTestFakeMotionEvent(self.display, -1, position[0], position[1], 0)
        for pressed in (1, 0):
            self.xtest.XTestFakeButtonEvent(self.display, 1, pressed, 0)
        self.x.XFlush(self.display)


def close_window(title, shell):
    with Display() as display:
        display.close(title, shell)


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
    shell.wait_for("copy none")  # the backend answers the shell's question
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


STANDIN_PAINTED = ("title Wayfold", "painted http://127.0.0.1:7842/", "shown main")
PAGE_COLOUR = "#1a4d8f"
QUESTION = "question A copy is running. Stop it and close?"
KEEP, STOP = "Keep copying", "Stop and close"
STOP_REQUEST = 'POST /api/queue/stop {"when":"now"}'


def standin(args, home, **env):
    return Shell(args.standin, home, env={f"WAYFOLD_STANDIN_{name.upper()}": value for name, value in env.items()})


def exits_cleanly(shell):
    if shell.wait_for_exit() != 0:
        fail("the shell did not exit cleanly", shell)
    wait_until_gone(shell.backend_file, shell)
    if shell.traced("script dialog"):
        fail("the page's beforeunload asked as well", shell)


def case_close_without_copies(args, home):
    """No batch and nothing being written, or a backend that is gone: the window closes without a
    question."""
    for batch, backend_gone, state in (("none", False, "none"), ("done", False, "none"), ("none", True, "unanswered")):
        shell = standin(args, home, activity="idle", batch=batch)
        shell.wait_for(*STANDIN_PAINTED)
        if backend_gone:
            for pid in processes_running(shell.backend_file):
                os.kill(pid, signal.SIGKILL)
            wait_until_gone(shell.backend_file, shell)
        close_window("Wayfold", shell)
        shell.wait_for("copy " + state)
        exits_cleanly(shell)
        if shell.traced("question"):
            fail("asked although nothing was being written", shell)
        if STOP_REQUEST in shell.requests():
            fail("stopped although nothing was being written", shell)


def case_close_failure_page(args, home):
    """A window showing why its backend did not start closes without asking, although another
    shell's backend holds the port and is writing: that copy is not this window's to stop."""
    first = standin(args, home, activity="busy")
    first.wait_for(*STANDIN_PAINTED)
    second = standin(args, home, activity="busy")
    second.wait_for("text Failed to start\\n\\nFailed to extract backend: Text file busy (os error 26)", "shown main")
    with Display() as display:
        display.close("Wayfold", second, only_this_shell=True)
    if second.wait_for_exit() != 0:
        fail("the second shell did not exit cleanly", second)
    if second.traced("copy") or second.traced("question"):
        fail("the failure page asked about copies", second)
    if any("/api/queue/" in request for request in first.requests()) or first.process.poll() is not None:
        fail(f"the first shell was disturbed: {first.requests()}", first)
    first.process.send_signal(signal.SIGTERM)
    exits_cleanly(first)


def ask_to_close(display, shell, screenshot=None):
    """Closes the window and waits for the question; gives its buttons' centres."""
    display.close("Wayfold", shell)
    buttons = shell.wait_for_buttons(KEEP, STOP)
    if screenshot:
        screenshot_until(screenshot, lambda path: shows_colour(PAGE_COLOUR)(path) and shows_colour("#ffffff")(path),
                         shell)
    return buttons


def case_close_keep_then_stop(args, home):
    """A batch between two files, nothing being written: the question; "Keep copying" keeps the
    window and the batch, "Stop and close" stops it and closes once neither the batch runs nor a
    file is written. The page's own beforeunload never asks as well, although the page has had a
    click."""
    shell = standin(args, home, activity="idle", batch="running")
    shell.wait_for(*STANDIN_PAINTED)
    screenshot_until(os.path.join(args.output, "close-page.png"), shows_colour(PAGE_COLOUR), shell)
    with Display() as display:
        display.click((700, 450))
        buttons = ask_to_close(display, shell, os.path.join(args.output, "close-question.png"))
        display.click(buttons[KEEP])
        shell.wait_for("answer " + KEEP)
        if shell.process.poll() is not None or not display.windows("Wayfold", viewable_only=True):
            fail("the window did not stay", shell)
        if STOP_REQUEST in shell.requests() or len(processes_running(shell.backend_file)) != 1:
            fail("the copy did not go on", shell)

        display.click(ask_to_close(display, shell)[STOP])
        shell.wait_for("answer " + STOP, "closing after stop copies ended")
    exits_cleanly(shell)
    if len(shell.traced("question")) != 2:
        fail("expected one question per close", shell)
    requests = shell.requests()
    if STOP_REQUEST not in requests or requests[requests.index(STOP_REQUEST) + 1:][-2:] != [
            "GET /api/queue/batch?items=false", "GET /api/queue/activity"]:
        fail(f"expected a stop, then the batch and the activity until neither ran: {requests}", shell)


def case_close_copy_never_ends(args, home):
    """A copy that does not end after the stop, on a backend without batches: the window closes at
    the time limit all the same."""
    shell = standin(args, home, activity="stuck")
    shell.wait_for(*STANDIN_PAINTED)
    with Display() as display:
        display.click(ask_to_close(display, shell)[STOP])
    shell.wait_for("answer " + STOP, "closing after stop time limit")
    exits_cleanly(shell)
    requests = shell.requests()
    if STOP_REQUEST not in requests or requests[requests.index(STOP_REQUEST) + 1:].count("GET /api/queue/activity") < 2:
        fail(f"expected a stop, then the activity asked again and again: {requests}", shell)


def case_notification_permission(args, home):
    """The backend's own page may show notifications; another origin may not, and no page gets any
    other permission. Browsers want the page to ask from a click."""
    shell = standin(args, home, page="permissions")
    shell.wait_for("title ready", "painted http://127.0.0.1:7842/", "shown main")
    screenshot_until(os.path.join(args.output, "permissions.png"), shows_colour(PAGE_COLOUR), shell)
    with Display() as display:
        display.click((700, 450))
        shell.wait_for("title http://127.0.0.1:7842 notification granted geolocation denied",
                       "notification Wayfold: 1 copied")
        display.click((700, 450))
        shell.wait_for("painted http://localhost:7842/")
        display.click((700, 450))
        shell.wait_for("title http://localhost:7842 notification denied geolocation denied")
    shell.process.send_signal(signal.SIGTERM)
    exits_cleanly(shell)
    if len(shell.traced("notification Wayfold")) != 1:
        fail("a page that may not show notifications showed one", shell)


CASES = {"interface": case_interface, "port-taken": case_port_taken, "killed": case_killed,
         "second-copy": case_second_copy, "message-intact": case_message_intact,
         "close-without-copies": case_close_without_copies, "close-failure-page": case_close_failure_page, "close-keep-then-stop": case_close_keep_then_stop,
         "close-copy-never-ends": case_close_copy_never_ends, "notification-permission": case_notification_permission}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--shell", required=True)
    parser.add_argument("--unlaunchable", required=True)
    parser.add_argument("--standin", required=True)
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
