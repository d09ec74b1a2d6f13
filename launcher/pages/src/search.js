/* Type to search on the main page: the all-games grid shows only the games
 * whose name holds the typed text (any letter case), or whose Chinese
 * characters read as it in pinyin, whole ("xingji") or by initials ("xj").
 *
 * The pinyin table is large, so it loads (JS/#197) when the user first types,
 * and the names are read in slices between keystrokes: until a name has been
 * read, it matches by its text alone, and the grid is filtered again once the
 * reading is done. A keystroke itself only compares prepared strings and
 * lays out the rows in view.
 *
 * While a filter is on, dragging in the grid is off: the order written after a
 * drag is that of the grid's items, and a filtered grid shows only some. */

var searchQuery = "";
var searchReadings = {};      /* name -> { full: "xingji", initials: "xj" } */
var searchTableState = "none"; /* none, loading, ready, failed */
var searchPending = [];        /* names still to read */
var searchReadyCallbacks = [];

/* ---------- matching (no page needed) ---------- */

/* The prepared forms of a query: trimmed and lower case, and the same without
 * spaces for the pinyin forms ("xing ji" finds 星际). */
function searchQueryForms(text) {
  var plain = String(text).replace(/^\s+|\s+$/g, "").toLowerCase();
  return { plain: plain, joined: plain.replace(/\s+/g, "") };
}

/* The pinyin readings of a name from the table's syllables: each Chinese
 * character gives its syllable and its initial; other text stays as it is
 * (lower case, without spaces) in both. */
function searchReadingOf(syllables) {
  var full = "";
  var initials = "";
  for (var i = 0; i < syllables.length; i++) {
    var s = syllables[i];
    if (s.isZh) {
      full += s.pinyin;
      initials += s.first;
    } else {
      var other = String(s.origin).toLowerCase().replace(/\s+/g, "");
      full += other;
      initials += other;
    }
  }
  return { full: full, initials: initials };
}

/* Whether a game of this name matches the query forms; `reading` may be
 * undefined (not read yet: the text alone decides). */
function searchNameMatches(name, reading, forms) {
  if (forms.plain === "") return true;
  if (String(name).toLowerCase().indexOf(forms.plain) >= 0) return true;
  if (!reading || forms.joined === "") return false;
  return reading.full.indexOf(forms.joined) >= 0 || reading.initials.indexOf(forms.joined) >= 0;
}

/* ---------- the pinyin table ---------- */

function searchReadSyllables(name) {
  return window.pinyinPro.pinyin(name, { type: "all", toneType: "none", nonZh: "consecutive" });
}

function loadSearchTable() {
  if (searchTableState !== "none") return;
  searchTableState = "loading";
  var script = document.createElement("script");
  script.src = "JS/#197";
  script.onload = function () {
    searchTableState = window.pinyinPro ? "ready" : "failed";
    readPendingNames();
  };
  script.onerror = function () {
    searchTableState = "failed";
    finishSearchReading();
  };
  document.head.appendChild(script);
}

/* Queues the names of the library that have no reading yet. */
function queueSearchNames() {
  var seen = {};
  for (var i = 0; i < searchPending.length; i++) seen[searchPending[i]] = true;
  for (var key in gameData) {
    if (!Object.prototype.hasOwnProperty.call(gameData, key)) continue;
    var rec = gameData[key];
    if (!rec || typeof rec !== "object" || rec.Name === undefined) continue;
    var name = String(rec.Name);
    if (!Object.prototype.hasOwnProperty.call(searchReadings, name) && !seen[name]) {
      seen[name] = true;
      searchPending.push(name);
    }
  }
}

/* Reads the queued names, a slice at a time so that typing stays smooth. */
var searchReadingScheduled = false;

function readPendingNames() {
  if (searchTableState !== "ready" || searchReadingScheduled) return;
  readNameSlice();
}

function readNameSlice() {
  searchReadingScheduled = false;
  var sliceEnd = Date.now() + 8;
  while (searchPending.length > 0 && Date.now() < sliceEnd) {
    var name = searchPending.pop();
    try {
      searchReadings[name] = searchReadingOf(searchReadSyllables(name));
    } catch (e) {
      searchReadings[name] = null;
    }
  }
  if (searchPending.length > 0) {
    searchReadingScheduled = true;
    setTimeout(readNameSlice, 0);
    return;
  }
  finishSearchReading();
}

function finishSearchReading() {
  searchIndex = buildSearchIndex(allGridItems());
  if (searchQuery !== "") applySearch(searchQuery);
  var callbacks = searchReadyCallbacks;
  searchReadyCallbacks = [];
  for (var i = 0; i < callbacks.length; i++) callbacks[i]();
}

/* Loads the table and reads every name; `done` runs when all are read (or the
 * table could not load). */
function PrepareSearch(done) {
  queueSearchNames();
  if (done) searchReadyCallbacks.push(done);
  if (searchTableState === "none") {
    loadSearchTable();
  } else if (searchTableState === "ready") {
    readPendingNames();
  } else if (searchTableState === "failed") {
    finishSearchReading();
  }
}

/* ---------- the grid ---------- */

/* The items the all-games grid shows, in order: all of them, or while a
 * filter is on the matching ones. The others stay in the list (its order is
 * the library's) but are never laid out, so a keystroke touches only the rows
 * in view, whatever the size of the library. */
var searchMatches = null;

function gridItems() {
  return searchMatches !== null ? searchMatches : allGridItems();
}

/* Every item of the grid, in the library's order (those not made yet at the
 * page's start are made first). */
function allGridItems() {
  finishGridItems();
  return document.getElementById("sortable2").children;
}

/* Called by RefreshData after the grid was rebuilt from the library. */
function filterGrid(grid) {
  searchIndex = null;
  matchGridItems(grid);
  /* Once search has been used, the new names are read (and the index made)
   * soon after, not at the next keystroke. */
  if (searchTableState === "ready") setTimeout(PrepareSearch, 0);
}

/* What each grid item is searched by: its name in lower case, then its
 * pinyin and initials (joined by a character no query holds), so that a
 * keystroke is one string search per game. Made again after the grid was
 * rebuilt or more names were read. */
var searchIndex = null;

function buildSearchIndex(items) {
  var index = [];
  for (var i = 0; i < items.length; i++) {
    var rec = gameRecord(items[i].id);
    var name = rec && rec.Name !== undefined ? String(rec.Name) : "";
    var reading = searchReadings[name];
    var lower = name.toLowerCase();
    var read = reading ? "\u0001" + reading.full + "\u0001" + reading.initials : "";
    index.push({ item: items[i], name: lower, reading: read, all: lower + read });
  }
  return index;
}

function matchGridItems(grid) {
  var inView = grid.querySelectorAll("li.inview");
  for (var j = 0; j < inView.length; j++) inView[j].classList.remove("inview");
  gridShown = { first: 0, end: 0 };
  if (searchQuery === "") {
    searchMatches = null;
    enableGridDrag(grid, gridDragAllowed());
    return;
  }
  if (searchIndex === null) searchIndex = buildSearchIndex(allGridItems());
  var forms = searchQueryForms(searchQuery);
  var matches = [];
  var i, entry;
  if (forms.plain === forms.joined) {
    for (i = 0; i < searchIndex.length; i++) {
      entry = searchIndex[i];
      if (entry.all.indexOf(forms.plain) >= 0) matches.push(entry.item);
    }
  } else {
    for (i = 0; i < searchIndex.length; i++) {
      entry = searchIndex[i];
      if (entry.name.indexOf(forms.plain) >= 0 || entry.reading.indexOf(forms.joined) >= 0) {
        matches.push(entry.item);
      }
    }
  }
  searchMatches = matches;
  enableGridDrag(grid, false);
}

function enableGridDrag(grid, on) {
  var list = $(grid);
  if (list.data("velto-sortable") && list.sortable("option", "disabled") === on) {
    list.sortable(on ? "enable" : "disable");
  }
}

/* Filters the grid by `text`; the empty text shows every game again. */
function applySearch(text) {
  var was = searchQuery;
  searchQuery = searchQueryForms(text).plain;
  matchGridItems(document.getElementById("sortable2"));
  if (searchQuery !== was) gridTop = 0;
  layoutGrid();
}

/* How long filtering by `text` takes, layout included, in milliseconds. */
function MeasureSearch(text) {
  var start = performance.now();
  $("#SearchGame").val(text);
  applySearch(text);
  document.body.offsetHeight;
  return performance.now() - start;
}

/* ---------- typing ---------- */

function searchDialogOpen() {
  return $("#cmm, #launchBox, #tjyx, #wjj, #closeBox, #alertBox, #usehelp, #tagBox, #statsBox, #gameLogBox").filter(":visible").length > 0;
}

function wireSearch() {
  var field = $("#SearchGame");
  field.on("input", function () {
    if (searchTableState === "none") PrepareSearch();
    applySearch(this.value);
  });
  field.on("focus", function () {
    if (searchTableState === "none") PrepareSearch();
  });
  field.on("keydown", function (e) {
    if (e.keyCode === 27) {
      field.val("");
      applySearch("");
      field.blur();
      return false;
    }
  });
  $("#search-clear").on("click", function () {
    field.val("");
    applySearch("");
    return false;
  });
  /* A letter or digit typed anywhere else on the page starts a search; the
   * key itself then lands in the field. */
  $(document).on("keydown", function (e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return;
    var target = e.target;
    if (target && (target.nodeName === "INPUT" || target.nodeName === "TEXTAREA")) return;
    if (searchDialogOpen()) return;
    if (e.keyCode === 27 && searchQuery !== "") {
      field.val("");
      applySearch("");
      return false;
    }
    if (e.key && e.key.length === 1 && /\S/.test(e.key)) field.focus();
  });
}
