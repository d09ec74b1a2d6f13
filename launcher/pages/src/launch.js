/* A game's launch settings ("启动设置" in its menu): arguments, environment
 * variables, working folder and, for Windows games, the Wine prefix and the
 * Wine command; for a desktop entry the environment only. Kept in the record as one object "Launch" of strings (a
 * record without it starts as before); the launcher uses it for every start
 * of the game (web_RunGame) and checks it before it is saved. */

var launchFields = [
  { key: "Args", input: "#LaunchArgs" },
  { key: "Env", input: "#LaunchEnv" },
  { key: "WorkDir", input: "#LaunchWorkDir" },
  { key: "WinePrefix", input: "#LaunchWinePrefix" },
  { key: "Wine", input: "#LaunchWine" },
  { key: "Before", input: "#LaunchBefore" },
  { key: "After", input: "#LaunchAfter" },
  { key: "GamescopeWidth", input: "#LaunchGamescopeWidth" },
  { key: "GamescopeHeight", input: "#LaunchGamescopeHeight" }
];
/* Switches: "1" when ticked, absent otherwise (launch_switches.h). */
var launchSwitches = [
  { key: "Gamescope", input: "#LaunchGamescope" },
  { key: "GamescopeFullscreen", input: "#LaunchGamescopeFullscreen" },
  { key: "GameMode", input: "#LaunchGameMode" },
  { key: "MangoHud", input: "#LaunchMangoHud" },
  { key: "Esync", input: "#LaunchEsync" },
  { key: "Fsync", input: "#LaunchFsync" }
];

/* The record's settings as the launcher takes them: the JSON text of
 * "Launch", "" when it has none. */
function launchTextOf(rec) {
  var launch = rec ? rec.Launch : null;
  if (launch === null || typeof launch !== "object") return "";
  return keepRawBytes(JSON.stringify(launch));
}

/* The settings the dialog's inputs hold; null when all are empty. Only the
 * environment applies to a desktop entry (it starts as its own lines say):
 * the other fields are neither shown nor kept for it. */
function launchFromInputs() {
  var launch = {};
  var any = false;
  var envOnly = $("#launchBox").data("envOnly") === true;
  for (var i = 0; i < launchFields.length; i++) {
    if (envOnly && launchFields[i].key !== "Env") continue;
    var value = $(launchFields[i].input).val();
    if (value !== "") {
      launch[launchFields[i].key] = value;
      any = true;
    }
  }
  if (!envOnly) {
    for (var j = 0; j < launchSwitches.length; j++) {
      if ($(launchSwitches[j].input).prop("checked")) {
        launch[launchSwitches[j].key] = "1";
        any = true;
      }
    }
  }
  return any ? launch : null;
}

function launchDefaults(path) {
  try {
    return JSON.parse(window.external.web_LaunchDefaults(path)) || {};
  } catch (e) {
    return {};
  }
}

function LaunchSet_Page(id) {
  var rec = gameRecord(id);
  if (!rec) return;
  var launch = rec.Launch !== null && typeof rec.Launch === "object" ? rec.Launch : {};
  for (var i = 0; i < launchFields.length; i++) {
    var value = launch[launchFields[i].key];
    $(launchFields[i].input).val(typeof value === "string" ? value : "");
  }
  for (var k = 0; k < launchSwitches.length; k++) {
    $(launchSwitches[k].input).prop("checked", launch[launchSwitches[k].key] === "1");
  }
  var defaults = launchDefaults(String(rec.Path));
  $("#LaunchEnv").attr("placeholder", uiText("launchEnvHint"));
  $("#LaunchWorkDir").attr("placeholder", uiText("launchDefaultFolder", defaults.WorkDir || ""));
  $("#LaunchWinePrefix").attr("placeholder", uiText("launchDefault", defaults.WinePrefix || ""));
  $("#LaunchWine").attr("placeholder", defaults.Wine ? uiText("launchDefault", defaults.Wine) : uiText("launchNoWine"));
  if (defaults.Windows === true) fillRunners($("#LaunchWine").val(), defaults.Wine || "");
  var envOnly = defaults.DesktopEntry === true;
  /* A switch shows only when its program is installed, or when the game has it on already. */
  var installed = defaults.Switches || {};
  $("#launchBox .sw-gamescope").toggle(installed.gamescope === true || launch.Gamescope === "1");
  $("#launchBox .sw-gamemoderun").toggle(installed.gamemoderun === true || launch.GameMode === "1");
  $("#launchBox .sw-mangohud").toggle(installed.mangohud === true || launch.MangoHud === "1");
  $("#launchBox .switch-row, #launchBox .hook-row").toggle(!envOnly);
  $("#LaunchBefore").attr("placeholder", uiText("launchBeforeHint"));
  $("#launchBox .wine-row").toggle(defaults.Windows === true && !envOnly);
  $("#LaunchArgs, #LaunchWorkDir").closest(".ck_row").toggle(!envOnly);
  $("#launchBox .ck_hint").toggle(!envOnly); /* about the arguments */
  $("#launchBox").data("game", id).data("envOnly", envOnly).show();
  $(envOnly ? "#LaunchEnv" : "#LaunchArgs").focus();
}

/* Saves the dialog's settings when the launcher can use them; otherwise
 * tells why and keeps the dialog open. */
function LaunchSet_Event() {
  var id = $("#launchBox").data("game");
  var rec = gameRecord(id);
  if (!rec) {
    $("#launchBox").hide();
    return;
  }
  var launch = launchFromInputs();
  var problem = launch ? window.external.web_CheckLaunch(String(rec.Path), JSON.stringify(launch)) : "";
  if (problem !== "") {
    AlertBox(problem);
    return;
  }
  var had = Object.prototype.hasOwnProperty.call(rec, "Launch");
  var old = rec.Launch;
  if (launch) rec.Launch = launch;
  else delete rec.Launch;
  if (!SaveGameData()) {
    if (had) rec.Launch = old;
    else delete rec.Launch;
    return;
  }
  $("#launchBox").hide();
}

function wireLaunchSettings() {
  wirePreparingMarks();
  wirePrefixTools();
  $("#LaunchRunner").on("change", function () { $("#LaunchWine").val($(this).val()); });
  $("#Btn_LaunchSet").on("click", function () { LaunchSet_Page(CheckGameId); });
  $("#launch-ok").on("click", function () {
    LaunchSet_Event();
    return false;
  });
  $("#launchBox .btn_no, #launchBox .btn_close").on("click", function () {
    $("#launchBox").hide();
    return false;
  });
  /* Enter in a one-line input saves; the environment box takes new lines. */
  $("#launchBox input").on("keydown", function (e) {
    if (e.keyCode === 13) {
      LaunchSet_Event();
      return false;
    }
  });
}

/* ---------- a Windows game's own Wine prefix ----------
 * A Windows game added from now on gets a prefix of its own, made by the
 * launcher when its record is made (Launch.WinePrefix), unless Settings chose
 * one shared prefix; it is prepared in the background right after, and its
 * tiles say so meanwhile. A start asked for meanwhile waits for it. */

var preparingGames = {};

/* Settings' default switches (config.ini [switches]) as a new game's
 * "Launch" members: a wrapper only when its program is installed (a start
 * would be refused otherwise), Wine's variables only for a Windows game,
 * none for a desktop entry (it starts as its own lines say). `stored(key)`
 * reads the setting; `defaults` is what web_LaunchDefaults says of the game. */
var defaultSwitchKeys = [
  { key: "Gamescope", program: "gamescope" },
  { key: "GamescopeFullscreen", program: "gamescope" },
  { key: "GamescopeWidth", program: "gamescope", size: true },
  { key: "GamescopeHeight", program: "gamescope", size: true },
  { key: "GameMode", program: "gamemoderun" },
  { key: "MangoHud", program: "mangohud" },
  { key: "Esync", wine: true },
  { key: "Fsync", wine: true }
];

function defaultSwitches(stored, defaults) {
  var on = {};
  if (defaults.DesktopEntry === true) return on;
  var installed = defaults.Switches || {};
  var gamescope = stored("Gamescope") === "1";
  for (var i = 0; i < defaultSwitchKeys.length; i++) {
    var sw = defaultSwitchKeys[i];
    var value = stored(sw.key);
    if (sw.program && installed[sw.program] !== true) continue;
    if (sw.wine && defaults.Windows !== true) continue;
    if (sw.program === "gamescope" && !gamescope) continue;
    if (sw.size ? !/^[1-9][0-9]*$/.test(value) : value !== "1") continue;
    on[sw.key] = value;
  }
  return on;
}

/* The "Launch" a new game's record starts with: its own prefix, Settings'
 * default runner and switches; null for none (nothing set, or no folder
 * could be made: told). */
function newGameLaunch(path, name) {
  var prefix = "";
  try {
    prefix = window.external.web_NewGamePrefix(String(path), String(name));
  } catch (e) {
    prefix = "";
  }
  var launch = {};
  if (prefix) launch.WinePrefix = prefix;
  var stored = function (key) { return window.external.GetConfigString("switches", key, appPath + "config.ini"); };
  var runner = window.external.GetConfigString("wine", "runner", appPath + "config.ini");
  /* What the game is (a folder scan adds many) is asked only when a default needs it. */
  if (runner === "" && !defaultSwitchKeys.some(function (sw) { return stored(sw.key) === "1"; })) {
    return prefix ? launch : null;
  }
  var defaults = launchDefaults(String(path));
  /* Settings' default runner, for Windows games added from now on. */
  if (runner !== "" && defaults.Windows === true) launch.Wine = runner;
  var switches = defaultSwitches(stored, defaults);
  for (var key in switches) launch[key] = switches[key];
  return Object.keys(launch).length ? launch : null;
}

/* A new record that was not saved: its prefix folder, still empty, goes. */
function forgetNewGameLaunch(launch) {
  if (!launch || !launch.WinePrefix) return;
  try {
    window.external.web_DeletePrefix(launch.WinePrefix);
  } catch (e) {
  }
}

/* Right after the record of game `id` was saved. */
function prepareNewGame(id) {
  var rec = gameRecord(id);
  if (!rec || !rec.Launch) return;
  var queued = false;
  try {
    queued = window.external.web_PrepareGame(String(id), String(rec.Path), launchTextOf(rec));
  } catch (e) {
    queued = false;
  }
  if (!queued) return;
  preparingGames[String(id)] = true;
  markPreparingGames();
}

function OnGamePrepared(id, ready, message, logPath) {
  id = String(id);
  delete preparingGames[id];
  markPreparingGames();
  if (ready && ready !== "0") return;
  alertWithGameLog(message, id, logPath);
}

/* The mark on the tiles of the games being prepared; renewed whenever the
 * lists are drawn again. */
function markPreparingGames() {
  var tiles = document.querySelectorAll("#sortable1 > li, #sortable2 > li");
  for (var i = 0; i < tiles.length; i++) {
    var preparing = preparingGames[tiles[i].id] === true;
    if (preparing !== tiles[i].classList.contains("preparing")) tiles[i].classList.toggle("preparing", preparing);
    if (preparing && !tiles[i].hasAttribute("data-preparing")) {
      tiles[i].setAttribute("data-preparing", uiText("gamePreparingMark"));
    }
  }
}

/* Whether a game of the library names this prefix. */
function prefixInUse(prefix) {
  var bare = function (p) { return String(p).replace(/\/+$/, ""); };
  for (var key in gameData) {
    if (!Object.prototype.hasOwnProperty.call(gameData, key)) continue;
    var rec = gameData[key];
    if (rec && rec.Launch && typeof rec.Launch.WinePrefix === "string" && bare(rec.Launch.WinePrefix) === bare(prefix)) {
      return true;
    }
  }
  return false;
}

/* After a game's record was removed: its prefix is offered for deletion when
 * the launcher made it and no other game uses it; a prefix the user chose
 * is never deleted. */
function offerPrefixRemoval(rec) {
  var prefix = rec && rec.Launch && typeof rec.Launch.WinePrefix === "string" ? rec.Launch.WinePrefix : "";
  if (prefix === "" || prefixInUse(prefix)) return;
  var own = false;
  try {
    own = window.external.web_OwnPrefix(prefix);
  } catch (e) {
    own = false;
  }
  if (!own) return;
  AlertBox(uiText("deletePrefixToo", prefix), function () {
    window.external.web_DeletePrefix(prefix);
  }, 2);
}

function wirePreparingMarks() {
  try {
    var ids = window.external.web_PreparingGames();
    if (ids !== "") ids.split(",").forEach(function (id) { preparingGames[id] = true; });
  } catch (e) {
  }
  var lists = [document.getElementById("sortable1"), document.getElementById("sortable2")];
  for (var i = 0; i < lists.length; i++) {
    if (lists[i] && window.MutationObserver) {
      new MutationObserver(markPreparingGames).observe(lists[i], { childList: true });
    }
  }
  markPreparingGames();
}

/* ---------- runners ----------
 * The Wine builds of this machine in the dialog's list, each with its
 * version; one that cannot be used is shown, greyed, with the reason.
 * Choosing one writes its path into "Wine 命令", which still takes any. */
function runnerLabel(runner) {
  var name = runner.kind === "system" ? uiText("runnerSystem") : runner.name;
  var label = runner.version && runner.version !== runner.name ? name + "  " + runner.version : name;
  return runner.problem ? label + "  (" + runner.problem + ")" : label;
}

function fillRunners(current, systemWine) {
  var runners = [];
  try {
    runners = JSON.parse(window.external.web_ListRunners()) || [];
  } catch (e) {
    runners = [];
  }
  var select = $("#LaunchRunner").empty();
  select.append($("<option>").val("").text(uiText("runnerDefault", systemWine || "-")));
  var listed = current === "";
  for (var i = 0; i < runners.length; i++) {
    var option = $("<option>").val(runners[i].program).text(runnerLabel(runners[i]));
    if (runners[i].problem) option.prop("disabled", true);
    if (runners[i].program === current) listed = true;
    select.append(option);
  }
  if (!listed) select.append($("<option>").val(current).text(uiText("runnerOther", current)));
  select.val(current);
}

/* ---------- prefix tools in a Windows game's menu ----------
 * Always with this game's prefix and runner (the launcher reads them from
 * its settings). */
function markPrefixTools() {
  var rec = gameRecord(CheckGameId);
  var windows = rec ? launchDefaults(String(rec.Path)).Windows === true : false;
  var winetricks = false;
  try {
    winetricks = windows && window.external.web_WinetricksInstalled();
  } catch (e) {
    winetricks = false;
  }
  $("#yjcd .wine-only").toggle(windows);
  $("#yjcd .winetricks-only").toggle(winetricks);
}

function runPrefixTool(tool) {
  var rec = gameRecord(CheckGameId);
  if (!rec) return;
  $("#yjcd").hide();
  try {
    window.external.web_PrefixTool(String(rec.Path), launchTextOf(rec), tool);
  } catch (e) {
  }
}

function wirePrefixTools() {
  $("#yjcd .wine-only").hide();
  /* After the page's own handlers, which set CheckGameId. */
  $("#sortable1, #sortable2").on("contextmenu", "li", markPrefixTools);
  $("#yjcd").on("focusin", function (e) {
    if (e.target === $("#yjcd a")[0]) markPrefixTools();
  });
  $("#Btn_Winecfg").on("click", function () { runPrefixTool("winecfg"); });
  $("#Btn_RunInPrefix").on("click", function () { runPrefixTool("run"); });
  $("#Btn_DriveC").on("click", function () { runPrefixTool("drive_c"); });
  $("#Btn_Winetricks").on("click", function () { runPrefixTool("winetricks"); });
}
