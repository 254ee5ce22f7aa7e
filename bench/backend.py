"""What the benchmark scripts share: the real backend started from a copy in a folder of its own
(it writes config.json and app.log beside itself) on a free port."""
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
