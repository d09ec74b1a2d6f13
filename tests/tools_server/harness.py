"""Helpers of the updater's and the companion's display tests: a temporary
program folder with a copy of the program, the test tools server, and runs
of the program in a PID namespace of their own with its message boxes
answered and logged (VELTO_TEST_MESSAGE_BOX_LOG)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "server.py")
RUNNER = os.path.join(HERE, "run_program.py")
# Set by CMake for ctest; by hand: the build's program folder.
BUILT_PROGRAMS = os.environ.get("VELTO_PROGRAM_DIR",
                                os.path.join(HERE, "..", "..", "build", "Velto"))
# The drag source of "drop" pointer steps (tests/support/drag_tool.cpp).
DRAG_TOOL = os.environ.get("VELTO_DRAG_TOOL", os.path.join(HERE, "..", "..", "build", "tests", "drag_tool"))


def hostile_drops(page_file, x, y):
    """Pointer steps that drop a local page on the window at (x, y), as a
    file and as a text; the page asks the server for /dropped-page-ran."""
    uri = "file://" + page_file
    return [["drop", x, y, DRAG_TOOL, "text/uri-list", uri + "\r\n"],
            ["drop", x, y, DRAG_TOOL, "text/plain", "javascript:location='" + uri + "'"]]


def write_hostile_page(path, port):
    write(path, "<html><body><script>new Image().src = 'http://127.0.0.1:%d/dropped-page-ran';"
                "</script></body></html>" % port)
# The project's signing command, built beside the program folder.
SIGN_COMMAND = os.environ.get("VELTO_SIGN_COMMAND",
                              os.path.join(BUILT_PROGRAMS, "..", "velto-sign"))

# How to get a PID namespace: as root directly, otherwise as a mapped root
# user where the kernel allows user namespaces.
_UNSHARE_VARIANTS = (
    ["unshare", "--pid", "--fork", "--mount-proc"],
    ["unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc"],
)
_unshare = None


def namespace_command():
    """The unshare prefix that works here, or None."""
    global _unshare
    if _unshare is None:
        _unshare = []
        for variant in _UNSHARE_VARIANTS:
            try:
                if subprocess.run(variant + ["true"], capture_output=True, timeout=20).returncode == 0:
                    _unshare = variant
                    break
            except (OSError, subprocess.TimeoutExpired):
                pass
    return _unshare or None


def write(path, content, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(content, bytes) else "w", encoding=None
              if isinstance(content, bytes) else "utf-8") as f:
        f.write(content)
    if mode is not None:
        os.chmod(path, mode)


def standin_program(path, marker_name):
    """A shell program that, when started, writes `marker_name` beside
    itself (with its working folder) and then stays running."""
    write(path, '#!/bin/sh\npwd > "$(dirname "$0")/%s.tmp"\nmv "$(dirname "$0")/%s.tmp" '
                '"$(dirname "$0")/%s"\nexec sleep 600\n' % (marker_name, marker_name, marker_name),
          0o755)


def sleeper(path):
    """A copy of sleep under another name: a process whose executable's file
    name is the file name of `path`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(shutil.which("sleep"), path)
    return [path, "600"]


def test_key(folder):
    """A release key made now: (secret key file, public key in hex). The
    programs verify with it when VELTO_UPDATE_PUBLIC_KEY holds the public key
    (a build without a key of its own)."""
    secret = os.path.join(folder, "test-release.key")
    public = subprocess.run([SIGN_COMMAND, "keygen", secret], check=True, capture_output=True,
                            text=True).stdout.strip()
    return secret, public


def make_windows_zip(path, entries):
    """entries: {name: bytes or text}; made as a Windows tool does: host DOS,
    no Unix mode, only the ARCHIVE attribute."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            info = zipfile.ZipInfo(name, (2026, 3, 4, 5, 6, 8))
            info.create_system = 0
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def make_zip(path, entries):
    """entries: {name: (bytes or text, unix mode)}; made as on Unix."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, (data, mode) in entries.items():
            info = zipfile.ZipInfo(name, (2026, 3, 4, 5, 6, 8))
            info.create_system = 3
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


class ProgramFolder:
    """A temporary program folder holding a copy of one built program (its
    folder is where it looks for everything) and links to the web extension
    and the icons."""

    def __init__(self, program):
        self.root = tempfile.mkdtemp(prefix="velto-%s-" % program.lower())
        self.path = os.path.join(self.root, "Velto")
        os.makedirs(self.path)
        self.program = os.path.join(self.path, program)
        shutil.copy(os.path.join(BUILT_PROGRAMS, program), self.program)
        for linked in ("webext", "icons"):
            os.symlink(os.path.join(BUILT_PROGRAMS, linked), os.path.join(self.path, linked))

    def __truediv__(self, name):
        return os.path.join(self.path, name)

    def other(self, name):
        """A path outside the program folder."""
        return os.path.join(self.root, name)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class ToolsServer:
    def __init__(self, folder, **settings):
        self.log = os.path.join(folder, "server.log")
        args = [sys.executable, SERVER, "0", "--log", self.log, "--sign-command", SIGN_COMMAND]
        for key, value in settings.items():
            args += ["--" + key.replace("_", "-"), str(value)]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            raise RuntimeError("the tools server did not start")
        self.port = int(line.split()[1])

    def lines(self, prefix):
        """The log lines that start with prefix, without it."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [l[len(prefix):].rstrip("\n") for l in f if l.startswith(prefix)]

    def set(self, **settings):
        """Changes the server's settings while it runs (GET /_test/set)."""
        import urllib.parse
        import urllib.request
        query = urllib.parse.urlencode(settings)
        urllib.request.urlopen("http://127.0.0.1:%d/_test/set?%s" % (self.port, query), timeout=10).read()

    def page_reports(self):
        return self.lines("PAGE ")

    def requests(self):
        return self.lines("GET ")

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


class Run:
    """The outcome of one run: exit status, the other processes' fates, the
    window as listed by the X server, and the message boxes."""

    def __init__(self, result, boxes):
        self.exit = result["exit"]
        self.signal = result["signal"]
        self.others = result["others"]
        self.window = result["window"]
        self.waited_file = result["waited_file"]
        self.probes = result["probes"]
        self.boxes = boxes  # [(caption, text, type, answer)]


def run_program(folder, server, answer="ok", others=(), probe_class=None, kill_after_probe=False,
                wait_for_file=None, extra_env=None, namespace=True, timeout=120, screenshots=(),
                wait_seconds=20, wait_for_no_process=None, pointer=(), pointer_after=None,
                stderr_file=None, end_when=None, args=()):
    boxes_log = folder.other("boxes.log")
    if os.path.exists(boxes_log):
        os.remove(boxes_log)
    env = {"VELTO_TOOLS_HOST": "127.0.0.1", "VELTO_TOOLS_PORT": str(server.port),
           "VELTO_TEST_MESSAGE_BOX_ANSWER": answer or "ok",
           "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}
    if answer is not None:  # None: real message boxes (screenshots)
        env["VELTO_TEST_MESSAGE_BOX_LOG"] = boxes_log
    env.update(extra_env or {})
    spec = {"program": folder.program, "args": list(args), "env": env, "others": list(others), "probe_class": probe_class,
            "kill_after_probe": kill_after_probe, "wait_for_file": wait_for_file, "timeout": timeout,
            "screenshots": list(screenshots), "wait_seconds": wait_seconds,
            "wait_for_no_process": wait_for_no_process, "pointer": list(pointer),
            "pointer_after": pointer_after, "stderr_file": stderr_file, "end_when": end_when}
    spec_path, result_path = folder.other("spec.json"), folder.other("result.json")
    with open(spec_path, "w") as f:
        json.dump(spec, f)
    prefix = namespace_command() if namespace else []
    if namespace and prefix is None:
        raise RuntimeError("no PID namespace available")
    subprocess.run((prefix or []) + [sys.executable, RUNNER, spec_path, result_path],
                   check=True, timeout=timeout + wait_seconds + 60)
    with open(result_path) as f:
        result = json.load(f)
    boxes = []
    if os.path.exists(boxes_log):
        with open(boxes_log, encoding="utf-8") as f:
            boxes = [tuple(l.rstrip("\n").split("\t")) for l in f if l.strip()]
    return Run(result, boxes)
