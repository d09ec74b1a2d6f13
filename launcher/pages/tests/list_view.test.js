"use strict";
// The list view's cells and its column heads' sorts.
process.env.TZ = "Asia/Shanghai";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const zh = loadScripts(["playtime.js", "library.js", "categories.js", "list_view.js"]);
const en = loadScripts(["playtime.js", "library.js", "categories.js", "list_view.js"], { language: "en" });

test("a row shows play time, the last day played, the categories and the kind", () => {
  const cases = [
    // record, Chinese cells, English cells
    [{ Path: "/g/星际/game.exe", PlayTime: "11520", LastPlayed: "1797230000", Tags: ["射击", "RPG"] },
     ["3 小时 12 分", "2026-12-14", "射击、RPG", "Windows"], ["3 h 12 min", "2026-12-14", "射击, RPG", "Windows"]],
    [{ Path: "/g/SETUP.MSI", PlayTime: "59" }, ["不到 1 分钟", "", "", "Windows"], ["under 1 min", "", "", "Windows"]],
    [{ Path: "/usr/share/applications/x.desktop", PlayTime: "7200" }, ["2 小时", "", "", "桌面项"],
     ["2 h", "", "", "Desktop entry"]],
    [{ Path: "/g/run.sh", PlayTime: "lots", LastPlayed: "-1", Tags: "射击" }, ["", "", "", "Linux"],
     ["", "", "", "Linux"]],
    [{}, ["", "", "", "Linux"], ["", "", "", "Linux"]],
    [{ Path: "/opt/velto/Imported/steam-440.desktop" }, ["", "", "", "Steam"], ["", "", "", "Steam"]],
    [{ Path: "/opt/velto/Imported/heroic-gog-12.desktop" }, ["", "", "", "Heroic"], ["", "", "", "Heroic"]],
    [{ Path: "/home/u/steam-440.desktop" }, ["", "", "", "桌面项"], ["", "", "", "Desktop entry"]],
  ];
  for (const [rec, zhCells, enCells] of cases) {
    assert.deepEqual([...zh.listCellTexts(rec)], zhCells, JSON.stringify(rec));
    assert.deepEqual([...en.listCellTexts(rec)], enCells, JSON.stringify(rec));
  }
});

test("the category and kind columns sort by their text, ties in the stored order", () => {
  const records = {
    1: { Path: "/g/a.exe", Tags: ["射击"] },
    2: { Path: "/g/b", Tags: ["冒险"] },
    3: { Path: "/g/c.desktop" },
    4: { Path: "/g/d.exe", Tags: ["冒险", "射击"] },
  };
  const order = (mode) => zh.orderLibraryEntries(Object.entries(records).map(([id, rec]) => ({ id, rec })), mode)
                            .map((e) => e.id).join(",");
  assert.equal(order("category"), "3,2,4,1");
  assert.equal(order("kind"), "3,2,1,4");
});
