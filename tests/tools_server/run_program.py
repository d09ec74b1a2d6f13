#!/usr/bin/env python3
"""Runs one program of the display tests and watches it; meant to run as the
first process of a PID namespace of its own (see harness.py), so that the
updater's search for a running launcher sees only the test's processes.

    run_program.py SPEC.json RESULT.json

SPEC: {"program": path, "args": [...], "env": {...}, "others": [[path, args...], ...],
       "probe_class": "Update", "kill_after_probe": false,
       "wait_for_file": path or null, "wait_seconds": 20,
       "wait_for_no_process": executable file name or null, "timeout": seconds,
       "screenshots": [[seconds after the window showed, png path, "window"|"area"], ...],
       "pointer_after": [file, text]: the pointer steps wait until the file holds the text,
       "stderr_file": path: the program's standard error goes there,
       "end_when": [file, text]: the program is ended (SIGTERM) once the file holds the text,
       "pointer": [["drag", x, y, dx, dy] | ["click", x, y] | ["probe"]
                   | ["drop", x, y, drag_tool, type, data, ...], ...]}
       (x, y relative to the window's place at that moment; "probe" records it)
       (after the last screenshot the program is ended)
RESULT: {"exit": code or null, "signal": n or null, "others": ["killed"|"running"|"exited"],
         "probes": [window, ...],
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


def running(exe_name):
    """Whether a process of this namespace runs an executable of that name."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.basename(os.readlink("/proc/%s/exe" % pid)) == exe_name:
                return True
        except OSError:
            pass
    return False


def file_holds(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            return text in f.read()
    except OSError:
        return False


def pointer_step(step, cls, result):
    w = find_window(cls)
    if not w:
        return
    if step[0] == "probe":
        result["probes"].append(w)
        return
    x, y = w["x"] + step[1], w["y"] + step[2]
    if step[0] == "drop":  # data dragged from another program and let go there
        subprocess.run([step[3], str(x), str(y)] + list(step[4:]), check=False, timeout=60)
        time.sleep(0.5)
        return
    if step[0] == "click":
        cmd = ["mousemove", str(x), str(y), "click", "1"]
    else:  # a press, a move in a few steps, a release
        dx, dy = step[3], step[4]
        cmd = ["mousemove", str(x), str(y), "mousedown", "1"]
        for i in range(1, 5):
            cmd += ["sleep", "0.1", "mousemove", str(x + dx * i // 4), str(y + dy * i // 4)]
        cmd += ["sleep", "0.1", "mouseup", "1"]
    subprocess.run(["xdotool"] + cmd, check=False, timeout=30)
    time.sleep(0.5)


def main():
    spec = json.load(open(sys.argv[1]))
    result = {"exit": None, "signal": None, "others": [], "window": None, "waited_file": False,
              "probes": []}
    others = [subprocess.Popen(cmd) for cmd in spec.get("others", [])]
    env = dict(os.environ, **spec.get("env", {}))
    stderr = open(spec["stderr_file"], "w") if spec.get("stderr_file") else None
    program = subprocess.Popen([spec["program"]] + spec.get("args", []), env=env, cwd=os.path.dirname(spec["program"]),
                               stderr=stderr)
    end_when = spec.get("end_when")
    deadline = time.monotonic() + spec.get("timeout", 120)
    probe = spec.get("probe_class")
    shots = list(spec.get("screenshots", []))
    shown = None
    steps = list(spec.get("pointer", []))
    after = spec.get("pointer_after")
    while program.poll() is None and time.monotonic() < deadline:
        if end_when and file_holds(*end_when):
            program.terminate()
            break
        if result["window"] and steps and (not after or file_holds(*after)):
            pointer_step(steps.pop(0), probe, result)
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
    hung = program.poll() is None
    if hung:  # end it; the test reports it
        program.kill()
    code = program.wait()
    result["exit"] = code if code >= 0 else None
    result["signal"] = -code if code < 0 else None
    # What the program started may go on after it: wait (bounded) for it.
    limit = time.monotonic() + (0 if hung else spec.get("wait_seconds", 20))
    wait_file = spec.get("wait_for_file")
    if wait_file:
        while not os.path.exists(wait_file) and time.monotonic() < limit:
            time.sleep(0.05)
        result["waited_file"] = os.path.exists(wait_file)
    gone = spec.get("wait_for_no_process")
    while gone and running(gone) and time.monotonic() < limit:
        time.sleep(0.05)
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
