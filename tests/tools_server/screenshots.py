#!/usr/bin/env python3
"""Pictures of the updater and the companion with the test tools server's
pages, for docs/screenshots. Run under a display, for instance:

    xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/tools_server/screenshots.py docs/screenshots

VELTO_PROGRAM_DIR names the built program folder (default build/Velto).
"""
import os
import sys

import harness


def shoot_update(out, picture, end, rate, what):
    folder = harness.ProgramFolder("Update")
    try:
        harness.write(folder / "config.ini", "[veltover]\nversion=V1.0.5\n")
        zip_path = folder.other("release.zip")
        harness.make_zip(zip_path, {"payload.bin": (os.urandom(3000000), 0o644)})
        server = harness.ToolsServer(folder.root, release_zip=zip_path, update_end=end, rate=rate)
        try:
            harness.run_program(folder, server, answer=None, probe_class="Update",
                                namespace=harness.namespace_command() is not None,
                                screenshots=[[12, os.path.join(out, picture), what]])
        finally:
            server.stop()
    finally:
        folder.cleanup()


def shoot_softpick(out, picture, mode, rate, what):
    folder = harness.ProgramFolder("Softpick")
    try:
        harness.write(folder / "vt.cfg", "[GameInfo]\nBtnText=星际远征\nGameId=123\n")
        server = harness.ToolsServer(folder.root, softpick=mode, rate=rate, soft_size=2000000)
        try:
            harness.run_program(folder, server, answer=None, probe_class="Softpick", namespace=False,
                                screenshots=[[12, os.path.join(out, picture), what]])
        finally:
            server.stop()
    finally:
        folder.cleanup()


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    os.makedirs(out, exist_ok=True)
    shoot_update(out, "update-progress.png", "none", 150000, "window")
    # The release holds no launcher: the updater says it cannot start it.
    shoot_update(out, "update-cannot-run.png", "runtool", 0, "area")
    shoot_softpick(out, "softpick-downloads.png", "showcase", 120000, "window")
    shoot_softpick(out, "softpick-confirm.png", "stoprun", 0, "area")


if __name__ == "__main__":
    main()
