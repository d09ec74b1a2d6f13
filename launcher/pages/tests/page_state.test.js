"use strict";
// page_state.js: whether the main page is busy (the launcher keeps a busy
// page while the window is hidden), and the state it gives back.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const source = fs.readFileSync(path.join(__dirname, "..", "src", "page_state.js"), "utf8");

// A page with a search field, the category drop-down and the page's own
// functions the script uses; the script runs at document start, the page's
// functions come after (as in the real page).
function makePage() {
  class FakeRequest {
    constructor() { this.listeners = {}; }
    addEventListener(type, f) { (this.listeners[type] = this.listeners[type] || []).push(f); }
    send() { FakeRequest.sent.push(this); }
    finish() { for (const f of this.listeners.loadend || []) f(); }
  }
  FakeRequest.sent = [];
  const listeners = {};
  const field = { value: "" };
  const select = { options: ["", "动作", "冒险"], current: "" };
  Object.defineProperty(select, "value", {
    get() { return this.current; },
    set(v) { this.current = this.options.includes(v) ? v : ""; },
  });
  const page = {
    XMLHttpRequest: FakeRequest,
    Object, JSON, Number, String,
    triggered: [],
    document: {
      addEventListener(type, f) { (listeners["document " + type] = listeners["document " + type] || []).push(f); },
      getElementById: (id) => ({ SearchGame: field, "category-filter": select })[id] || null,
    },
    addEventListener(type, f) { (listeners[type] = listeners[type] || []).push(f); },
    fire(type) { for (const f of listeners[type] || []) f(); },
  };
  page.window = page;
  vm.createContext(page);
  vm.runInContext(source, page);
  // The page's own globals.
  Object.assign(page, {
    libraryCategory: "",
    gridTop: 0,
    dialogs: false,
    searchDialogOpen: () => page.dialogs,
    chooseCategory: (c) => { page.libraryCategory = c; page.gridTop = 0; },
    layoutGrid: () => { page.laidOutAt = page.gridTop; },
    $: (what) => ({ length: 0, trigger: (e) => page.triggered.push([what, e]) }),
    downloads: [],
    OnDownloadProgress: (...args) => page.downloads.push(args),
  });
  page.fire("document DOMContentLoaded");
  return { page, field, select, FakeRequest };
}

test("the page is busy while a request, a transfer or a dialog is open", () => {
  const cases = [
    // what, step, busy
    ["nothing", () => {}, false],
    ["a request in flight", ({ page }) => new page.XMLHttpRequest().send(), true],
    ["a request that ended", ({ page, FakeRequest }) => {
      new page.XMLHttpRequest().send();
      FakeRequest.sent[0].finish();
      FakeRequest.sent[0].finish();  // a second loadend counts once
    }, false],
    ["a transfer running", ({ page }) => page.OnDownloadProgress(1, 0, 7, 10), true],
    ["a transfer that ended", ({ page }) => {
      page.OnDownloadProgress(1, 0, 7, 10);
      page.OnDownloadProgress(2, 0, 7, 100);
    }, false],
    ["another transfer still running", ({ page }) => {
      page.OnDownloadProgress(1, 0, 7, 10);
      page.OnDownloadProgress(1, 0, 8, 10);
      page.OnDownloadProgress(-1, 0, 7, 0);
    }, true],
    ["a dialog open", ({ page }) => { page.dialogs = true; }, true],
  ];
  for (const [what, step, busy] of cases) {
    const made = makePage();
    step(made);
    assert.equal(made.page.VeltoPageState().busy, busy, what);
  }
});

test("the page's own download handler still gets every event", () => {
  const { page } = makePage();
  page.OnDownloadProgress(1, 0, 7, 10);
  page.OnDownloadProgress(2, 0, 7, 100);
  assert.deepEqual(page.downloads, [[1, 0, 7, 10], [2, 0, 7, 100]]);
});

test("the state given back is shown once the page has loaded", () => {
  const { page, field } = makePage();
  page.VeltoRestorePageState({ search: "游戏", category: "动作", top: -190 });
  assert.equal(page.libraryCategory, "", "nothing before the load event");
  page.fire("load");
  assert.equal(page.libraryCategory, "动作");
  assert.equal(field.value, "游戏");
  assert.deepEqual(page.triggered, [[field, "input"]], "the page's own search runs");
  assert.equal(page.laidOutAt, -190);
  assert.deepEqual(JSON.parse(JSON.stringify(page.VeltoPageState().state)),
                   { search: "游戏", category: "动作", top: -190 });
});

test("a category that is no more stays all games", () => {
  const { page } = makePage();
  page.VeltoRestorePageState({ search: "", category: "已删除", top: 0 });
  page.fire("load");
  assert.equal(page.libraryCategory, "");
  assert.equal(page.laidOutAt, undefined, "the top row stays");
});
