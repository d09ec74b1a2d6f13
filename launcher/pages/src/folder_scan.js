/* "添加文件夹": the user picks a folder, the launcher looks for games below
 * it on a worker of its own and reports back through OnFolderScan; the page
 * lists what was found with the games' own pictures and check boxes, and
 * adds the chosen ones by the rules of adding one game (addGameRecord).
 * Installers, uninstallers, redistributables and helpers never reach the
 * list: the launcher leaves them out. */

var folderScan = { running: false, adding: false, counts: null, rows: 0 };

/* The button of the add dialog. */
function AddFolder() {
  var folder = window.external.web_PickGameFolder();
  if (folder === "") return;
  $("#tjyx").hide();
  startFolderScan(folder);
}

function startFolderScan(folder) {
  $("#wjj-list").empty();
  $("#wjj-all").prop("checked", true);
  folderScan = { running: true, adding: false, counts: null, rows: 0 };
  showScannedFolder(folder);
  $("#wjj-status").text(uiText("folderScanning", 0, 0));
  $("#wjj-bar").addClass("busy");
  $("#wjj-stop").text(uiText("folderStopScan"));
  $("#wjj").show();
  if (window.external.web_ScanFolder(folder) !== 1) {
    folderScan.running = false;
    $("#wjj").hide();
    AlertBox(uiText("folderCannotRead"));
    return false;
  }
  return true;
}

/* The folder being read, cut at its start when it is long (the line runs
 * right to left; the marks keep the path itself left to right). */
function showScannedFolder(folder) {
  $("#wjj-folder").text("\u200e" + folder + "\u200e").attr("title", folder);
}

/* Called by the launcher: "found" (a JSON list of games), "progress" and
 * "done" (JSON counts). */
function OnFolderScan(event, text) {
  var data;
  try {
    data = JSON.parse(text);
  } catch (e) {
    return;
  }
  if (event === "found") {
    var list = document.getElementById("wjj-list");
    var rows = document.createDocumentFragment();
    for (var i = 0; i < data.length; i++) rows.appendChild(makeFoundRow(data[i]));
    list.appendChild(rows);
  } else if (event === "progress") {
    folderScan.counts = data;
    $("#wjj-status").text(uiText("folderScanning", data.entries, data.found));
    showScannedFolder(String(data.folder));
  } else if (event === "done") {
    folderScan.running = false;
    folderScan.counts = data;
    showFolderScanEnd(data, "done");
    if (data.rootUnreadable) {
      $("#wjj").hide();
      AlertBox(uiText("folderCannotRead"));
    }
  }
}

/* One game found: check box, picture, name and path; a game already in the
 * library is shown but cannot be chosen. */
function makeFoundRow(game) {
  var path = String(game.path);
  var name = game.name ? String(game.name) : gameNameOf(path);
  var li = document.createElement("li");
  var box = document.createElement("input");
  box.type = "checkbox";
  var known = hasGamePath(path);
  box.checked = !known && $("#wjj-all").prop("checked");
  box.disabled = known;
  var img = document.createElement("img");
  img.alt = "";
  img.onerror = function () {
    this.onerror = null;
    showDefaultPicture(this);
  };
  img.src = game.icon ? String(game.icon) : "PNG/#163";
  var title = document.createElement("span");
  title.className = "wjj_name";
  title.textContent = name;
  var where = document.createElement("span");
  where.className = "wjj_path";
  where.textContent = path;
  li.appendChild(box);
  li.appendChild(img);
  li.appendChild(title);
  if (known) {
    var tag = document.createElement("em");
    tag.textContent = uiText("folderGameInLibrary");
    li.appendChild(tag);
    li.className = "known";
  }
  li.appendChild(where);
  li.title = path;
  $(li).data("game", { path: path, name: name });
  folderScan.rows++;
  return li;
}

function showFolderScanEnd(counts, how) {
  $("#wjj-bar").removeClass("busy");
  $("#wjj-stop").text(uiText("giveUp"));
  var text = uiText(how === "done" ? "folderScanDone" : "folderScanStopped", counts.found);
  if (counts.skipped > 0) text += uiText("folderScanSkipped", counts.skipped);
  /* Then the limits met and the folders left out, each a sentence. */
  var more = [];
  if (counts.entryLimit) more.push(uiText("folderScanEntryLimit", counts.entries));
  else if (counts.foundLimit) more.push(uiText("folderScanFoundLimit", counts.found));
  if (counts.unreadable > 0) more.push(uiText("folderScanUnreadable", counts.unreadable));
  if (more.length > 0) text = uiText("sentenceThenMore", text, more.reduce(function (all, next) {
    return uiText("sentenceNext", all, next);
  }));
  if (folderScan.rows === 0 && how === "done" && !counts.rootUnreadable) text = uiText("folderScanNone");
  $("#wjj-status").text(text);
  $("#wjj-folder").text("");
}

function stopFolderScan() {
  if (!folderScan.running) return;
  folderScan.running = false;
  window.external.web_CancelFolderScan();
  showFolderScanEnd(folderScan.counts || { found: folderScan.rows, skipped: 0 }, "stopped");
}

function closeFolderScan() {
  if (folderScan.adding) return;
  stopFolderScan();
  $("#wjj").hide();
  $("#wjj-list").empty();
}

/* Adds the chosen games (type "1", named as found, so no rename dialog) in
 * slices, so that a long list keeps the page responsive; then one refresh
 * and one message. */
var addSlice = 20;

function addChosenGames() {
  if (folderScan.adding) return;
  var chosen = $("#wjj-list input:checked:enabled").closest("li").get();
  if (chosen.length === 0) {
    AlertBox(uiText("folderNothingChosen"));
    return;
  }
  stopFolderScan();
  folderScan.adding = true;
  var tally = { added: 0, existed: 0, failed: "" };
  var next = 0;
  (function addSome() {
    for (var end = Math.min(next + addSlice, chosen.length); next < end; next++) {
      var game = $(chosen[next]).data("game");
      var result = addImportedGame(game);
      if (result.status === "added") tally.added++;
      else if (result.status === "exists") tally.existed++;
      else {
        tally.failed = result.status;  /* the library cannot take more now */
        break;
      }
    }
    if (!tally.failed && next < chosen.length) {
      $("#wjj-status").text(uiText("folderAdding", next, chosen.length));
      setTimeout(addSome, 0);
      return;
    }
    folderScan.adding = false;
    closeFolderScan();
    RefreshData();
    if (tally.failed === "unreadable") {
      AlertOnce(libraryUnreadableText());
      return;
    }
    var message = uiText("folderAdded", tally.added);
    if (tally.existed > 0) message = uiText("sentenceNext", message, uiText("folderExisted", tally.existed));
    AlertBox(message);
  })();
}

function wireFolderScan() {
  $("#btn_addfolder").on("click", function () {
    AddFolder();
    return false;
  });
  $("#wjj-add").on("click", function () {
    addChosenGames();
    return false;
  });
  $("#wjj-stop").on("click", function () {
    if (folderScan.running) stopFolderScan();
    else closeFolderScan();
    return false;
  });
  $("#wjj .btn_close").on("click", function () {
    closeFolderScan();
    return false;
  });
  $("#wjj-all").on("change", function () {
    $("#wjj-list input:enabled").prop("checked", this.checked);
  });
  /* A click on a row toggles its box. */
  $("#wjj-list").on("click", "li", function (e) {
    if (e.target.nodeName === "INPUT") return;
    var box = $(this).find("input");
    if (!box.prop("disabled")) box.prop("checked", !box.prop("checked"));
  });
  /* Escape closes the dialog and stops the scan, unless something above it
   * took the key. */
  $(document).on("keydown", function (e) {
    if (e.keyCode !== 27 || e.isDefaultPrevented() || !$("#wjj").is(":visible")) return;
    if ($("#alertBox").is(":visible")) return;
    closeFolderScan();
    return false;
  });
}
