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
// A picture with words: each language at each scale (src/pictures.js).
const pictureSet = (id) => ["JPG", "JPG2X", "JPGEN", "JPGEN2X"].map((type) => `${type}/${id}`);
const sets = [...cmake.matchAll(/^pages_picture_set\((\d+) (\S+) (\d+) (\d+)\)/gm)];
for (const m of sets) for (const alias of pictureSet(m[1])) prepared.add(alias);

test("named resources are all prepared", () => {
  const named = new Set();
  for (const name of fs.readdirSync(path.join(pages, "src"))) {
    const text = fs.readFileSync(path.join(pages, "src", name), "utf8");
    for (const m of text.matchAll(/\b(JS|CSS|JPG|JPG2X|JPGEN|JPGEN2X|PNG)\/#(\d+)/g)) named.add(`${m[1]}/${m[2]}`);
    for (const m of text.matchAll(/\b(?:src|href)="(\d+)"/g)) named.add(m[1]);
    for (const m of text.matchAll(/\bdata-picture="(\d+)"/g)) pictureSet(m[1]).forEach((a) => named.add(a));
    const guide = text.match(/var helpImages = \[([^\]]*)\]/);
    if (guide) for (const m of guide[1].matchAll(/"(\d+)"/g)) pictureSet(m[1]).forEach((a) => named.add(a));
  }
  assert.ok(named.size > 20, "the scan finds the pages' references");
  const missing = [...named].filter((n) => !prepared.has(n));
  assert.deepEqual(missing, []);
});

test("pictures have drawings", () => {
  for (const m of cmake.matchAll(/^pages_picture\((\S+) (\S+\.svg) (\d+) (\d+)\)/gm)) {
    assert.ok(fs.existsSync(path.join(pages, "art", m[2])), `${m[1]}: art/${m[2]}`);
  }
  assert.ok(sets.length > 0, "the scan finds the picture sets");
  for (const m of sets) {
    for (const svg of [`${m[2]}.svg`, `${m[2]}-en.svg`])
      assert.ok(fs.existsSync(path.join(pages, "art", svg)), `${m[1]}: art/${svg}`);
  }
});
