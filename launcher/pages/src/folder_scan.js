/* "添加文件夹": the user picks a folder, the launcher looks for games below
 * it on a worker of its own and reports back through OnFolderScan; the page
 * lists what was found with the games' own pictures and check boxes, and
 * adds the chosen ones by the rules of adding one game (addGameRecord).
 * Installers, uninstallers, redistributables and helpers never reach the
 * list: the launcher leaves them out. */

/* Every text of the folder scan, in one place. {name} is filled in. */
var FolderScanTexts = {
  title: "添加文件夹",
  scanning: "正在查找游戏……已查看 {entries} 个文件，找到 {found} 个游戏",
  done: "查找完成：找到 {found} 个游戏",
  stopped: "已停止查找：找到 {found} 个游戏",
  skipped: "，跳过了 {skipped} 个安装、卸载程序或工具",
  none: "这个文件夹里没有找到游戏。",
  entryLimit: "文件太多，只查看了前 {entries} 个。",
  foundLimit: "游戏太多，只列出前 {found} 个。",
  unreadable: "有 {unreadable} 个文件夹无法读取，已跳过。",
  cannotRead: "无法读取这个文件夹，请重新选择！",
  inLibrary: "已在游戏库中",
  selectAll: "全选",
  add: "添加选中的游戏",
  stop: "停止查找",
  close: "放弃",
  nothingChosen: "请勾选要添加的游戏。",
  adding: "正在添加游戏……{done}/{total}",
  added: "已添加 {added} 个游戏。",
  existed: "{existed} 个游戏已存在，未重复添加。"
};

function folderScanText(key, values) {
  return FolderScanTexts[key].replace(/\{(\w+)\}/g, function (all, name) {
    return values && values[name] !== undefined ? String(values[name]) : all;
  });
}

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
  $("#wjj-status").text(folderScanText("scanning", { entries: 0, found: 0 }));
  $("#wjj-bar").addClass("busy");
  $("#wjj-stop").text(FolderScanTexts.stop);
  $("#wjj").show();
  if (window.external.web_ScanFolder(folder) !== 1) {
    folderScan.running = false;
    $("#wjj").hide();
    AlertBox(FolderScanTexts.cannotRead);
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
    $("#wjj-status").text(folderScanText("scanning", data));
    showScannedFolder(String(data.folder));
  } else if (event === "done") {
    folderScan.running = false;
    folderScan.counts = data;
    showFolderScanEnd(data, "done");
    if (data.rootUnreadable) {
      $("#wjj").hide();
      AlertBox(FolderScanTexts.cannotRead);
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
    this.src = "PNG/#163";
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
    tag.textContent = FolderScanTexts.inLibrary;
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
  $("#wjj-stop").text(FolderScanTexts.close);
  var text = folderScanText(how, counts);
  if (counts.skipped > 0) text += folderScanText("skipped", counts);
  if (counts.entryLimit) text += "。" + folderScanText("entryLimit", counts);
  else if (counts.foundLimit) text += "。" + folderScanText("foundLimit", counts);
  if (counts.unreadable > 0) text += (/。$/.test(text) ? "" : "。") + folderScanText("unreadable", counts);
  if (folderScan.rows === 0 && how === "done" && !counts.rootUnreadable) text = FolderScanTexts.none;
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
    AlertBox(FolderScanTexts.nothingChosen);
    return;
  }
  stopFolderScan();
  folderScan.adding = true;
  var tally = { added: 0, existed: 0, failed: "" };
  var next = 0;
  (function addSome() {
    for (var end = Math.min(next + addSlice, chosen.length); next < end; next++) {
      var game = $(chosen[next]).data("game");
      var result = addGameRecord(game.path, "1", game.name);
      if (result.status === "added") tally.added++;
      else if (result.status === "exists") tally.existed++;
      else {
        tally.failed = result.status;  /* the library cannot take more now */
        break;
      }
    }
    if (!tally.failed && next < chosen.length) {
      $("#wjj-status").text(folderScanText("adding", { done: next, total: chosen.length }));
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
    var message = folderScanText("added", tally);
    if (tally.existed > 0) message += folderScanText("existed", tally);
    AlertBox(message);
  })();
}

function wireFolderScan() {
  $("#wjj-title").text(FolderScanTexts.title);
  $("#wjj-all-text").text(FolderScanTexts.selectAll);
  $("#wjj-add").text(FolderScanTexts.add);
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
