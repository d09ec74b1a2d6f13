#!/usr/bin/env python3
"""The installed launcher: `cmake --install` into a temporary prefix gives the
program folder under lib/velto, the velto command, a valid desktop entry,
hicolor icons and valid AppStream metadata; run from that root-owned folder
by an ordinary user, the launcher keeps its library in the user's data
folder and finds it again after a restart. The installed programs carry no
test switches (common/test_hooks.h) and ignore them; the velto command's
manual page tells every option it takes.

Arguments: the build folder. VELTO_INSTALL_TEST_USER names the user of the
display test (default: nobody)."""
import configparser
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.environ.get("VELTO_BUILD_DIR", "build")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
PROGRAMS = ["Velto", "Update", "Softpick"]
ICON_SIZES = [16, 32, 48, 64, 72, 80, 96, 128, 256]
DESKTOP = "share/applications/com.tavoro.Velto.desktop"
METAINFO = "share/metainfo/com.tavoro.Velto.metainfo.xml"


def install(prefix):
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)


def use_build_programs(prefix):
    """The build folder's programs in place of the installed ones, which
    ignore VELTO_TEST_SCRIPT: the installed layout driven by a test script."""
    for name in PROGRAMS:
        shutil.copy2(os.path.join(BUILD, "Velto", name), os.path.join(prefix, "lib/velto", name))


def test_switch_names():
    """The variables common/test_hooks.cpp reads."""
    with open(os.path.join(SOURCE, "common/test_hooks.cpp"), encoding="utf-8") as f:
        return re.findall(r'Read\("([A-Z0-9_]+)"\)', f.read())


def carries_name(binary, name):
    """Whether the file holds `name` as a C string of its own (the argument
    of a getenv), not only inside a longer message."""
    with open(binary, "rb") as f:
        return name.encode() + b"\0" in f.read()


class InstallLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="velto-install-")
        cls.prefix = cls.tmp.name
        install(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, rel):
        return os.path.join(self.prefix, rel)

    def test_program_folder_and_command(self):
        for name in ["Velto", "Update", "Softpick"]:
            self.assertTrue(os.access(self.path("lib/velto/" + name), os.X_OK), name)
        self.assertTrue(os.path.isfile(self.path("lib/velto/webext/libvelto_webext.so")))
        self.assertTrue(os.path.isfile(self.path("lib/velto/icons/velto-48.png")))
        link = self.path("bin/velto")
        self.assertTrue(os.path.islink(link))
        self.assertFalse(os.path.isabs(os.readlink(link)), "a relative link survives DESTDIR and packages")
        self.assertEqual(os.path.realpath(link), os.path.realpath(self.path("lib/velto/Velto")))
        for state in ["config.ini", "GameData.ini", "GamePic", "Downloads"]:
            self.assertFalse(os.path.exists(self.path("lib/velto/" + state)), state + " is never installed")

    def test_programs_carry_no_test_switches(self):
        names = test_switch_names()
        self.assertIn("VELTO_TEST_SCRIPT", names)
        # The build folder's launcher does carry them: the check can see them.
        self.assertTrue(carries_name(os.path.join(BUILD, "Velto/Velto"), "VELTO_TEST_SCRIPT"))
        installed = [self.path("lib/velto/" + name) for name in PROGRAMS + ["velto-session"]]
        installed.append(self.path("lib/velto/webext/libvelto_webext.so"))
        for binary in installed:
            for name in names:
                self.assertFalse(carries_name(binary, name), "%s reads %s" % (binary, name))

    def test_manual_page_tells_every_option(self):
        page = self.path("share/man/man1/velto.1.gz")
        result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.strip(), "", "groff has no warnings")
        # The options the launcher's command line reads, from its sources.
        options = set()
        for source in ["launcher/command_line.cpp", "platform/log.cpp"]:
            with open(os.path.join(SOURCE, source), encoding="utf-8") as f:
                options.update(re.findall(r'"(--[a-z-]+)=?"', f.read()))
        self.assertTrue({"--list", "--run", "--stop", "--hidden", "--verbose"} <= options, options)
        for option in options:
            self.assertIn(option, result.stdout)

    def test_desktop_entry(self):
        entry = self.path(DESKTOP)
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "no warnings either")
        keys = configparser.ConfigParser(interpolation=None)
        keys.optionxform = str
        keys.read(entry, encoding="utf-8")
        group = keys["Desktop Entry"]
        self.assertEqual(group["Icon"], "velto")
        self.assertEqual(group["Exec"], "velto")
        self.assertEqual(group["Name"], "星岚")

    def test_icons_at_every_size(self):
        for size in ICON_SIZES:
            png = self.path("share/icons/hicolor/%dx%d/apps/velto.png" % (size, size))
            self.assertTrue(os.path.isfile(png), png)
            with open(png, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (size, size))
        self.assertTrue(os.path.isfile(self.path("share/icons/hicolor/scalable/apps/velto.svg")))

    def test_metainfo(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", self.path(METAINFO)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(self.path(METAINFO), encoding="utf-8") as f:
            text = f.read()
        self.assertIn("<launchable type=\"desktop-id\">com.tavoro.Velto.desktop</launchable>", text)
        for shot in ["launcher-games.png", "launcher-settings.png", "pages-add-dialog.png"]:
            self.assertIn(shot, text)
            self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(__file__), "../../docs/screenshots", shot)))


# Adds a game through the page's own AddMethod on the first start, reports
# what the page sees on the second; both times the launcher then closes.
SCRIPT = r"""
var T = {results: '%(results)s',
  put: function (k, v) { window.external.SetConfigString('t', k, String(v), T.results); }};
if (location.href.slice(-3) === '104') window.addEventListener('load', function () {
  setTimeout(function () {
    T.put('appPath', appPath);
    if ('%(phase)s' === 'first') {
      AddMethod('/opt/games/star/star.exe', '1', '星际');
    } else {
      var names = [];
      for (var k in gameData) names.push(gameData[k].Name);
      T.put('games', names.join(','));
      T.put('guide', $('#usehelp').is(':visible') ? 'shown' : 'hidden');
    }
    T.put('done', '%(phase)s');
    setTimeout(function () { window.external.web_CloseWindow(); }, 500);
  }, 1500);
});
"""


class InstalledReadOnly(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("no display")
        if os.geteuid() != 0:
            self.skipTest("needs root to install root-owned and run as another user")
        name = os.environ.get("VELTO_INSTALL_TEST_USER", "nobody")
        try:
            self.user = pwd.getpwnam(name)
        except KeyError:
            self.skipTest("no user " + name)
        if not shutil.which("setpriv"):
            self.skipTest("no setpriv")
        self.tmp = tempfile.TemporaryDirectory(prefix="velto-readonly-")
        os.chmod(self.tmp.name, 0o755)
        self.prefix = os.path.join(self.tmp.name, "usr")
        install(self.prefix)
        use_build_programs(self.prefix)
        self.home = os.path.join(self.tmp.name, "home")
        for sub in ["", "runtime", "data", "config", "cache"]:
            os.makedirs(os.path.join(self.home, sub), mode=0o700, exist_ok=True)
        xauth = os.environ.get("XAUTHORITY")
        self.xauth = None
        if xauth and os.path.isfile(xauth):
            self.xauth = os.path.join(self.home, "Xauthority")
            shutil.copy(xauth, self.xauth)
        for root, dirs, files in os.walk(self.home):
            for entry in [root] + [os.path.join(root, f) for f in files]:
                os.chown(entry, self.user.pw_uid, self.user.pw_gid)

    def tearDown(self):
        if hasattr(self, "tmp"):
            self.tmp.cleanup()

    def run_launcher(self, phase):
        results = os.path.join(self.home, "results-%s.ini" % phase)
        script = os.path.join(self.home, "script-%s.js" % phase)
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT % {"results": results, "phase": phase})
        os.chmod(script, 0o644)
        env = {
            "PATH": "/usr/bin:/bin", "DISPLAY": os.environ["DISPLAY"], "HOME": self.home,
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_CONFIG_DIRS": os.path.join(self.home, "system"),
            # The tests' session bus belongs to root: this user has none.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "no-bus"),
            "NO_AT_BRIDGE": "1",
            "VELTO_TOOLS_HOST": "127.0.0.1", "VELTO_TOOLS_PORT": "9",
            "VELTO_TEST_SCRIPT": script,
        }
        if self.xauth:
            env["XAUTHORITY"] = self.xauth
        cmd = ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid,
               "--clear-groups", "--", os.path.join(self.prefix, "bin/velto")]
        proc = subprocess.Popen(cmd, env=env, cwd=self.home, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            out, _ = proc.communicate(timeout=90)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, _ = proc.communicate()
            self.fail("the launcher did not close by itself: " + out.decode(errors="replace")[-2000:])
        values = configparser.ConfigParser(interpolation=None)
        values.optionxform = str
        values.read(results, encoding="utf-8")
        got = dict(values["t"]) if values.has_section("t") else {}
        self.assertEqual(got.get("done"), phase, out.decode(errors="replace")[-2000:])
        return got

    def test_library_survives_a_restart_in_the_users_data_folder(self):
        program = os.path.join(self.prefix, "lib/velto")
        before = sorted(os.listdir(program))
        state = os.path.join(self.home, "data/Tavoro/Velto")

        first = self.run_launcher("first")
        self.assertEqual(first["appPath"], state + "/", "the pages build their paths on the user's folder")
        games = configparser.ConfigParser(interpolation=None)
        games.optionxform = str
        games.read(os.path.join(state, "GameData.ini"), encoding="utf-8")
        self.assertIn("星际", games["GameData"]["Data"])
        self.assertTrue(os.path.isfile(os.path.join(state, "config.ini")), "the first-run marker is kept")
        self.assertTrue(os.listdir(os.path.join(state, "GamePic")), "the game's picture is saved")
        self.assertEqual(os.stat(state).st_uid, self.user.pw_uid)

        second = self.run_launcher("second")
        self.assertEqual(second["games"], "星际")
        self.assertEqual(second["guide"], "hidden", "the first-use guide is not offered again")
        self.assertEqual(sorted(os.listdir(program)), before, "nothing is written into the program folder")


# Marks the results file through the main page's own bridge as soon as the
# script is added (at the end of the page's document).
MARK_SCRIPT = r"""
if (location.href.slice(-3) === '104')
  window.external.SetConfigString('t', 'mark', 'the script ran', '%(results)s');
"""


class InstalledIgnoresTestSwitches(unittest.TestCase):
    """The installed launcher adds no test script to its pages; the build
    folder's launcher, in the same installed layout, does."""

    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("no display")
        self.tmp = tempfile.TemporaryDirectory(prefix="velto-switches-")

    def tearDown(self):
        if hasattr(self, "tmp"):
            self.tmp.cleanup()

    def script_ran(self, name, build_programs):
        root = os.path.join(self.tmp.name, name)
        prefix = os.path.join(root, "usr")
        install(prefix)
        if build_programs:
            use_build_programs(prefix)
        results = os.path.join(root, "results.ini")
        script = os.path.join(root, "script.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write(MARK_SCRIPT % {"results": results})
        env = dict(os.environ, HOME=root, NO_AT_BRIDGE="1", VELTO_TEST_SCRIPT=script,
                   VELTO_TOOLS_HOST="127.0.0.1", VELTO_TOOLS_PORT="9")
        for sub in ["runtime", "data", "config", "cache"]:
            os.makedirs(os.path.join(root, sub), mode=0o700)
            env["XDG_%s_%s" % (sub.upper(), "DIR" if sub == "runtime" else "HOME")] = os.path.join(root, sub)
        velto = os.path.join(prefix, "bin/velto")
        proc = subprocess.Popen([velto], env=env, cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Once the launcher listens on its instance socket, --list is
            # answered by it when its main page has loaded (asked again until
            # then), by which time a script added at the document's end has run.
            deadline = time.monotonic() + 60
            runtime = env["XDG_RUNTIME_DIR"]
            while not any(f.endswith(".sock") for f in os.listdir(runtime)):
                self.assertIsNone(proc.poll(), "the launcher ended")
                self.assertLess(time.monotonic(), deadline, "the launcher never listened")
                time.sleep(0.1)
            listed = subprocess.run([velto, "--list"], env=env, capture_output=True, text=True, timeout=90)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                if os.path.exists(results):
                    break
                time.sleep(0.1)
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        return os.path.exists(results)

    def test_test_script_is_added_by_the_build_folders_launcher_only(self):
        for name, build_programs in [("installed", False), ("build", True)]:
            with self.subTest(name):
                self.assertEqual(self.script_ran(name, build_programs), build_programs)


if __name__ == "__main__":
    unittest.main()
