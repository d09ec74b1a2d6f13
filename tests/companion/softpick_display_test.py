"""The companion under Xvfb with the test tools server's choose-software
page: its title and address from vt.cfg, the close confirmation, the
clean-up of "Downloads/Soft", and the captions of its message boxes."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools_server"))
import harness  # noqa: E402

PAGE = "/Softpick/VeltoSoftpick/ChooseSoft.aspx?GameId="
# The native stand-in for downloaded software (tests/CMakeLists.txt builds it).
BUILT_MARKER = os.path.join(harness.BUILT_PROGRAMS, "..", "tests", "marker_program")
QUESTION = ("关闭", "是否关闭窗口？", "1")  # caption, text, MB_OKCANCEL


class SoftpickTest(unittest.TestCase):
    def setUp(self):
        self.folder = harness.ProgramFolder("Softpick")
        self.addCleanup(self.folder.cleanup)
        # Left from earlier: a nested folder in Soft, and a file beside it.
        harness.write(self.folder / "Downloads/Soft/old/setup.bin", b"old")
        harness.write(self.folder / "Downloads/keep.txt", "keep")

    def config(self, text):
        harness.write(self.folder / "vt.cfg", text)

    def run_page(self, mode, answer="ok", **kw):
        server = harness.ToolsServer(self.folder.root, softpick=mode)
        self.addCleanup(server.stop)
        run = harness.run_program(self.folder, server, answer=answer, **kw)
        return server, run

    def assert_cleaned(self, server):
        self.assertFalse(os.path.exists(self.folder / "Downloads/Soft"))
        self.assertTrue(os.path.exists(self.folder / "Downloads/keep.txt"))
        self.assertEqual(server.page_reports().count("callback 5"), 1)

    def assert_untouched(self, server):
        self.assertTrue(os.path.exists(self.folder / "Downloads/Soft/old/setup.bin"))
        self.assertTrue(os.path.exists(self.folder / "Downloads/Soft/voice-setup.sh"))
        self.assertNotIn("callback 5", server.page_reports())

    def test_title_and_address_from_vt_cfg(self):
        cases = [
            ("[GameInfo]\nBtnText=星际远征\nGameId=123\n", "安装-星际远征", PAGE + "123"),
            ("[GameInfo]\nBtnText=\n", "安装", PAGE),
            (None, "安装", PAGE),
        ]
        for cfg, title, address in cases:
            with self.subTest(cfg=cfg):
                if cfg is None:
                    os.remove(self.folder / "vt.cfg")
                else:
                    self.config(cfg)
                # StopRun("") ends it at once, without asking and cleaning.
                server, run = self.run_page("stoprun-empty", probe_class="Softpick")
                self.assertEqual(run.exit, 0)
                self.assertEqual(run.window["name"], title)
                self.assertEqual((run.window["width"], run.window["height"]), (586, 502))
                self.assertIn(address, server.requests())
                self.assert_untouched(server)
                self.assertEqual(run.boxes, [])

    def test_a_dropped_page_changes_nothing(self):
        # The companion takes no drops: a page file dropped on it neither
        # replaces its page nor runs.
        self.config("[GameInfo]\nGameId=7\n")
        server = harness.ToolsServer(self.folder.root)
        self.addCleanup(server.stop)
        evil = self.folder.other("evil.html")
        harness.write_hostile_page(evil, server.port)
        shot = self.folder.other("after-drops.png")
        run = harness.run_program(self.folder, server, probe_class="Softpick",
                                  pointer=harness.hostile_drops(evil, 293, 300),
                                  pointer_after=[server.log, "GET " + PAGE + "7"],
                                  screenshots=[[16, shot, "window"]])
        self.assertIsNotNone(run.window)
        self.assertTrue(os.path.exists(shot))
        self.assertNotIn("/dropped-page-ran", server.requests())
        self.assertEqual(server.requests().count(PAGE + "7"), 1, "the page was never replaced nor reloaded")
        self.assertEqual(run.boxes, [])

    def test_ok_in_the_confirmation_cleans_and_calls_back(self):
        self.config("[GameInfo]\nGameId=7\n")
        server, run = self.run_page("stoprun", answer="ok")
        self.assertEqual(run.exit, 0)
        self.assertIn("stoprun true", server.page_reports())
        self.assertEqual([b[:3] for b in run.boxes], [QUESTION])
        self.assert_cleaned(server)

    def test_cancel_in_the_confirmation_leaves_everything(self):
        server, run = self.run_page("ask-cancel", answer="cancel")
        self.assertEqual([b[:3] for b in run.boxes], [QUESTION])
        # After the answer the page still ran, and Soft was still full.
        after = [r for r in server.page_reports() if r.startswith("after-ask ")]
        self.assertEqual(after, ["after-ask " + self.folder.path + "/Downloads/Soft/"])
        self.assertEqual(run.exit, 0)
        self.assert_untouched(server)

    def test_command_1001_cleans_without_asking(self):
        server, run = self.run_page("command1001")
        self.assertEqual(run.exit, 0)
        self.assertEqual(run.boxes, [])
        self.assert_cleaned(server)
        # Handled during the page's SendMessage call, which returns 0.
        reports = server.page_reports()
        self.assertLess(reports.index("callback 5"), reports.index("command1001 0"))

    def test_install_runs_downloaded_linux_software(self):
        # A shell installer and an AppImage (a native program whose ELF
        # header carries the AppImage stamp), each leaving "<file>.ran" with
        # its working folder. Downloads arrive without an execute bit.
        soft = self.folder.other("soft")
        harness.write(os.path.join(soft, "voice-setup.sh"),
                      '#!/bin/sh\npwd > "$0.tmp" && mv "$0.tmp" "$0.ran"\n', 0o644)
        with open(os.environ.get("VELTO_MARKER_PROGRAM", BUILT_MARKER), "rb") as f:
            program = f.read()
        harness.write(os.path.join(soft, "Recorder-x86_64.AppImage"), program[:8] + b"AI\x02" + program[11:])
        server = harness.ToolsServer(self.folder.root, softpick="install", soft_dir=soft)
        self.addCleanup(server.stop)
        run = harness.run_program(self.folder, server)
        self.assertEqual(run.exit, 0)
        self.assertEqual(run.boxes, [])
        reports = server.page_reports()
        for name in ("voice-setup.sh", "Recorder-x86_64.AppImage"):
            with self.subTest(name=name):
                self.assertIn("runexe %s true" % name, reports)
                path = self.folder / ("Downloads/Soft/" + name)
                self.assertEqual(os.stat(path).st_mode & 0o777, 0o744, "the owner's execute bit only")
                with open(path + ".ran", encoding="utf-8") as f:
                    self.assertEqual(f.read(), self.folder.path + "\n")
        self.assertIn("installed", reports)

    def test_box_captions_before_and_after_the_rename(self):
        # A box raised through the bridge after the window is up: "Tavoro";
        # the bridge's GetAppName keeps the program's name.
        server, run = self.run_page("runexe-fail")
        self.assertEqual(run.exit, 0)
        self.assertEqual([b[:2] for b in run.boxes], [("Tavoro", "运行失败")])
        self.assertIn("appname Softpick", server.page_reports())
        self.assertIn("runexe false", server.page_reports())
        # The start-up failure box comes before: the program's file name.
        run = harness.run_program(self.folder, server, extra_env={"VELTO_TEST_HTTP_INIT_FAILS": "1"})
        self.assertEqual(run.exit, 1)
        self.assertEqual([b[:2] for b in run.boxes], [("Softpick", "更新失败")])


if __name__ == "__main__":
    unittest.main()
