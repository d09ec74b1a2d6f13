#!/usr/bin/env python3
"""The source tree's floors, read from the sources themselves.

Each folder includes only from its own floor and the floors below it, so
nothing imports up and no two programs' folders include each other. The kit
(webhost/) and platform/ know no product: none of their sources includes a
product header or names the product, its programs, its state folder, its
tools server or its texts; the program gives them those as configuration.

    python3 tests/layout/floors_test.py SOURCE_DIR
"""
import pathlib
import re
import sys
import unittest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]

BASE = {"platform"}
KIT = BASE | {"common", "webhost"}
PRODUCT = KIT | {"product"}
PROGRAMS = PRODUCT | {"pageprogram"}
# The folders whose sources are checked, and the top folders each may
# include from. The launcher finishes an update that the updater's staged
# install left behind, so it may include the updater; never the other way.
MAY_INCLUDE = {
    "platform": BASE,
    "common": BASE | {"common"},
    "webhost": KIT,
    "product": PRODUCT,
    "pageprogram": PROGRAMS,
    "updater": PROGRAMS | {"updater"},
    "companion": PROGRAMS | {"companion"},
    "launcher": PROGRAMS | {"launcher", "updater"},
}
SOURCE_SUFFIXES = {".cpp", ".h", ".c", ".js", ".css", ".html", ".xml"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.MULTILINE)

# What only the product knows. The log areas' shared prefix ("Velto-Web")
# is how every program's lines are found in the journal, not knowledge of
# one program, so the name counts only where no "-" or "_" follows it.
PRODUCT_WORDS = [
    ("the product's name", re.compile(r"\bVelto\b(?![-_])")),
    ("the maker's name", re.compile(r"Tavoro")),
    ("the product's title", re.compile(r"星岚")),
    ("the companion's name", re.compile(r"\bSoftpick\b")),
    ("the launcher's files", re.compile(r"GameData|config\.ini")),
    ("the state folder", re.compile(r"state[ _]?folder|StateFolder|GetStatePath", re.IGNORECASE)),
    ("the tools server", re.compile(r"tools[ _]?server", re.IGNORECASE)),
    ("the programs' texts", re.compile(r"\bUiText\b|\bTextId\b")),
]
KIT_FOLDERS = ("platform", "webhost")


def sources(folder):
    root = SOURCE_DIR / folder
    return sorted(p for p in root.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def includes_up(path, allowed):
    text = path.read_text(encoding="utf-8", errors="replace")
    return sorted({top for top in INCLUDE.findall(text) if top not in allowed and top in MAY_INCLUDE})


def product_words(path):
    found = []
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        for what, pattern in PRODUCT_WORDS:
            if pattern.search(line):
                found.append(f"{path.relative_to(SOURCE_DIR)}:{number}: {what}: {line.strip()}")
    return found


class Floors(unittest.TestCase):
    def test_no_folder_includes_from_above_its_floor(self):
        wrong = []
        for folder, allowed in MAY_INCLUDE.items():
            for path in sources(folder):
                for top in includes_up(path, allowed):
                    wrong.append(f"{path.relative_to(SOURCE_DIR)} includes {top}/")
        self.assertEqual(wrong, [])

    def test_kit_and_platform_name_nothing_of_the_product(self):
        found = []
        for folder in KIT_FOLDERS:
            for path in sources(folder):
                found += product_words(path)
        self.assertEqual(found, [], "\n" + "\n".join(found))

    def test_the_checks_see_what_they_refuse(self):
        # Each row differs from an accepted one in the one thing it names.
        cases = [
            ('#include "product/ui_text.h"', "webhost", True),
            ('#include "platform/paths.h"', "webhost", False),
            ('#include "launcher/game_sessions.h"', "updater", True),
            ('#include "updater/staged_install.h"', "launcher", False),
            ('#include "webhost/window/message_box.h"', "platform", True),
        ]
        for line, folder, refused in cases:
            with self.subTest(line=line, folder=folder):
                tops = {top for top in INCLUDE.findall(line) if top not in MAY_INCLUDE[folder]}
                self.assertEqual(bool(tops), refused)
        words = [
            ('#define G_LOG_DOMAIN "Velto-Web"', False),
            ('std::string g_appName = "Velto";', True),
            ("// the launcher's state folder", True),
            ("// the program's own folder", False),
            ("ToolsServerUrl(path)", True),
            ('ShowWarning(common::UiText(common::TextId::RunFailed));', True),
            ('ShowWarning(texts.openFailed);', False),
            ('UserConfigFolder() + "/Tavoro/registry"', True),
        ]
        for line, refused in words:
            with self.subTest(line=line):
                self.assertEqual(any(p.search(line) for _, p in PRODUCT_WORDS), refused)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SOURCE_DIR = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
