#!/usr/bin/env python3
"""Runs one program of the display tests and watches it; meant to run as the
first process of a PID namespace of its own (see harness.py), so that the
updater's search for a running launcher sees only the test's processes.

    run_program.py SPEC.json RESULT.json

SPEC: {"program": path, "env": {...}, "others": [[path, args...], ...],
       "probe_class": "Update", "kill_after_probe": false,
       "wait_for_file": path or null, "timeout": seconds,
       "screenshots": [[seconds after the window showed, png path, "window"|"area"], ...]}
       (after the last screenshot the program is ended)
RESULT: {"exit": code or null, "signal": n or null, "others": ["killed"|"running"|"exited"],
         "window": {"name": ..., "width": w, "height": h, "x": x, "y": y} or null,
         "waited_file": true/false}
"""
import json
import os
import re
import signal
import subprocess
import sys
import time

WINDOW_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": \("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')


def find_window(cls):
    """The program's main window as xwininfo lists it (name, size, place)."""
    try:
        out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                             timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    found = None
    for line in out.splitlines():
        m = WINDOW_LINE.match(line)
        if m and m.group(4) == cls and int(m.group(5)) > 10:
            w = {"id": m.group(1), "name": m.group(2), "width": int(m.group(5)),
                 "height": int(m.group(6)), "x": int(m.group(7)), "y": int(m.group(8))}
            # The largest: message boxes of the program share its class.
            if not found or w["width"] * w["height"] > found["width"] * found["height"]:
                found = w
    return found


def main():
    spec = json.load(open(sys.argv[1]))
    result = {"exit": None, "signal": None, "others": [], "window": None, "waited_file": False}
    others = [subprocess.Popen(cmd) for cmd in spec.get("others", [])]
    env = dict(os.environ, **spec.get("env", {}))
    program = subprocess.Popen([spec["program"]], env=env, cwd=os.path.dirname(spec["program"]))
    deadline = time.monotonic() + spec.get("timeout", 120)
    probe = spec.get("probe_class")
    shots = list(spec.get("screenshots", []))
    shown = None
    while program.poll() is None and time.monotonic() < deadline:
        if probe and result["window"] is None:
            result["window"] = find_window(probe)
            shown = time.monotonic()
            if result["window"] and spec.get("kill_after_probe"):
                program.terminate()
        if result["window"] and shots and time.monotonic() - shown >= shots[0][0]:
            _, path, what = shots.pop(0)
            w = find_window(probe) or result["window"]  # where it is now
            if what == "window":
                cmd = ["import", "-window", w["id"], path]
            else:  # the window's place on the screen, with what lies above it
                cmd = ["import", "-window", "root", "-crop",
                       "%dx%d+%d+%d" % (w["width"], w["height"], w["x"], w["y"]), "+repage", path]
            subprocess.run(cmd, check=False, timeout=30)
            if not shots:
                program.terminate()
        time.sleep(0.1)
    if program.poll() is None:  # a hang: end it, the test reports it
        program.kill()
    code = program.wait()
    result["exit"] = code if code >= 0 else None
    result["signal"] = -code if code < 0 else None
    wait_file = spec.get("wait_for_file")
    if wait_file:
        limit = time.monotonic() + 20
        while not os.path.exists(wait_file) and time.monotonic() < limit:
            time.sleep(0.05)
        result["waited_file"] = os.path.exists(wait_file)
    for p in others:
        status = p.poll()
        if status is None:
            result["others"].append("running")
            p.kill()
            p.wait()
        else:
            result["others"].append("killed" if status == -signal.SIGKILL else "exited")
    json.dump(result, open(sys.argv[2], "w"))


if __name__ == "__main__":
    main()
