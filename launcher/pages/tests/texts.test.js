"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { loadScripts } = require("./load_scripts");

const srcDir = path.join(__dirname, "..", "src");
const zh = loadScripts([]);
const en = loadScripts([], { language: "en" });
const table = zh.uiTexts;
const scripts = ["104.html", "103.html", "common.js", "update.js", "close.js", "search.js", "gamepad.js",
                 "playtime.js", "launch.js", "folder_scan.js", "library.js", "categories.js", "list_view.js", "stats.js", "import.js",
                 "230.html"];

// Markup entities the pages use in texts.
function decode(text) {
  return text.replace(/&quot;/g, "\"").replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">");
}

// Every element marked in a page: [id, the Chinese the HTML holds there].
// The element's own text is what stands between its opening tag and its
// first child tag or its end.
function markedTexts(html) {
  const found = [];
  const tag = /<([a-z0-9]+)\b([^>]*)>([^<]*)/gi;
  let m;
  while ((m = tag.exec(html)) !== null) {
    const attrs = m[2];
    const text = /\bdata-text="([^"]+)"/.exec(attrs);
    if (text) {
      // A label's own text comes after its input.
      let own = m[3];
      if (own.trim() === "") {
        const after = html.slice(tag.lastIndex);
        const rest = /^<input\b[^>]*>([^<]*)/i.exec(after);
        if (rest) own = rest[1];
      }
      found.push([text[1], decode(own)]);
    }
    for (const attr of ["title", "placeholder", "alt"]) {
      const id = new RegExp(`\\bdata-text-${attr}="([^"]+)"`).exec(attrs);
      if (id) found.push([id[1], decode(new RegExp(`\\b${attr}="([^"]*)"`).exec(attrs)[1])]);
    }
  }
  return found;
}

test("every text has its Chinese and its English, and nothing else", () => {
  for (const [id, entry] of Object.entries(table)) {
    assert.deepEqual(Object.keys(entry).sort(), ["en", "zh"], id);
    assert.ok(typeof entry.zh === "string" && entry.zh.trim() !== "", `${id}: zh`);
    assert.ok(typeof entry.en === "string" && entry.en.trim() !== "", `${id}: en`);
    assert.doesNotMatch(entry.en, /[\u3000-\u9fff\uff00-\uffef]/, `${id}: English without Chinese`);
  }
});

test("the pages hold, where they are marked, exactly the table's Chinese", () => {
  // The least each page marks: the parser found the page's texts.
  for (const [page, least] of [["104.html", 10], ["103.html", 10], ["230.html", 4]]) {
    const marked = markedTexts(fs.readFileSync(path.join(srcDir, page), "utf8"));
    assert.ok(marked.length > least, page);
    for (const [id, chinese] of marked) {
      assert.ok(Object.hasOwn(table, id), `${page}: ${id} is in the table`);
      assert.equal(chinese, table[id].zh, `${page}: ${id}`);
    }
  }
});

test("no Chinese is left unmarked in the pages' markup or said by scripts directly", () => {
  const chinese = /[\u4e00-\u9fff]/;
  for (const page of ["104.html", "103.html", "230.html"]) {
    const html = fs.readFileSync(path.join(srcDir, page), "utf8")
        .replace(/<!--[\s\S]*?-->/g, "").replace(/\/\*[\s\S]*?\*\//g, "").replace(/\/\/.*$/gm, "");
    let previous = "";
    for (const m of html.matchAll(/<([a-z0-9]+)\b([^>]*)>([^<]*)/gi)) {
      // A label's text follows its input: the label carries the mark.
      const holder = m[1].toLowerCase() === "input" ? previous : m[2];
      if (chinese.test(m[3])) assert.match(holder, /data-text="/, `${page}: "${m[3].trim()}" is marked`);
      previous = m[2];
      for (const attr of ["title", "placeholder", "alt"]) {
        const value = new RegExp(`\\b${attr}="([^"]*)"`).exec(m[2]);
        if (value && chinese.test(value[1])) assert.match(m[2], new RegExp(`data-text-${attr}="`), `${page}: ${attr} "${value[1]}"`);
      }
    }
  }
  for (const script of scripts) {
    let code = fs.readFileSync(path.join(srcDir, script), "utf8");
    if (script.endsWith(".html")) code = [...code.matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join("\n");
    code = code.replace(/\/\*[\s\S]*?\*\//g, "").replace(/\/\/.*$/gm, "");
    for (const m of code.matchAll(/"([^"\n]*)"/g)) {
      // The update check's answer is a word of the server's, never shown.
      if (m[1] === "有新版本") continue;
      assert.doesNotMatch(m[1], chinese, `${script}: "${m[1]}" comes from the table`);
    }
  }
});

test("every text a script asks for is in the table", () => {
  for (const script of scripts) {
    const code = fs.readFileSync(path.join(srcDir, script), "utf8");
    for (const m of code.matchAll(/uiText\("([^"]+)"/g)) assert.ok(Object.hasOwn(table, m[1]), `${script}: ${m[1]}`);
  }
});

test("the lookup: the language the launcher names, Chinese otherwise, arguments in place", () => {
  const cases = [
    // language told, id, arguments, text
    [undefined, "gameExists", [], "游戏已存在，无法继续添加！"],
    ["en", "gameExists", [], "This game is already in the library!"],
    ["fr", "ok", [], "确认"],
    ["", "ok", [], "确认"],
    [undefined, "libraryUnreadableKept", ["GameData.ini.damaged-1"],
     "游戏库文件已损坏，无法读取，原文件已备份为GameData.ini.damaged-1。修复之前无法添加或修改游戏！"],
    ["en", "libraryUnreadableKept", ["a{0}b"], table.libraryUnreadableKept.en.replace("{0}", "a{0}b")],
    ["en", "no such text", [], "no such text"],
  ];
  for (const [language, id, args, expected] of cases) {
    const page = language === undefined ? zh : loadScripts([], { language });
    assert.equal(page.uiText(id, ...args), expected, `${language}: ${id}`);
  }
  assert.equal(en.uiLanguage, "en");
});

test("the update check speaks the page's language", () => {
  const page = loadScripts(["common.js", "update.js"], { language: "en" });
  page.AlertBox = (...args) => page.alerts.push(args);
  page.onUpdateAnswer("2", { Data: "none" });
  assert.deepEqual(page.alerts, [["You have the latest version!"]]);
});

test("texts put together from pieces read right in both languages", () => {
  const day = "1797230000";  // 2026-12-14 06:33 UTC: the 13th or the 14th by the local zone
  const cases = [
    // language, record, tooltip
    [undefined, { Name: "A", PlayTime: "11520", LastPlayed: day }, /^A\n已玩 3 小时 12 分，上次 2026-12-1[34]$/],
    ["en", { Name: "A", PlayTime: "11520", LastPlayed: day }, /^A\nPlayed 3 h 12 min, last 2026-12-1[34]$/],
    ["en", { Name: "A" }, /^A\nNot played yet$/],
  ];
  for (const [language, rec, tooltip] of cases) {
    assert.match(loadScripts(["playtime.js"], { language }).gameTooltip(rec), tooltip, `${language}`);
  }

  const endCases = [
    // language, counts, status line
    [undefined, { found: 5, skipped: 3 }, "查找完成：找到 5 个游戏，跳过了 3 个安装、卸载程序或工具"],
    [undefined, { found: 5, skipped: 0, entries: 9, entryLimit: true, unreadable: 2 },
     "查找完成：找到 5 个游戏。文件太多，只查看了前 9 个。有 2 个文件夹无法读取，已跳过。"],
    [undefined, { found: 5, skipped: 0, unreadable: 2 }, "查找完成：找到 5 个游戏。有 2 个文件夹无法读取，已跳过。"],
    ["en", { found: 5, skipped: 3 }, "Search done. Games found: 5; installers, uninstallers and tools left out: 3"],
    ["en", { found: 5, skipped: 0, entries: 9, entryLimit: true, unreadable: 2 },
     "Search done. Games found: 5. Too many files: only the first 9 were looked at. " +
     "Folders that could not be read, left out: 2."],
  ];
  for (const [language, counts, status] of endCases) {
    const shown = {};
    const $ = (selector) => ({
      text(value) { shown[selector] = value; return this; },
      removeClass() { return this; },
    });
    const page = loadScripts(["folder_scan.js"], { language, globals: { $ } });
    page.folderScan.rows = counts.found;
    page.showFolderScanEnd(counts, "done");
    assert.equal(shown["#wjj-status"], status, `${language}: ${JSON.stringify(counts)}`);
  }
});
