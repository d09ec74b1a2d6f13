"use strict";
// Pictures with words: each page language gets its own set, and the page's
// root says the language before the body is laid out (the style sheet's
// pictures follow it).
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

// A document with a root element and the given <img data-picture> elements.
function fakeDocument(ids) {
  const img = (id) => {
    const attributes = { "data-picture": id };
    return {
      attributes,
      getAttribute: (name) => (name in attributes ? attributes[name] : null),
      setAttribute: (name, value) => { attributes[name] = String(value); },
    };
  };
  const images = ids.map(img);
  return {
    images,
    documentElement: { lang: "zh-CN" },
    getElementById: () => null,
    querySelectorAll: (selector) => (selector === "img[data-picture]" ? images : []),
  };
}

test("each language places its own pictures, with the 2x one in the srcset", () => {
  const cases = [
    { language: undefined, lang: "zh-CN", src: "JPG/#171", srcset: "JPG/#171 1x, JPG2X/#171 2x" },
    { language: "en", lang: "en", src: "JPGEN/#171", srcset: "JPGEN/#171 1x, JPGEN2X/#171 2x" },
  ];
  for (const c of cases) {
    const doc = fakeDocument(["171", "153"]);
    const page = loadScripts(["pictures.js"], { language: c.language, globals: { document: doc } });
    assert.equal(doc.documentElement.lang, c.lang, `${c.language}: the root's language`);
    page.placePictures(doc);
    assert.equal(doc.images[0].attributes.src, c.src, `${c.language}: src`);
    assert.equal(doc.images[0].attributes.srcset, c.srcset, `${c.language}: srcset`);
    assert.match(doc.images[1].attributes.src, /\/#153$/, `${c.language}: each image its own picture`);
  }
});

test("the next guide picture replaces the srcset too, not only the src", () => {
  const doc = fakeDocument(["171"]);
  const page = loadScripts(["pictures.js"], { language: "en", globals: { document: doc } });
  page.placePictures(doc);
  page.placePicture(doc.images[0], "172");
  assert.deepEqual(doc.images[0].attributes, {
    "data-picture": "172", src: "JPGEN/#172", srcset: "JPGEN/#172 1x, JPGEN2X/#172 2x",
  });
});
