"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");
const pinyinPro = require("pinyin-pro");

const page = loadScripts(["search.js"], { globals: { pinyinPro } });
page.window.pinyinPro = pinyinPro;

function matches(name, query, read = true) {
  const reading = read ? page.searchReadingOf(page.searchReadSyllables(name)) : undefined;
  return page.searchNameMatches(name, reading, page.searchQueryForms(query));
}

test("a name matches by its text, its pinyin and its pinyin initials", () => {
  const cases = [
    // name, query, matches
    ["星际远征", "", true],
    ["星际远征", "   ", true],
    ["星际远征", "星际", true],
    ["星际远征", "xj", true],
    ["星际远征", "XJ", true],
    ["星际远征", "xingji", true],
    ["星际远征", "xing ji", true],
    ["星际远征", "jy", true],
    ["星际远征", "yuanzheng", true],
    ["星际远征", "xjyzz", false],
    ["星际远征", "zx", false],
    ["Star Wars", "wars", true],
    ["Star Wars", "  STAR ", true],
    ["Star Wars", "r w", true],
    ["Star Wars", "sw", false],
    ["魔兽World 3", "msw", true],
    ["魔兽World 3", "world 3", true],
    ["魔兽World 3", "moshouworld3", true],
    ["极速狂飙2", "jskb2", true],
    ["<b>标记</b>", "bj", true],
    ["<b>标记</b>", "<b>", true],
    ["Ünïcode 游戏", "ünï", true],
  ];
  for (const [name, query, expected] of cases) {
    assert.equal(matches(name, query), expected, `"${query}" in "${name}"`);
  }
});

test("a name not read yet matches by its text alone", () => {
  assert.equal(matches("星际远征", "星", false), true);
  assert.equal(matches("星际远征", "xj", false), false);
  assert.equal(matches("Star Wars", "star", false), true);
});
