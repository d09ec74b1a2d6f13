/* The list view of the all-games grid: one row per game with its picture,
 * name, play time, last played, categories and kind; the column heads sort.
 * It is the grid itself with one column of short rows (gridColumns,
 * gridRowHeight), so that the keyboard, the controller, the menu, starting a
 * game and the rows laid out only in view work the same. The choice is kept
 * in config.ini ([library] view=list). */

var libraryListView = false;
var gridTileLayout = { columns: 7, rowHeight: 95 };
var listRowHeight = 29;

/* ---------- rows (no page needed) ---------- */

/* What starts the game: "windows", "desktop" or "linux", by its file's name
 * (the page cannot read the file; the launcher decides again at each start),
 * or the other launcher that does ("steam", "lutris", "heroic"). */
function gameKind(rec) {
  var path = rec && rec.Path !== undefined ? String(rec.Path).toLowerCase() : "";
  /* Games another launcher starts, through an entry "从其他启动器导入" made. */
  var other = /\/imported\/(steam|lutris|heroic)-[^\/]*\.desktop$/.exec(path);
  if (other) return other[1];
  if (/\.(exe|msi|bat|lnk)$/.test(path)) return "windows";
  if (/\.desktop$/.test(path)) return "desktop";
  return "linux";
}

var otherLauncherNames = { steam: "Steam", lutris: "Lutris", heroic: "Heroic" };

function gameKindText(rec) {
  var kind = gameKind(rec);
  if (Object.prototype.hasOwnProperty.call(otherLauncherNames, kind)) return otherLauncherNames[kind];
  return uiText(kind === "windows" ? "kindWindows" : kind === "desktop" ? "kindDesktop" : "kindLinux");
}

/* The texts of a row's cells after the name: play time, last played (a date
 * or ""), categories, kind. */
function listCellTexts(rec) {
  var at = playNumber(rec.LastPlayed);
  var day = "";
  if (at > 0) {
    var d = new Date(at * 1000);
    day = d.getFullYear() + "-" + twoDigits(d.getMonth() + 1) + "-" + twoDigits(d.getDate());
  }
  return [playDurationText(playSeconds(rec)), day, recordTags(rec).join(uiText("categorySeparator")),
          gameKindText(rec)];
}

/* "3 小时 12 分", "12 分钟", "不到 1 分钟"; "" for none. */
function playDurationText(seconds) {
  if (!(seconds > 0)) return "";
  var minutes = Math.floor(seconds / 60);
  var hours = Math.floor(minutes / 60);
  minutes = minutes % 60;
  if (hours > 0 && minutes > 0) return uiText("durationHoursMinutes", hours, minutes);
  if (hours > 0) return uiText("durationHours", hours);
  if (minutes > 0) return uiText("durationMinutes", minutes);
  return uiText("durationUnderMinute");
}

/* ---------- the page ---------- */

function libraryViewStored() {
  return window.external.GetConfigString("library", "view", appPath + "config.ini") === "list";
}

/* Sets the grid's geometry for the view; the caller refreshes. */
function applyLibraryView(list) {
  libraryListView = list;
  gridColumns = list ? 1 : gridTileLayout.columns;
  gridRowHeight = list ? listRowHeight : gridTileLayout.rowHeight;
  gridFirstRows = Math.ceil(290 / gridRowHeight) + 1;
  $("#game-all, #all-title").toggleClass("listview", list);
}

/* Fills a list row's cells when it first comes into view. */
function fillListCells(li, rec) {
  if (!libraryListView || li.getAttribute("data-cells") === "1") return;
  li.setAttribute("data-cells", "1");
  var texts = listCellTexts(rec);
  var classes = ["c_time", "c_last", "c_tags", "c_kind"];
  for (var i = 0; i < texts.length; i++) {
    var cell = document.createElement("em");
    cell.className = classes[i];
    cell.textContent = texts[i];
    if (i === 2) cell.title = texts[i];
    li.appendChild(cell);
  }
}

function chooseLibraryView(list) {
  if (list === libraryListView) return;
  if (!written(window.external.SetConfigString("library", "view", list ? "list" : "grid", appPath + "config.ini"))) {
    AlertOnce(uiText("sortNotSaved"));
  }
  applyLibraryView(list);
  gridTop = 0;
  RefreshData(true); /* the first rows at once, as in chooseLibrarySort */
  markListHeads();
  $("#xla_listview").toggleClass("checked", list);
}

function markListHeads() {
  var mode = librarySort();
  $("#list-heads a[data-sort]").each(function () {
    $(this).toggleClass("sorted", this.getAttribute("data-sort") === mode);
  });
}

/* How long switching the view takes, layout included, in milliseconds. */
function MeasureViewSwitch(list) {
  var start = performance.now();
  chooseLibraryView(list);
  document.body.offsetHeight;
  return performance.now() - start;
}

/* How long sorting the grid by `mode` takes, layout included. */
function MeasureSort(mode) {
  var start = performance.now();
  chooseLibrarySort(mode);
  document.body.offsetHeight;
  return performance.now() - start;
}

/* The stored view, before the page's first RefreshData (ready handlers run
 * in the order they were added, and this script comes before the page's). */
if (typeof $ === "function") {
  $(function () {
    if (libraryViewStored()) applyLibraryView(true);
  });
}

function wireListView() {
  $("#game-all, #all-title").toggleClass("listview", libraryListView);
  $("#xla_listview").toggleClass("checked", libraryListView).on("click", function () {
    $("#xla").hide();
    chooseLibraryView(!libraryListView);
    return false;
  });
  $("#list-heads a[data-sort]").on("click", function () {
    chooseLibrarySort(this.getAttribute("data-sort"));
    markListHeads();
    return false;
  });
  markListHeads();
}
