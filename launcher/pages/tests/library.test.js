"use strict";
// The grid's order and filters: favourites first, hidden games left out, and
// the sorts of the header menu, with the values a hand-edited library holds.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const page = loadScripts(["playtime.js", "library.js"]);

// Ids of `records` (id -> record, in the stored order) as `mode` shows them.
function order(records, mode) {
  const entries = Object.entries(records).map(([id, rec]) => ({ id, rec }));
  return page.orderLibraryEntries(entries, mode).map((e) => e.id).join(",");
}

test("names sort Chinese by pinyin, then Latin names, numbers by value", () => {
  const names = ["Zelda", "星际远征", "Game 10", "apex", "魔兽世界", "1942", "波斯王子", "Star Wars",
                 "阿凡达", "Game 2", "极速狂飙", "<b>", ""];
  const records = {};
  names.forEach((name, i) => { records[i] = { Name: name }; });
  records[names.length] = {}; // no name at all: as the empty name, after it
  const sorted = order(records, "name").split(",").map((id) => (records[id].Name === undefined ? "(none)" : records[id].Name));
  assert.deepEqual(sorted, ["", "(none)", "<b>", "1942", "阿凡达", "波斯王子", "极速狂飙", "魔兽世界", "星际远征",
                            "apex", "Game 2", "Game 10", "Star Wars", "Zelda"]);
});

test("each sort orders by its key, largest first, ties and unreadable values in the stored order", () => {
  const records = {
    1: { Name: "b", LastPlayed: "1797230000", PlayTime: "60", Added: "1797000000" },
    2: { Name: "a", LastPlayed: "1797239999", PlayTime: "7200", Added: "-5" },
    3: { Name: "c", PlayTime: "lots", Added: "1e99" },
    4: { Name: "d", LastPlayed: "1797230000", PlayTime: 7201, Added: "1797100000" },
    5: { Name: "e", LastPlayed: "-1", Added: 1797200000 },
  };
  const cases = [
    // mode, order
    ["manual", "1,2,3,4,5"],
    ["name", "2,1,3,4,5"],
    ["lastPlayed", "2,1,4,3,5"],
    ["playTime", "4,2,1,3,5"], // a number counts as the record's own value
    ["added", "4,1,2,3,5"], // "-5", "1e99" and a number read as added at the start
    ["unknown", "1,2,3,4,5"],
  ];
  for (const [mode, expected] of cases) assert.equal(order(records, mode), expected, mode);
});

test("favourites come first in every sort, in that sort's order among them", () => {
  const records = {
    1: { Name: "b", PlayTime: "10" },
    2: { Name: "a", PlayTime: "30", Favorite: "1" },
    3: { Name: "d", PlayTime: "20" },
    4: { Name: "c", PlayTime: "5", Favorite: "1" },
    5: { Name: "e", PlayTime: "99", Favorite: "yes" }, // not "1": no favourite
  };
  const cases = [
    ["manual", "2,4,1,3,5"],
    ["name", "2,4,1,3,5"],
    ["playTime", "2,4,5,3,1"],
  ];
  for (const [mode, expected] of cases) assert.equal(order(records, mode), expected, mode);
});

test("hidden games leave the lists unless shown; only \"1\" marks a record", () => {
  const cases = [
    // record, listed, listed while hidden games are shown
    [{}, true, true],
    [{ Hidden: "1" }, false, true],
    [{ Hidden: "yes" }, true, true],
    [{ Hidden: 1 }, true, true],
    [{ Hidden: "" }, true, true],
  ];
  for (const [rec, listed, listedShown] of cases) {
    assert.equal(page.libraryShowsRecord(rec, false), listed, JSON.stringify(rec));
    assert.equal(page.libraryShowsRecord(rec, true), listedShown, JSON.stringify(rec));
  }
});

test("a drag's order keeps the games the grid left out where they were", () => {
  const cases = [
    // shown after the drag, stored before it, written
    [["3", "1", "4"], ["1", "2", "3", "4"], "3,1,2,4"],
    [["4", "3"], ["1", "2", "3", "4"], "1,2,4,3"], // leading left-out ids stay first
    [["1", "3"], ["1", "2", "5", "3", "4"], "1,2,5,3,4"], // runs of them stay together
    [["3", "1"], ["1", "2", "3"], "3,1,2"],
    [["1", "2"], ["1", "2"], "1,2"],
    [[], ["1", "2"], "1,2"],
    [["1"], [""], "1"], // an empty stored list
  ];
  for (const [shown, stored, written] of cases) {
    assert.equal(page.keepUnlistedIds(shown, stored).join(","), written, `${shown} over ${stored}`);
  }
});
