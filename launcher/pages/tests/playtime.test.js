"use strict";
// Play time as the game's tooltip shows it, and the record kept when the
// launcher reports an ended session.
process.env.TZ = "Asia/Shanghai";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

function pageWith(gameData, saved = true) {
  const page = loadScripts(["playtime.js"]);
  page.saves = [];
  page.gameRecord = (id) => gameData["Game" + id] || null;
  page.SaveGameData = () => {
    page.saves.push(JSON.stringify(gameData));
    return saved;
  };
  page.titles = [{ id: "3", title: "" }, { id: "4", title: "old" }];
  page.document.querySelectorAll = () => page.titles;
  return page;
}

test("the tooltip tells how long and when a game was played", () => {
  const page = pageWith({});
  const cases = [
    // record, tooltip
    [{ Name: "星际" }, "星际\n还没有玩过"],
    [{ Name: "星际", PlayTime: "0" }, "星际\n还没有玩过"],
    [{ Name: "星际", PlayTime: "59", LastPlayed: "1797230000" }, "星际\n已玩不到 1 分钟，上次 2026-12-14"],
    [{ Name: "星际", PlayTime: "720" }, "星际\n已玩 12 分钟"],
    [{ Name: "星际", PlayTime: "11520", LastPlayed: "1797230000" }, "星际\n已玩 3 小时 12 分，上次 2026-12-14"],
    [{ Name: "星际", PlayTime: "7200" }, "星际\n已玩 2 小时"],
    [{ Name: "星际", LastPlayed: "1797230000" }, "星际\n上次 2026-12-14"],
    // Values that are not decimal strings read as never.
    [{ Name: "<b>x</b>", PlayTime: "lots", LastPlayed: "-1" }, "<b>x</b>\n还没有玩过"],
    [{ Name: 7, PlayTime: 90 }, "7\n已玩 1 分钟"],
  ];
  for (const [rec, tooltip] of cases) assert.equal(page.gameTooltip(rec), tooltip, JSON.stringify(rec));
});

test("an ended session adds to the record and saves the library", () => {
  const gameData = { Game3: { Name: "A", Path: "/g/a", PlayTime: "100", Launch: { Args: "-x" } }, Game4: { Name: "B" } };
  const page = pageWith(gameData);
  page.OnGamePlayed("3", "185", "1797230000", "/g/a");
  assert.deepEqual(gameData.Game3, {
    Name: "A", Path: "/g/a", PlayTime: "285", Launch: { Args: "-x" }, LastPlayed: "1797230000",
  });
  assert.deepEqual(gameData.Game4, { Name: "B" });
  assert.equal(page.saves.length, 1);
  assert.equal(page.titles[0].title, "A\n已玩 4 分钟，上次 2026-12-14");
  assert.equal(page.titles[1].title, "old");

  // A game removed while it ran stays removed, another game that took its
  // id gets nothing; nothing is saved.
  page.OnGamePlayed("9", "5", "1797230000", "/g/a");
  page.OnGamePlayed("4", "5", "1797230000", "/g/removed");
  assert.equal(page.saves.length, 1);
  assert.equal(gameData.Game9, undefined);
  assert.deepEqual(gameData.Game4, { Name: "B" });
});
