"use strict";
// Categories of the records (Tags), the names a user may give them, and the
// grid's filters together: category × hidden × search.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");
const pinyinPro = require("pinyin-pro");

const page = loadScripts(["playtime.js", "search.js", "library.js", "categories.js"], { globals: { pinyinPro } });

test("a category name is trimmed and must be neither blank nor too long", () => {
  const cases = [
    // typed, name (null: too long)
    ["  射击  ", "射击"],
    ["角色  扮演\t游戏", "角色 扮演 游戏"],
    ["\"引号\" <b>HTML</b>", "\"引号\" <b>HTML</b>"],
    ["   ", ""],
    ["", ""],
    ["长".repeat(40), "长".repeat(40)],
    ["长".repeat(41), null],
    ["x".repeat(1000), null],
  ];
  for (const [typed, name] of cases) assert.equal(page.cleanCategoryName(typed), name, typed.slice(0, 20));
});

test("a record's categories are read from an array of names only", () => {
  const cases = [
    // Tags, read as
    [undefined, []],
    [["射击", "RPG"], ["射击", "RPG"]],
    [["射击", "射击", 5, null, "  ", {}], ["射击"]],
    ["射击", []],
    [{ 0: "射击" }, []],
    [null, []],
  ];
  for (const [tags, read] of cases) assert.deepEqual([...page.recordTags({ Tags: tags })], read, JSON.stringify(tags));
});

test("the grid shows a game by category, hidden state and search together", () => {
  const records = {
    1: { Name: "星际远征", Tags: ["射击"] },
    2: { Name: "星际快递", Tags: ["射击", "休闲"], Hidden: "1" },
    3: { Name: "Star Wars" },
    4: { Name: "极速狂飙", Tags: "射击" }, // not an array: no category
    5: { Name: "魔兽", Tags: ["休闲"] },
  };
  const shown = (category, showHidden, query) => {
    const forms = page.searchQueryForms(query);
    return Object.keys(records).filter((id) => {
      const rec = records[id];
      const reading = page.searchReadingOf(page.searchReadSyllables(rec.Name));
      return page.libraryShowsRecord(rec, showHidden) && page.recordInCategory(rec, category) &&
             page.searchNameMatches(rec.Name, reading, forms);
    }).join(",");
  };
  const none = page.categoryNone;
  const cases = [
    // category, hidden games shown, query, games shown
    ["", false, "", "1,3,4,5"],
    ["", true, "", "1,2,3,4,5"],
    ["射击", false, "", "1"],
    ["射击", true, "", "1,2"],
    ["休闲", false, "", "5"],
    [none, false, "", "3,4"],
    [none, true, "", "3,4"],
    ["", false, "xj", "1"],
    ["", true, "xj", "1,2"],
    ["射击", true, "xjk", "2"],
    ["休闲", false, "xj", ""],
    [none, false, "star", "3"],
    ["没有", true, "", ""],
  ];
  for (const [category, showHidden, query, expected] of cases) {
    assert.equal(shown(category, showHidden, query), expected, `${JSON.stringify(category)} ${showHidden} "${query}"`);
  }
});

test("renaming or removing a category changes every game that has it, and can be undone", () => {
  const fresh = () => ({
    Game1: { Name: "a", Tags: ["射击", "休闲"] },
    Game2: { Name: "b", Tags: ["射击"] },
    Game3: { Name: "c", Tags: "射击" }, // hand-edited, not an array: left alone
    Game4: { Name: "d" },
  });
  const cases = [
    // from, to, Tags of games 1 to 4 after
    ["射击", "动作", [["动作", "休闲"], ["动作"], "射击", undefined]],
    ["射击", "休闲", [["休闲"], ["休闲"], "射击", undefined]], // merged into one that exists
    ["射击", null, [["休闲"], undefined, "射击", undefined]],
    ["没有", "动作", [["射击", "休闲"], ["射击"], "射击", undefined]],
  ];
  for (const [from, to, after] of cases) {
    const data = fresh();
    const undo = page.changeCategoryIn(data, from, to);
    assert.equal(JSON.stringify([1, 2, 3, 4].map((n) => data["Game" + n].Tags)), JSON.stringify(after), `${from} -> ${to}`);
    page.undoCategoryChange(undo);
    assert.deepEqual(JSON.stringify(data), JSON.stringify(fresh()), `${from} -> ${to} undone`);
  }
  assert.deepEqual([...page.libraryCategoryNames(fresh())], ["射击", "休闲"]);
});

test("a game's categories are written only when they change", () => {
  const cases = [
    // record, ticked, written, Tags after
    [{}, [], false, undefined],
    [{}, ["射击"], true, ["射击"]],
    [{ Tags: ["射击"] }, [], true, undefined],
    [{ Tags: ["射击"] }, ["射击"], false, ["射击"]],
    [{ Tags: "射击" }, [], false, "射击"], // read as none, none ticked: left as it is
    [{ Tags: "射击" }, ["射击"], true, ["射击"]],
  ];
  for (const [rec, ticked, written, after] of cases) {
    const label = JSON.stringify(rec) + " " + ticked;
    assert.equal(page.setRecordTags(rec, ticked), written, label);
    assert.deepEqual(rec.Tags, after, label);
  }
});
