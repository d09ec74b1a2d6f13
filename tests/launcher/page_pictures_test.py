#!/usr/bin/env python3
"""The pages' pictures: the committed drawings are what make_art.py writes,
and the Chinese pictures the build renders are byte for byte the ones the
launcher has always shown (tests/data/page_pictures_zh.sha256, recorded with
the rsvg-convert version named on its first line).

    page_pictures_test.py SOURCE_DIR PAGES_RES_DIR [-v]
"""
import filecmp
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE, RES = sys.argv[1], sys.argv[2]
ART = os.path.join(SOURCE, "launcher", "pages", "art")
RECORD = os.path.join(SOURCE, "tests", "data", "page_pictures_zh.sha256")


def drawings(folder):
    """The SVG files under folder, as paths relative to it."""
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, f), folder) for f in files if f.endswith(".svg")]
    return sorted(found)


class PagePicturesTest(unittest.TestCase):
    def test_committed_drawings_are_what_the_generator_writes(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(ART, "make_art.py"), out], check=True)
            written = drawings(out)
            self.assertIn("logo-en.svg", written, "the English set is written")
            self.assertEqual(written, drawings(ART))
            for name in written:
                self.assertTrue(filecmp.cmp(os.path.join(out, name), os.path.join(ART, name), shallow=False),
                                f"{name} differs from what make_art.py writes: run it and commit")

    def test_chinese_pictures_are_unchanged(self):
        with open(RECORD, encoding="utf-8") as f:
            lines = f.read().splitlines()
        recorded_with = lines[0].lstrip("# ")
        version = subprocess.run(["rsvg-convert", "--version"], capture_output=True, text=True).stdout.strip()
        if version != recorded_with:
            self.skipTest(f"recorded with {recorded_with}, this is {version}: renderings may differ")
        for line in lines[1:]:
            digest, alias = line.split()
            with self.subTest(alias):
                with open(os.path.join(RES, alias), "rb") as picture:
                    self.assertEqual(hashlib.sha256(picture.read()).hexdigest(), digest)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
