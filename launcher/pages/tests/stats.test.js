"use strict";
// The statistics' figures: the play log as read, totals from the records,
// the most played games, and the weeks the logged sessions fall in.
process.env.TZ = "Asia/Shanghai";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const page = loadScripts(["playtime.js", "library.js", "categories.js", "list_view.js", "stats.js"]);

test("the play log's lines that are not sessions are skipped", () => {
  const lines = [
    '{"game":"1","start":1797226400,"seconds":3600}',
    '{"game":"2","start":1797226400,"seconds":60}',
    '{"game":"3","sta', // cut off by a crash
    '{"game":4,"start":1,"seconds":1}',
    '{"game":"5","start":-1,"seconds":1}',
    '{"game":"6","start":1,"seconds":1.5}',
    '{"game":"7","start":"1","seconds":1}',
    '{"game":"8","start":1e99,"seconds":1}',
    "null",
    "[]",
    "",
  ];
  const read = page.parsePlayLog(lines.join("\n")).map((s) => s.game).join(",");
  assert.equal(read, "1,2");
});

test("totals come from the records, the weeks from the log", () => {
  const data = {
    Game1: { Name: "星际远征", PlayTime: "36000" },
    Game2: { Name: "Apex", PlayTime: "7200" },
    Game3: { Name: "阿凡达", PlayTime: "7200" }, // played before the log: in the totals only
    Game4: { Name: "Never" },
    Game5: { Name: "Odd", PlayTime: "lots" },
    GameId: "not a record",
  };
  // Thursday 2026-12-17 12:00 in Shanghai; its week began on Monday the 14th.
  const now = new Date(2026, 11, 17, 12, 0, 0);
  const at = (y, m, d, h) => Math.floor(new Date(y, m - 1, d, h).getTime() / 1000);
  const sessions = [
    { game: "1", start: at(2026, 12, 14, 0), seconds: 3600 }, // this week's first second
    { game: "1", start: at(2026, 12, 13, 23), seconds: 1800 }, // last week's last hour
    { game: "2", start: at(2026, 12, 16, 20), seconds: 600 },
    { game: "9", start: at(2026, 9, 28, 10), seconds: 60 }, // a removed game, the 12th week back
    { game: "1", start: at(2026, 9, 27, 10), seconds: 999 }, // before the twelve weeks
    { game: "1", start: at(2026, 12, 18, 10), seconds: 999 }, // after now
  ];
  const stats = page.playStats(data, sessions, now);
  assert.equal(stats.total, 50400);
  assert.equal(stats.top.map((g) => g.name + "=" + g.seconds).join(","), "星际远征=36000,阿凡达=7200,Apex=7200");
  const weeks = stats.weeks.map((w) => `${w.start.getMonth() + 1}/${w.start.getDate()}=${w.seconds}`);
  assert.equal(weeks.length, 12);
  assert.equal(weeks[0], "9/28=60");
  assert.equal(weeks[10], "12/7=1800");
  assert.equal(weeks[11], "12/14=4200");
  assert.equal(stats.weeks.reduce((sum, w) => sum + w.seconds, 0), 6060);
});

test("the week scale's top is 1, 2 or 5 times a power of ten hours", () => {
  const cases = [[0, 1], [0.3, 0.5], [1, 1], [1.2, 2], [3, 5], [7, 10], [12, 20], [55, 100]];
  for (const [hours, top] of cases) assert.equal(page.niceHours(hours), top, String(hours));
});

test("only the ten most played games are drawn", () => {
  const data = {};
  for (let i = 1; i <= 14; i++) data["Game" + i] = { Name: "G" + i, PlayTime: String(i * 60) };
  const top = page.playStats(data, [], new Date(2026, 11, 17)).top;
  assert.equal(top.map((g) => g.id).join(","), "14,13,12,11,10,9,8,7,6,5");
});
