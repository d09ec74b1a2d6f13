/* The order and the filters of the all-games grid: favourites first, hidden
 * games left out (and out of the recent row and search) until the header
 * menu's "显示隐藏的游戏" shows them, and the sort the user chose.
 *
 * A record marks them as "Favorite": "1" and "Hidden": "1"; anything else
 * (absent, "yes", 1) reads as no, and is left as it is until the user
 * changes that game. "Added" holds the Unix seconds the game was added at, as
 * a decimal string; a record without a readable one counts as added at the
 * start of time. The sort is kept in config.ini ([library] sort).
 *
 * The grid's items are made in the order shown; hidden games keep an item
 * that is never laid out, so that the order a drag writes (that of every
 * item) keeps them. Drag-reorder is offered in manual order only. */

var librarySortModes = ["manual", "name", "lastPlayed", "playTime", "added", "category", "kind"];
var librarySortMode = null; /* read from config.ini on first use */
var libraryShowHidden = false;

/* ---------- records (no page needed) ---------- */

function recordFlag(rec, member) {
  return !!rec && rec[member] === "1";
}

function isFavoriteGame(rec) {
  return recordFlag(rec, "Favorite");
}

function isHiddenGame(rec) {
  return recordFlag(rec, "Hidden");
}

/* Unix seconds the game was added at; 0 for none or one that cannot be read
 * ("-5", "1e99", a number). */
function addedSeconds(rec) {
  var text = rec && typeof rec.Added === "string" ? rec.Added : "";
  return /^\d{1,12}$/.test(text) ? parseInt(text, 10) : 0;
}

function recordName(rec) {
  return rec && rec.Name !== undefined ? String(rec.Name) : "";
}

/* The collation of names: Chinese by pinyin, then Latin letters, digits
 * before both, numbers in names by value ("Game 2" before "Game 10"); the
 * engine's own ICU data. */
var libraryCollator = null;

function libraryNameCollator() {
  if (libraryCollator === null) {
    libraryCollator = new Intl.Collator("zh", { numeric: true, sensitivity: "base" });
  }
  return libraryCollator;
}

/* The sort key of a record for `mode`: names, categories and kinds compare
 * by the collator, the others as numbers, larger first (most recent, longest
 * played, newest). The list view's column heads sort by categories and
 * kind too. */
function librarySortKey(rec, mode) {
  if (mode === "name") return recordName(rec);
  if (mode === "lastPlayed") return playNumber(rec.LastPlayed);
  if (mode === "playTime") return playNumber(rec.PlayTime);
  if (mode === "added") return addedSeconds(rec);
  if (mode === "category") return recordTags(rec).join("\u0001");
  if (mode === "kind") return gameKind(rec);
  return 0;
}

/* `entries` ({ id, rec }) in the stored (manual) order, ordered for showing:
 * favourites first, each part by `mode`, equal keys in the stored order. A
 * new array; `entries` is left as it is. */
function orderLibraryEntries(entries, mode) {
  var keyed = [];
  for (var i = 0; i < entries.length; i++) {
    var rec = entries[i].rec;
    keyed.push({
      entry: entries[i],
      at: i,
      favorite: isFavoriteGame(rec) ? 0 : 1,
      key: librarySortKey(rec, mode)
    });
  }
  var compareKeys;
  if (mode === "name" || mode === "category" || mode === "kind") {
    var collate = libraryNameCollator().compare;
    compareKeys = function (a, b) { return collate(a.key, b.key); };
  } else {
    compareKeys = function (a, b) { return b.key - a.key; };
  }
  keyed.sort(function (a, b) {
    return a.favorite - b.favorite || compareKeys(a, b) || a.at - b.at;
  });
  var ordered = [];
  for (var j = 0; j < keyed.length; j++) ordered.push(keyed[j].entry);
  return ordered;
}

/* Whether the grid, the recent row and search show a game of this record. */
function libraryShowsRecord(rec, showHidden) {
  return showHidden || !isHiddenGame(rec);
}

/* The id list a drag writes: the grid's ids in their new order (`shown`),
 * with each id of the stored list that the grid left out (hidden, another
 * category) put back right after the id it followed there. */
function keepUnlistedIds(shown, stored) {
  var inGrid = {};
  for (var i = 0; i < shown.length; i++) inGrid[shown[i]] = true;
  var lead = [];
  var after = {};
  for (var j = 0; j < stored.length; j++) {
    var id = stored[j];
    if (id === "" || inGrid[id]) continue;
    if (j === 0) {
      lead.push(id);
    } else {
      var before = stored[j - 1];
      (after[before] = after[before] || []).push(id);
    }
  }
  var out = [];
  var queue = lead.concat(shown).reverse();
  while (queue.length > 0) {
    var next = queue.pop();
    out.push(next);
    var followers = after[next];
    if (followers) for (var k = followers.length - 1; k >= 0; k--) queue.push(followers[k]);
  }
  return out;
}

/* ---------- the page ---------- */

function librarySort() {
  if (librarySortMode === null) {
    var stored = window.external.GetConfigString("library", "sort", appPath + "config.ini");
    librarySortMode = librarySortModes.indexOf(stored) >= 0 ? stored : "manual";
  }
  return librarySortMode;
}

/* How many games of the library the grid leaves out now (hidden, another
 * category): an empty grid then says so instead of offering to add games. */
var libraryLeftOut = 0;

/* Called by InitTable with the grid's entries in the stored order: those it
 * shows, in the order it shows them. */
function libraryGridOrder(entries) {
  var shown = [];
  for (var i = 0; i < entries.length; i++) {
    var rec = entries[i].rec;
    if (libraryShowsRecord(rec, libraryShowHidden) && recordInCategory(rec, libraryCategory)) shown.push(entries[i]);
  }
  libraryLeftOut = entries.length - shown.length;
  return orderLibraryEntries(shown, librarySort());
}

/* Whether the recent row shows the game of `rec`. */
function libraryListed(rec) {
  return libraryShowsRecord(rec, libraryShowHidden);
}

/* Dragging reorders the stored order: only in manual order, with every game
 * of the grid in view (no search). */
function gridDragAllowed() {
  return librarySort() === "manual" && searchQuery === "";
}

/* The tile's marks: a star for a favourite, faded when hidden (shown only
 * while hidden games are shown). */
function markGameItem(li, rec) {
  if (isFavoriteGame(rec)) li.classList.add("favorite");
  if (isHiddenGame(rec)) li.classList.add("hidden-game");
}

/* Switches one member ("Favorite", "Hidden") of a game's record between "1"
 * and absent, and saves; a failed save leaves the record as it was. */
function toggleGameFlag(id, member) {
  var rec = gameRecord(id);
  if (!rec) return;
  var had = Object.prototype.hasOwnProperty.call(rec, member);
  var old = rec[member];
  if (recordFlag(rec, member)) delete rec[member];
  else rec[member] = "1";
  if (!SaveGameData()) {
    if (had) rec[member] = old;
    else delete rec[member];
  }
  RefreshData();
}

function chooseLibrarySort(mode) {
  if (librarySortModes.indexOf(mode) < 0 || mode === librarySort()) return;
  librarySortMode = mode;
  if (!written(window.external.SetConfigString("library", "sort", mode, appPath + "config.ini"))) {
    AlertOnce(uiText("sortNotSaved"));
  }
  gridTop = 0;
  /* Back at the top: its first rows at once, the other items just after, as
   * at the page's start. */
  RefreshData(true);
  markHeaderMenu();
}

function setShowHidden(on) {
  libraryShowHidden = on;
  gridTop = 0;
  RefreshData(true);
  markHeaderMenu();
}

/* The game menu's entries that say what they will do for this game; the
 * menu, longer than the page's placing of it allows for, moved up to stay
 * inside the window. */
function labelGameMenu() {
  var rec = gameRecord(CheckGameId);
  $("#Btn_Favorite").text(uiText(isFavoriteGame(rec) ? "unfavorite" : "favorite"));
  $("#Btn_Hide").text(uiText(isHiddenGame(rec) ? "unhideGame" : "hideGame"));
  var menu = $("#yjcd");
  var room = $(window).height() - 4;
  if (menu.is(":visible") && menu.offset().top + menu.outerHeight() > room) {
    menu.css("top", Math.max(0, room - menu.outerHeight()));
  }
}

function markHeaderMenu() {
  $("#xla_hidden").toggleClass("checked", libraryShowHidden);
  var mode = librarySort();
  $("#xla a[data-sort]").each(function () {
    $(this).toggleClass("checked", this.getAttribute("data-sort") === mode);
  });
}

function wireLibraryView() {
  /* After the page's own handlers, which set CheckGameId. */
  $("#sortable1, #sortable2").on("contextmenu", "li", labelGameMenu);
  $("#yjcd").on("focusin", function (e) {
    if (e.target === $("#yjcd a")[0]) labelGameMenu();
  });
  $("#Btn_Favorite").on("click", function () { toggleGameFlag(CheckGameId, "Favorite"); });
  $("#Btn_Hide").on("click", function () { toggleGameFlag(CheckGameId, "Hidden"); });
  $("#xla_hidden").on("click", function () {
    $("#xla").hide();
    setShowHidden(!libraryShowHidden);
    return false;
  });
  $("#xla a[data-sort]").on("click", function () {
    $("#xla").hide();
    chooseLibrarySort(this.getAttribute("data-sort"));
    return false;
  });
  /* After a drag, the games shown are matched again in the new order. */
  $(document).on("sortstop", "#sortable2", function () {
    matchGridItems(this);
    layoutGrid();
  });
  markHeaderMenu();
}
