/* "从其他启动器导入" in the add dialog: the launcher lists the games other
 * launchers on this machine know (reading their files only,
 * web_FindOtherLaunchers); they show in the folder scan's list with their
 * source, those of the library as "已在游戏库中", and the ticked ones are added
 * by the same rules; a bottle's program gets the bottle as its Wine prefix
 * (its launch settings). A game another launcher must start gets a desktop entry
 * of the launcher's own that runs that launcher's command
 * (web_ImportEntry), written when the game is added. */

/* The list's rows: the found games with their source. */
function importRows(found) {
  var rows = document.createDocumentFragment();
  for (var i = 0; i < found.length; i++) {
    var g = found[i];
    if (!g || typeof g.path !== "string" || g.path === "") continue;
    var li = makeFoundRow({ path: g.path, name: String(g.name) });
    var source = document.createElement("em");
    source.className = "wjj_source";
    source.textContent = g.source === "desktop" ? uiText("kindDesktop") : String(g.source);
    li.insertBefore(source, li.querySelector(".wjj_path"));
    /* What starts it: the program, or the other launcher's command. */
    if (g.command) li.querySelector(".wjj_path").textContent = String(g.command);
    $(li).data("game", { path: g.path, name: String(g.name), command: String(g.command || ""),
                         prefix: String(g.prefix || "") });
    rows.appendChild(li);
  }
  return rows;
}

function ImportFromOtherLaunchers() {
  var found;
  try {
    found = JSON.parse(window.external.web_FindOtherLaunchers());
  } catch (e) {
    found = null;
  }
  $("#tjyx").hide();
  if (!found || !(found.games instanceof Array)) {
    AlertBox(uiText("importFailed"));
    return;
  }
  $("#wjj-list").empty();
  $("#wjj-all").prop("checked", true);
  folderScan = { running: false, adding: false, counts: null, rows: 0 };
  $("#wjj-title").text(uiText("importOthers"));
  $("#wjj-folder").text("");
  $("#wjj-bar").removeClass("busy");
  $("#wjj-stop").text(uiText("giveUp"));
  document.getElementById("wjj-list").appendChild(importRows(found.games));
  var status = folderScan.rows === 0 ? uiText("importNone") : uiText("folderScanDone", folderScan.rows);
  $("#wjj-status").text(status);
  $("#wjj").show();
  if (found.problems instanceof Array && found.problems.length > 0) {
    AlertBox(uiText("importUnreadable", found.problems.join(uiText("categorySeparator"))));
  }
}

/* Adds one listed game of another launcher (see addGameRecord). */
function addImportedGame(game) {
  if (!game.command) {
    var added = addGameRecord(game.path, "1", game.name);
    /* A bottle's program runs in its bottle. */
    var rec = added.status === "added" && game.prefix ? gameRecord(added.id) : null;
    if (rec) {
      rec.Launch = { WinePrefix: game.prefix };
      if (!SaveGameData()) delete rec.Launch;
    }
    return added;
  }
  if (!gameDataWritable) return { status: "unreadable" };
  if (hasGamePath(game.path)) return { status: "exists" };
  var path = window.external.web_ImportEntry(game.name, game.command);
  if (path === "") {
    AlertOnce(libraryNotSavedText);
    return { status: "unsaved" };
  }
  return addGameRecord(path, "1", game.name);
}

function wireImport() {
  $("#btn_import").on("click", function () {
    ImportFromOtherLaunchers();
    return false;
  });
  /* The dialog is the folder scan's: its own title again for a scan. */
  $("#btn_addfolder").on("click", function () {
    $("#wjj-title").text(uiText("addFolder"));
  });
}
