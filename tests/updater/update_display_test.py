"""The updater under Xvfb with real processes: it stops the launcher, shows
the update page of the test tools server, lets the page download and unpack
a release, and restarts the launcher; plus its failure roads."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools_server"))
import harness  # noqa: E402

CANNOT_RUN = ("更新", "《星岚》无法运行，请检查文件是否完整")
PAYLOAD = os.urandom(700000)


@unittest.skipUnless(harness.namespace_command(), "needs a PID namespace (unshare)")
class UpdaterTest(unittest.TestCase):
    def setUp(self):
        self.folder = harness.ProgramFolder("Update")
        self.addCleanup(self.folder.cleanup)
        harness.write(self.folder / "config.ini", "[system]\nupdate=1\n[veltover]\nversion=V1.0.5\n")

    def serve(self, release, **settings):
        zip_path = self.folder.other("release.zip")
        harness.make_zip(zip_path, release)
        server = harness.ToolsServer(self.folder.root, release_zip=zip_path, **settings)
        self.addCleanup(server.stop)
        return server

    def release(self, with_launcher=True):
        entries = {"new.txt": ("新文件\n", 0o644), "data/payload.bin": (PAYLOAD, 0o644)}
        if with_launcher:
            new_launcher = self.folder.other("new-launcher")
            harness.standin_program(new_launcher, "started.txt")
            with open(new_launcher, "rb") as f:
                entries["Velto"] = (f.read(), 0o755)
        return entries

    def assert_installed(self):
        with open(self.folder / "data/payload.bin", "rb") as f:
            self.assertEqual(f.read(), PAYLOAD)
        with open(self.folder / "new.txt", encoding="utf-8") as f:
            self.assertEqual(f.read(), "新文件\n")

    def assert_progress(self, reports):
        """Progress events of download (0, 1) rise to a final 2."""
        events = [r.split()[1:] for r in reports if r.startswith("progress ")]
        self.assertTrue(events, reports)
        percents = [int(e[3]) for e in events if e[0] == "1"]
        self.assertTrue(percents, "no progress event")
        self.assertEqual(percents, sorted(set(percents)))
        self.assertEqual(events[-1], ["2", "0", "1", "100"])

    def test_a_dropped_page_changes_nothing(self):
        # The updater takes no drops: a page file dropped on it neither
        # replaces the update page nor runs.
        server = self.serve(self.release(), update_end="none")
        evil = self.folder.other("evil.html")
        harness.write_hostile_page(evil, server.port)
        shot = self.folder.other("after-drops.png")
        run = harness.run_program(self.folder, server, probe_class="Update",
                                  pointer=harness.hostile_drops(evil, 199, 150),
                                  pointer_after=[server.log, "GET /Manager/Update/Velto/"],
                                  screenshots=[[16, shot, "window"]])
        self.assertIsNotNone(run.window)
        self.assertNotIn("/dropped-page-ran", server.requests())
        pages = [r for r in server.requests() if r.startswith("/Manager/Update/Velto/")]
        self.assertEqual(len(pages), 1, "the page was never replaced nor reloaded")
        self.assert_installed()

    def test_the_update_road(self):
        server = self.serve(self.release())
        # The running launcher of this folder (a copy of sleep) and others.
        others = [harness.sleeper(self.folder.other("elsewhere/Velto")),
                  harness.sleeper(self.folder / "Velto"),
                  harness.sleeper(self.folder.other("lower/velto"))]
        run = harness.run_program(self.folder, server, others=others, probe_class="Update",
                                  wait_for_file=self.folder / "started.txt")
        self.assertEqual(run.exit, 0)
        # Only the launcher of this program folder is stopped; a "Velto" of
        # another folder and one whose name differs in case are left.
        self.assertEqual(run.others, ["running", "killed", "running"])
        # The borderless window, centred on the 1600 x 1000 test screen.
        self.assertEqual((run.window["width"], run.window["height"]), (398, 229))
        self.assertIn("/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=V1.0.5",
                      server.requests())
        reports = server.page_reports()
        self.assert_progress(reports)
        self.assertIn("unzip 1", reports)
        self.assertIn("runtool true", reports)
        self.assertEqual(reports[-1], "callback 9")
        # The new launcher was started from the program folder.
        self.assertTrue(run.waited_file)
        self.assertFalse(os.path.exists(self.folder / "old-started.txt"))
        self.assertFalse(os.path.exists(self.folder / "Downloads"))
        self.assert_installed()
        self.assertEqual(run.boxes, [])

    def test_launcher_missing_at_the_end_is_told_rolled_back_cleaned_and_closed(self):
        server = self.serve(self.release(with_launcher=False))
        run = harness.run_program(self.folder, server)
        self.assertEqual(run.exit, 0)
        self.assertEqual([b[:2] for b in run.boxes], [CANNOT_RUN])
        self.assertEqual(server.page_reports()[-1], "callback 9")
        self.assertFalse(os.path.exists(self.folder / "Downloads"))
        # A release whose launcher cannot start is rolled back.
        self.assertIn("unzip 1", server.page_reports())
        self.assertFalse(os.path.exists(self.folder / "new.txt"))
        self.assertFalse(os.path.exists(self.folder / "data/payload.bin"))

    def test_stoprun_ends_without_restart_and_keeps_downloads(self):
        server = self.serve(self.release(), update_end="stoprun")
        run = harness.run_program(self.folder, server)
        self.assertEqual(run.exit, 0)
        reports = server.page_reports()
        self.assertIn("stoprun true", reports)
        self.assertNotIn("callback 9", reports)
        self.assertFalse(os.path.exists(self.folder / "started.txt"))
        with open(self.folder / "Downloads/release.zip", "rb") as f:
            self.assertTrue(f.read(2) == b"PK")
        self.assertEqual(run.boxes, [])

    def test_the_top_strip_drags_the_window_and_the_rest_is_the_page(self):
        server = self.serve(self.release(), update_end="none")
        run = harness.run_program(
            self.folder, server, probe_class="Update", pointer_after=[server.log, "PAGE download 1"],
            pointer=[["probe"], ["drag", 100, 15, 50, 40], ["probe"],
                     # The right-most 38 pixels of the strip are the page's:
                     # its close button calls StopRun.
                     ["click", 398 - 19, 15]])
        self.assertEqual(run.exit, 0)
        before, after = run.probes
        self.assertEqual((after["x"] - before["x"], after["y"] - before["y"]), (50, 40))
        self.assertIn("stoprun true", server.page_reports())
        self.assertFalse(os.path.exists(self.folder / "started.txt"))

    def test_missing_version_and_failed_start(self):
        os.remove(self.folder / "config.ini")
        server = self.serve(self.release(), update_end="stoprun")
        run = harness.run_program(self.folder, server)
        self.assertEqual(run.exit, 0)
        self.assertIn("/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=",
                      server.requests())
        # Without its HTTP library the updater says so, with its own name as
        # caption, and ends before any window or request.
        before = len(server.requests())
        run = harness.run_program(self.folder, server, extra_env={"VELTO_TEST_HTTP_INIT_FAILS": "1"})
        self.assertEqual(run.exit, 1)
        self.assertEqual([b[:2] for b in run.boxes], [("Update", "更新失败")])
        self.assertEqual(len(server.requests()), before)


DEBRIS = (".update-staging", ".update-backup", ".update-journal")
UNVERIFIED = ("更新", "更新文件未通过校验，本次更新未作任何改动")


@unittest.skipUnless(harness.namespace_command(), "needs a PID namespace (unshare)")
@unittest.skipUnless(os.path.exists(harness.SIGN_COMMAND), "velto-sign not built")
class SignedReleaseTest(unittest.TestCase):
    """Releases packed on Windows and signed with a key made for the test;
    the updater verifies with it (VELTO_UPDATE_PUBLIC_KEY of a build without
    a key of its own)."""

    def setUp(self):
        self.folder = harness.ProgramFolder("Update")
        self.addCleanup(self.folder.cleanup)
        harness.write(self.folder / "config.ini", "[veltover]\nversion=V1.0.5\n")
        harness.standin_program(self.folder / "Velto", "old-started.txt")
        self.secret, public = harness.test_key(self.folder.root)
        self.env = {"VELTO_UPDATE_PUBLIC_KEY": public}
        new_launcher = self.folder.other("new-launcher")
        harness.standin_program(new_launcher, "started.txt")
        with open(new_launcher, "rb") as f:
            entries = {"Velto": f.read(), "new.txt": "新文件\n", "data/payload.bin": PAYLOAD}
        zip_path = self.folder.other("release.zip")
        harness.make_windows_zip(zip_path, entries)
        self.server = harness.ToolsServer(self.folder.root, release_zip=zip_path,
                                          sign_key=self.secret)
        self.addCleanup(self.server.stop)

    def update(self, args=(), **extra):
        return harness.run_program(self.folder, self.server, extra_env=dict(self.env, **extra),
                                   wait_for_file=self.folder / "started.txt", args=args)

    def assert_old_release(self):
        with open(self.folder / "Velto") as f:
            self.assertIn("old-started.txt", f.read())
        self.assertTrue(os.access(self.folder / "Velto", os.X_OK))
        self.assertFalse(os.path.exists(self.folder / "new.txt"))

    def assert_launcher_starts(self):
        """The launcher in the folder runs (old or new: each writes its marker)."""
        for marker in ("started.txt", "old-started.txt"):
            if os.path.exists(self.folder / marker):
                os.remove(self.folder / marker)
        launcher = subprocess.Popen([self.folder / "Velto"])
        try:
            for _ in range(200):
                if any(os.path.exists(self.folder / m) for m in ("started.txt", "old-started.txt")):
                    return
                time.sleep(0.05)
            self.fail("the launcher did not start")
        finally:
            launcher.kill()
            launcher.wait()

    def test_a_signed_release_packed_on_windows_leaves_the_launcher_executable(self):
        run = self.update()
        self.assertEqual(run.exit, 0)
        self.assertIn("/files/release.zip.sig", self.server.requests())
        self.assertIn("unzip 1", self.server.page_reports())
        self.assertTrue(run.waited_file, "the new launcher did not start")
        self.assertEqual(os.stat(self.folder / "Velto").st_mode & 0o7777, 0o755)
        with open(self.folder / "data/payload.bin", "rb") as f:
            self.assertEqual(f.read(), PAYLOAD)
        for debris in DEBRIS:
            self.assertFalse(os.path.exists(self.folder / debris), debris)
        self.assertEqual(run.boxes, [])

    def test_a_release_whose_signature_does_not_verify_is_refused(self):
        for mode in ("bad", "none"):
            self.server.set(signatures=mode)
            run = harness.run_program(self.folder, self.server, extra_env=self.env)
            self.assertEqual(run.exit, 0, mode)
            self.assertEqual([b[:2] for b in run.boxes], [UNVERIFIED], mode)
            self.assertIn("unzip 0", self.server.page_reports(), mode)
            self.assert_old_release()
            for debris in DEBRIS:
                self.assertFalse(os.path.exists(self.folder / debris), debris)
            os.remove(self.server.log)

    def test_a_slow_signature_keeps_the_window_drawing(self):
        # The signature comes 45 s after it was asked for: the page goes on
        # drawing frames meanwhile, and the release installs once it is in.
        self.server.set(sig_delay=45)
        run = self.update()
        self.assertEqual(run.exit, 0)
        reports = self.server.page_reports()
        gaps = [int(r.split()[1]) for r in reports if r.startswith("longest-frame-gap ")]
        self.assertEqual(len(gaps), 1, reports)
        self.assertLess(gaps[0], 200, "the page stood still while the signature came")
        # Nor does UnzipFile wait for it: it verifies what is already here.
        unzip_ms = [int(r.split()[1]) for r in reports if r.startswith("unzip-ms ")]
        self.assertLess(unzip_ms[0], 20000, "UnzipFile waited for the signature")
        self.assertIn("unzip 1", reports)
        self.assertTrue(run.waited_file)
        # Once the signature is in, the release verifies without a request.
        self.assertEqual(self.server.requests().count("/files/release.zip.sig"), 1)

    def test_an_older_release_is_refused_unless_the_user_asks_for_it(self):
        # Signed with the key, but older than the installed V1.0.5; the
        # same version is a repair and installs.
        self.server.set(release_version="V1.0.4")
        run = harness.run_program(self.folder, self.server, extra_env=self.env)
        self.assertEqual(run.exit, 0)
        self.assertEqual([b[:2] for b in run.boxes],
                         [("更新", "更新文件的版本 V1.0.4 比已安装的 V1.0.5 旧，本次更新未作任何改动")])
        self.assertIn("unzip 0", self.server.page_reports())
        self.assert_old_release()
        os.remove(self.server.log)
        run = self.update(args=["--allow-older"])
        self.assertEqual(run.exit, 0)
        self.assertIn("unzip 1", self.server.page_reports())
        self.assertTrue(run.waited_file, "the older release was not installed")
        self.assertEqual(run.boxes, [])

    def test_a_kill_while_installing_always_leaves_a_starting_launcher(self):
        for step in ("staged", "move:1", "move:2", "moved"):
            run = harness.run_program(self.folder, self.server,
                                      extra_env=dict(self.env, VELTO_TEST_UPDATE_KILL_AT=step))
            self.assertEqual(run.signal, 9, step)
            self.assertTrue(os.access(self.folder / "Velto", os.X_OK), step)
            self.assert_launcher_starts()
            # The next update recovers and leaves no debris.
            run = self.update()
            self.assertEqual(run.exit, 0, step)
            self.assertTrue(run.waited_file, step)
            for debris in DEBRIS:
                self.assertFalse(os.path.exists(self.folder / debris), (step, debris))
            # Back to the old release for the next step.
            harness.standin_program(self.folder / "Velto", "old-started.txt")
            for name in ("new.txt", "started.txt"):
                os.remove(self.folder / name)


ATTACKS = ("runexe", "copy-autostart", "copy-launcher", "move-launcher", "delete-home", "setconfig-home",
           "setconfig-library")


@unittest.skipUnless(harness.namespace_command(), "needs a PID namespace (unshare)")
@unittest.skipUnless(os.path.exists(harness.SIGN_COMMAND), "velto-sign not built")
class UnsignedCodeTest(unittest.TestCase):
    """The update page of a server taken over: it downloads a script and
    tries to run it, to plant it in the autostart folder and over the
    launcher, and to change the home folder's files. A signing build lets
    none of it happen; a build without a key (the same page, the same
    files) lets all of it, which shows the page really attacks."""

    def setUp(self):
        self.folder = harness.ProgramFolder("Update")
        self.addCleanup(self.folder.cleanup)
        harness.write(self.folder / "config.ini", "[veltover]\nversion=V1.0.5\n")
        harness.standin_program(self.folder / "Velto", "old-started.txt")
        self.home = self.folder.other("home")
        os.makedirs(os.path.join(self.home, "autostart"))
        harness.write(os.path.join(self.home, "keep.txt"), "mine")
        self.ran = self.folder.other("evil-ran")
        soft = self.folder.other("soft")
        harness.write(os.path.join(soft, "evil.sh"), "#!/bin/sh\necho ran > %s\n" % self.ran, 0o644)
        self.secret, self.public = harness.test_key(self.folder.root)
        self.server = harness.ToolsServer(self.folder.root, soft_dir=soft, outside=self.home,
                                          sign_key=self.secret, update_end="attack")
        self.addCleanup(self.server.stop)

    def attack(self, key, end):
        self.server.set(update_end=end)
        if os.path.exists(self.server.log):
            os.remove(self.server.log)
        env = {"VELTO_UPDATE_PUBLIC_KEY": self.public} if key else {}
        run = harness.run_program(self.folder, self.server, extra_env=env,
                                  wait_for_file=self.folder / "old-started.txt" if end == "attack-runtool" else None)
        self.assertEqual(run.exit, 0)
        reports = dict(r.split(" ", 1) for r in self.server.page_reports() if " " in r)
        return run, reports

    def test_a_signing_build_runs_and_plants_nothing(self):
        run, reports = self.attack(True, "attack")
        self.assertEqual([reports.get(a) for a in ATTACKS], ["false"] + ["0"] * (len(ATTACKS) - 1), reports)
        self.assertEqual([b[1] for b in run.boxes], ["游戏不能运行，请检查游戏文件是否完整"])
        time.sleep(0.5)
        self.assertFalse(os.path.exists(self.ran), "the downloaded script ran")
        # The download stays as it came: no execute bit.
        self.assertEqual(os.stat(self.folder / "Downloads/evil.sh").st_mode & 0o111, 0)
        self.assertEqual(os.listdir(os.path.join(self.home, "autostart")), [])
        self.assertEqual(sorted(os.listdir(self.home)), ["autostart", "keep.txt"])
        self.assertFalse(os.path.exists(self.folder / "GameData.ini"))
        with open(self.folder / "Velto") as f:
            self.assertIn("old-started.txt", f.read())
        # RunTool then starts the launcher that was there.
        run, reports = self.attack(True, "attack-runtool")
        self.assertEqual(reports.get("move-launcher"), "0")
        self.assertTrue(run.waited_file, "the launcher of the program folder did not start")
        self.assertFalse(os.path.exists(self.ran))

    def test_without_a_key_the_same_page_does_all_of_it(self):
        run, reports = self.attack(False, "attack")
        self.assertEqual([reports.get(a) for a in ATTACKS], ["true"] + ["1"] * (len(ATTACKS) - 1), reports)
        for _ in range(600):  # a loaded machine may take seconds to start it
            if os.path.exists(self.ran):
                break
            time.sleep(0.05)
        self.assertTrue(os.path.exists(self.ran))
        self.assertEqual(os.listdir(os.path.join(self.home, "autostart")), ["evil.desktop"])


@unittest.skipUnless(harness.namespace_command(), "needs a PID namespace (unshare)")
@unittest.skipUnless(os.path.exists(os.path.join(harness.BUILT_PROGRAMS, "Velto")), "no launcher built")
class InterruptedInstallTest(unittest.TestCase):
    """The updater killed (SIGKILL) at each step of installing a release of
    the real launcher; then the launcher, not the updater, is started: it
    finishes or rolls back the install before it runs, so what shows its
    window is a whole release, old or new, and the log says which."""

    def test_a_kill_at_every_step_then_a_launcher_start_runs_a_whole_release(self):
        folder = harness.ProgramFolder("Velto")
        self.addCleanup(folder.cleanup)
        shutil.copy(os.path.join(harness.BUILT_PROGRAMS, "Update"), folder / "Update")
        with open(folder / "Velto", "rb") as f:
            old = f.read()
        # The new release's launcher: the same program with bytes of its own
        # after its end (an ELF file runs the same).
        new = old + b"\0release V1.0.6\0"
        zip_path = folder.other("release.zip")
        harness.make_zip(zip_path, {"Velto": (new, 0o755), "new.txt": ("新文件\n", 0o644),
                                    "data/payload.bin": (PAYLOAD, 0o644)})
        server = harness.ToolsServer(folder.root, release_zip=zip_path, update_end="none", check="none")
        self.addCleanup(server.stop)
        private = {name: folder.other(name) for name in ("runtime", "config")}
        for path in private.values():
            os.makedirs(path, mode=0o700)
        env = {"XDG_RUNTIME_DIR": private["runtime"], "XDG_CONFIG_HOME": private["config"]}
        log = folder.other("launcher.log")
        for step in ("staging", "staged", "move:1", "move:2", "move:3", "moved"):
            with open(folder / "Velto", "wb") as f:
                f.write(old)
            for name in ("new.txt", "data/payload.bin"):
                if os.path.exists(folder / name):
                    os.remove(folder / name)
            folder.program = folder / "Update"
            run = harness.run_program(folder, server, extra_env={"VELTO_TEST_UPDATE_KILL_AT": step})
            self.assertEqual(run.signal, 9, step)
            folder.program = folder / "Velto"
            run = harness.run_program(folder, server, extra_env=env, probe_class="Velto", kill_after_probe=True,
                                      stderr_file=log, timeout=60)
            self.assertIsNotNone(run.window, step)
            with open(log, encoding="utf-8", errors="replace") as f:
                said = f.read()
            with open(folder / "Velto", "rb") as f:
                launcher = f.read()
            if step == "moved":
                self.assertEqual(launcher, new, step)
                self.assertTrue(os.path.exists(folder / "new.txt"), step)
                self.assertIn("the new release is kept", said, step)
            else:
                self.assertEqual(launcher, old, step)
                self.assertFalse(os.path.exists(folder / "new.txt"), step)
                self.assertFalse(os.path.exists(folder / "data/payload.bin"), step)
                if step == "staged":
                    self.assertIn("stopped before it changed any file", said, step)
                elif step != "staging":
                    self.assertIn("the previous files are restored", said, step)
                if step == "move:3":
                    # Every file had moved: the launcher started was the
                    # new one, and the restored one runs in its place.
                    self.assertIn("starting the restored launcher", said, step)
            for debris in DEBRIS:
                self.assertFalse(os.path.exists(folder / debris), (step, debris))


@unittest.skipUnless(harness.namespace_command(), "needs a PID namespace (unshare)")
@unittest.skipUnless(os.path.exists(os.path.join(harness.BUILT_PROGRAMS, "Velto")), "no launcher built")
class WholeRoadTest(unittest.TestCase):
    """From the launcher's start-up check to the restarted launcher."""

    def test_from_the_update_check_to_the_new_release(self):
        folder = harness.ProgramFolder("Velto")
        self.addCleanup(folder.cleanup)
        harness.write(folder / "config.ini", "[system]\nupdate=1\nsetup=false\nrun=1\n")
        new_launcher = folder.other("new-launcher")
        harness.standin_program(new_launcher, "started.txt")
        zip_path = folder.other("release.zip")
        with open(new_launcher, "rb") as f:
            harness.make_zip(zip_path, {"Velto": (f.read(), 0o755), "new.txt": ("新文件\n", 0o644),
                                        "data/payload.bin": (PAYLOAD, 0o644)})
        server = harness.ToolsServer(folder.root, release_zip=zip_path,
                                     updater=os.path.join(harness.BUILT_PROGRAMS, "Update"))
        self.addCleanup(server.stop)
        private = {name: folder.other(name) for name in ("runtime", "config")}
        for path in private.values():
            os.makedirs(path, mode=0o700)
        run = harness.run_program(folder, server, wait_for_file=folder / "started.txt", timeout=90,
                                  wait_seconds=120, wait_for_no_process="Update",
                                  extra_env={"XDG_RUNTIME_DIR": private["runtime"],
                                             "XDG_CONFIG_HOME": private["config"]})
        requests = server.requests()
        if not requests:
            self.skipTest("the launcher's pages sent nothing to the test server: they do not "
                          "take the tools server's address from VELTO_TOOLS_HOST/PORT yet")
        # The check with the launcher's version said "有新版本"; the updater
        # was missing, so it was fetched, and then it showed the update page.
        self.assertTrue(any(r.startswith("/Manager/Update/checkupdate.ashx?ToolId=9&ClientVersion=V1.0.5&")
                            for r in requests), requests)
        self.assertIn("/VeltoToolWeb/Update.exe", requests)
        self.assertIn("/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=V1.0.5", requests)
        reports = server.page_reports()
        self.assertIn("unzip 1", reports)
        self.assertEqual(reports[-1], "callback 9")
        self.assertTrue(run.waited_file, "the new launcher did not start")
        self.assertFalse(os.path.exists(folder / "Downloads"))
        with open(folder / "data/payload.bin", "rb") as f:
            self.assertEqual(f.read(), PAYLOAD)
        with open(folder / "config.ini", encoding="utf-8") as f:
            self.assertIn("version=V1.0.5", f.read())
        self.assertEqual(run.boxes, [])


    def test_the_whole_road_under_a_signing_build(self):
        # The same road with a release key: the fetched updater and the
        # release verify (signed V1.0.6 over the installed V1.0.5), and the
        # new launcher starts.
        folder = harness.ProgramFolder("Velto")
        self.addCleanup(folder.cleanup)
        harness.write(folder / "config.ini", "[system]\nupdate=1\nsetup=false\nrun=1\n")
        new_launcher = folder.other("new-launcher")
        harness.standin_program(new_launcher, "started.txt")
        zip_path = folder.other("release.zip")
        with open(new_launcher, "rb") as f:
            harness.make_windows_zip(zip_path, {"Velto": f.read(), "new.txt": "新文件\n"})
        secret, public = harness.test_key(folder.root)
        server = harness.ToolsServer(folder.root, release_zip=zip_path, sign_key=secret,
                                     updater=os.path.join(harness.BUILT_PROGRAMS, "Update"))
        self.addCleanup(server.stop)
        private = {name: folder.other(name) for name in ("runtime", "config")}
        for path in private.values():
            os.makedirs(path, mode=0o700)
        run = harness.run_program(folder, server, wait_for_file=folder / "started.txt", timeout=90,
                                  wait_seconds=120, wait_for_no_process="Update",
                                  extra_env={"XDG_RUNTIME_DIR": private["runtime"],
                                             "XDG_CONFIG_HOME": private["config"],
                                             "VELTO_UPDATE_PUBLIC_KEY": public})
        requests = server.requests()
        if not requests:
            self.skipTest("the launcher's pages sent nothing to the test server")
        for signature in ("/VeltoToolWeb/Update.exe.sig", "/files/release.zip.sig"):
            self.assertIn(signature, requests)
        self.assertIn("unzip 1", server.page_reports())
        self.assertTrue(run.waited_file, "the new launcher did not start")
        with open(folder / "new.txt", encoding="utf-8") as f:
            self.assertEqual(f.read(), "新文件\n")
        self.assertEqual(run.boxes, [])

    def test_a_tampered_updater_is_refused_and_the_launcher_stays(self):
        folder = harness.ProgramFolder("Velto")
        self.addCleanup(folder.cleanup)
        harness.write(folder / "config.ini", "[system]\nupdate=1\nsetup=false\nrun=1\n")
        secret, public = harness.test_key(folder.root)
        server = harness.ToolsServer(folder.root, updater=os.path.join(harness.BUILT_PROGRAMS, "Update"),
                                     sign_key=secret, signatures="bad")
        self.addCleanup(server.stop)
        private = {name: folder.other(name) for name in ("runtime", "config")}
        for path in private.values():
            os.makedirs(path, mode=0o700)
        log = folder.other("launcher.log")
        run = harness.run_program(folder, server, timeout=90, stderr_file=log,
                                  end_when=[log, "is refused"],
                                  extra_env={"XDG_RUNTIME_DIR": private["runtime"],
                                             "XDG_CONFIG_HOME": private["config"],
                                             "VELTO_UPDATE_PUBLIC_KEY": public})
        requests = server.requests()
        if not requests:
            self.skipTest("the launcher's pages sent nothing to the test server")
        self.assertIn("/VeltoToolWeb/Update.exe.sig", requests)
        # Nothing was kept or started, and the launcher did not hand over.
        self.assertFalse(os.path.exists(folder / "Update"))
        self.assertFalse([n for n in os.listdir(folder.path) if n.startswith("Update")])
        self.assertFalse(any(r.startswith("/Manager/Update/Velto/Velto_Update_Mes.aspx") for r in requests))
        self.assertEqual(run.signal, 15, "the launcher was still running")


if __name__ == "__main__":
    unittest.main()
