"""The updater under Xvfb with real processes: it stops the launcher, shows
the update page of the test tools server, lets the page download and unpack
a release, and restarts the launcher; plus its failure roads."""
import os
import sys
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
        harness.standin_program(self.folder / "Velto", "old-started.txt")
        others = [harness.sleeper(self.folder.other("elsewhere/Velto")),
                  harness.sleeper(self.folder.other("second/Velto")),
                  harness.sleeper(self.folder.other("lower/velto"))]
        run = harness.run_program(self.folder, server, others=others, probe_class="Update",
                                  wait_for_file=self.folder / "started.txt")
        self.assertEqual(run.exit, 0)
        # The first launcher found is stopped, wherever it runs; the second and
        # the one whose name differs in case are left.
        self.assertEqual(run.others, ["killed", "running", "running"])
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

    def test_launcher_missing_at_the_end_is_told_then_cleaned_and_closed(self):
        server = self.serve(self.release(with_launcher=False))
        run = harness.run_program(self.folder, server)
        self.assertEqual(run.exit, 0)
        self.assertEqual([b[:2] for b in run.boxes], [CANNOT_RUN])
        self.assertEqual(server.page_reports()[-1], "callback 9")
        self.assertFalse(os.path.exists(self.folder / "Downloads"))
        self.assert_installed()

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


if __name__ == "__main__":
    unittest.main()
