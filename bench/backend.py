"""What the benchmark scripts share: the real backend started from a copy in a folder of its own
(it writes config.json and app.log beside itself) on a free port."""
import http.client
import json
import http.server
import os
import shutil
import subprocess
import threading


def start_backend(executable, folder):
    exe = os.path.join(folder, "wayfold-backend")
    shutil.copy2(executable, exe)
    proc = subprocess.Popen([exe, "--port", "0"], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    for line in proc.stderr:
        if "Listening on http://127.0.0.1:" in line:
            port = int(line.rsplit(":", 1)[1])
            # Keep reading the log so that the backend never blocks on a full pipe.
            threading.Thread(target=lambda: [None for _ in proc.stderr], daemon=True).start()
            return proc, port
    raise SystemExit("the backend did not start")


def status_kib(pid, field):
    """A memory figure of the process `pid` in KiB, from /proc: "VmRSS" (now), "VmHWM" (the most)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no " + field)


def vm_hwm_kib(pid):
    """The most memory the process `pid` has held, in KiB."""
    return status_kib(pid, "VmHWM")


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """A stand-in server's handler: HTTP/1.1, no log, and a whole body sent with its length."""
    protocol_version = "HTTP/1.1"

    def send_body(self, body, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def log_message(self, *args):
        pass


def serve_in_thread(handler):
    """`handler` on a free loopback port, served by a thread of this script until shutdown()."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def request_json(port, method, target, body=None, timeout=600):
    """The backend's JSON answer; anything but 200 ends the bench with its status. `body`: a text,
    or a record sent as JSON."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    if body is not None and not isinstance(body, (str, bytes)):
        body = json.dumps(body)
    headers = {"Content-Type": "application/json"} if body is not None else {}
    conn.request(method, target, body=body, headers=headers)
    answer = conn.getresponse()
    data = answer.read()
    conn.close()
    if answer.status != 200:
        raise SystemExit(f"{method} {target}: {answer.status} {data[:300]!r}")
    return json.loads(data)
