#!/usr/bin/env python3
"""The .deb as a user gets it: made by cpack, unpacked into a temporary root with dpkg -x, and its
installed shell started on a real X server against the demo library.

usage: package_test.py --cpack-config FILE --fake-servers PATH --output DIR
"""
import argparse
import configparser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(repo, "shell", "tests"))
from display_test import INTERFACE, Shell, close_window, fail, not_blank, screenshot_until, wait_until_gone  # noqa: E402

DEMO_PORTS = {"radarr": 27878, "sonarr": 28989, "plex": 52400}


def make_package(cpack_config, folder):
    subprocess.run(["cpack", "--config", cpack_config, "-B", folder], check=True, stdout=subprocess.DEVNULL)
    debs = [name for name in os.listdir(folder) if name.endswith(".deb")]
    if len(debs) != 1:
        fail(f"expected one .deb in {folder}, found {debs}")
    return os.path.join(folder, debs[0])


def check_control(deb):
    fields = subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True, check=True).stdout
    control = dict(line.split(": ", 1) for line in fields.splitlines() if ": " in line and not line.startswith(" "))
    depends = control.get("Depends", "")
    # The shell's own libraries and the ones of the backend it carries (the C library: it links its
    # C++ libraries in whole).
    for package in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"):
        if package not in depends:
            fail(f"the package does not depend on {package}: {depends}")
    if "ffmpeg" not in control.get("Recommends", ""):
        fail(f"the package does not recommend ffmpeg: {control.get('Recommends')}")
    return control


def check_files(root):
    for path in ("usr/bin/wayfold", "usr/share/applications/wayfold.desktop",
                 "usr/share/icons/hicolor/scalable/apps/wayfold.svg"):
        if not os.path.isfile(os.path.join(root, path)):
            fail(f"the package does not install /{path}")
    if not os.access(os.path.join(root, "usr/bin/wayfold"), os.X_OK):
        fail("/usr/bin/wayfold is not executable")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(root, "usr/share/applications/wayfold.desktop"))
    desktop = entry["Desktop Entry"]
    if (desktop.get("Exec"), desktop.get("Icon"), desktop.get("Type")) != ("wayfold", "wayfold", "Application"):
        fail(f"unexpected desktop entry: {dict(desktop)}")


def get_json(path):
    with urllib.request.urlopen(f"http://127.0.0.1:7842{path}", timeout=30) as answer:
        return json.load(answer)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack-config", required=True)
    parser.add_argument("--fake-servers", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    work = tempfile.mkdtemp(prefix="wayfold-package-")
    servers = None
    try:
        deb = make_package(args.cpack_config, os.path.join(work, "package"))
        control = check_control(deb)
        print(f"package: {os.path.basename(deb)}, {os.path.getsize(deb)} bytes, "
              f"installed size {control.get('Installed-Size')} KiB")
        root = os.path.join(work, "root")
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        check_files(root)

        demo = os.path.join(work, "demo")
        ports = [arg for name, port in DEMO_PORTS.items() for arg in (f"--{name}-port", str(port))]
        subprocess.run(["node", os.path.join(repo, "tools/demo/demo-library.mjs"), demo, *ports], check=True,
                       stdout=subprocess.DEVNULL)
        servers = subprocess.Popen([args.fake_servers, "--data", os.path.join(demo, "servers"),
                                    "--api-key", "demo-api-key", "--plex-token", "demo-plex-token", *ports],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for _ in DEMO_PORTS:  # one line per server once it listens
            if not servers.stdout.readline():
                fail("the fake servers did not start")

        home = os.path.join(work, "home")
        os.environ.update(WAYFOLD_CONFIG_DIR=os.path.join(demo, "config"), WAYFOLD_DEMO="1")
        shell = Shell(os.path.join(root, "usr/bin/wayfold"), home)
        shell.wait_for(*INTERFACE)
        if get_json("/api/about").get("demo") is not True:
            fail("the installed backend does not say it serves the demo", shell)
        movies = get_json("/api/movies")
        if len(movies) != 30 or not all(movie["posterUrl"] for movie in movies):
            fail(f"expected the demo's 30 movies with posters, got {len(movies)}", shell)
        if not os.path.isfile(os.path.join(demo, "config", "app.log")):
            fail("the backend did not keep its log in the demo's folder", shell)
        screenshot_until(os.path.join(args.output, "installed-shell.png"), not_blank, shell)
        close_window("Wayfold", shell)
        if shell.wait_for_exit() != 0:
            fail("the shell did not exit cleanly", shell)
        wait_until_gone(shell.backend_file, shell)
    finally:
        if servers:
            servers.terminate()
            servers.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS: installed shell")


if __name__ == "__main__":
    main()
