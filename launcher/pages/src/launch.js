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
  { key: "Wine", input: "#LaunchWine" }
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
  var defaults = launchDefaults(String(rec.Path));
  $("#LaunchEnv").attr("placeholder", uiText("launchEnvHint"));
  $("#LaunchWorkDir").attr("placeholder", uiText("launchDefaultFolder", defaults.WorkDir || ""));
  $("#LaunchWinePrefix").attr("placeholder", uiText("launchDefault", defaults.WinePrefix || ""));
  $("#LaunchWine").attr("placeholder", defaults.Wine ? uiText("launchDefault", defaults.Wine) : uiText("launchNoWine"));
  var envOnly = defaults.DesktopEntry === true;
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
