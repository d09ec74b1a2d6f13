"use strict";
// Every resource the pages, scripts and style sheet name is one the build
// prepares, and every picture has its drawing.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const pages = path.join(__dirname, "..");
const cmake = fs.readFileSync(path.join(pages, "CMakeLists.txt"), "utf8");
const prepared = new Set();
for (const m of cmake.matchAll(/^pages_(?:copy|picture)\((\S+)/gm)) prepared.add(m[1]);

test("named resources are all prepared", () => {
  const named = new Set();
  for (const name of fs.readdirSync(path.join(pages, "src"))) {
    const text = fs.readFileSync(path.join(pages, "src", name), "utf8");
    for (const m of text.matchAll(/\b(JS|CSS|JPG|PNG)\/#(\d+)/g)) named.add(`${m[1]}/${m[2]}`);
    for (const m of text.matchAll(/\b(?:src|href)="(\d+)"/g)) named.add(m[1]);
  }
  assert.ok(named.size > 20, "the scan finds the pages' references");
  const missing = [...named].filter((n) => !prepared.has(n));
  assert.deepEqual(missing, []);
});

test("pictures have drawings", () => {
  for (const m of cmake.matchAll(/^pages_picture\((\S+) (\S+\.svg) (\d+) (\d+)\)/gm)) {
    assert.ok(fs.existsSync(path.join(pages, "art", m[2])), `${m[1]}: art/${m[2]}`);
  }
});
