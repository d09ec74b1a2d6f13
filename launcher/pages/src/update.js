/* Update check and first run: the first-use guide, the recorded version,
 * the tools server's update check and the start-with-Windows offer.
 * The check's answer is data: its text is parsed, never run. */

/* system/setup as read at this start ("" before FirstUse runs). */
var setup = "";

var updateCheckTimeoutMs = 15000;
var updateFoundText = "有新版本";

function configIniPath() {
  return appPath + "config.ini";
}

function readConfig(section, key) {
  return window.external.GetConfigString(section, key, configIniPath());
}

function writeConfig(section, key, value) {
  window.external.SetConfigString(section, key, value, configIniPath());
}

function FirstUse() {
  setup = readConfig("system", "setup");
  if (setup !== "false") {
    ShowUseHelp();
  }
}

/* The object that a JSONP answer text hands to callbackName, or null when the
 * text has any other form: the callback name (optionally after "/**" + "/" or
 * a "typeof name === 'function' &&" guard), "(", a JSON value, ")", and at
 * most a ";" after it. */
function parseJsonpAnswer(text, callbackName) {
  if (typeof text !== "string" || !callbackName) return null;
  var nameAt = -1;
  var from = 0;
  for (;;) {
    var at = text.indexOf(callbackName, from);
    if (at < 0) return null;
    var rest = text.substring(at + callbackName.length);
    if (/^\s*\(/.test(rest)) {
      nameAt = at;
      break;
    }
    from = at + 1;
  }
  var prefix = text.substring(0, nameAt);
  var guard = new RegExp("^\\s*(?:/\\*\\*/)?\\s*(?:typeof\\s+" +
      callbackName.replace(/[^\w$]/g, "\\$&") +
      "\\s*===?\\s*(['\"])function\\1\\s*&&\\s*)?$");
  if (!guard.test(prefix)) return null;
  var open = text.indexOf("(", nameAt + callbackName.length);
  var close = matchingParen(text, open);
  if (close < 0) return null;
  if (!/^\s*;?\s*$/.test(text.substring(close + 1))) return null;
  try {
    var value = JSON.parse(text.substring(open + 1, close));
    return value !== null && typeof value === "object" ? value : null;
  } catch (e) {
    return null;
  }
}

/* Index of the ")" that closes the "(" at open, skipping JSON strings;
 * -1 when there is none. */
function matchingParen(text, open) {
  var depth = 0;
  var inString = false;
  for (var i = open; i < text.length; i++) {
    var c = text.charAt(i);
    if (inString) {
      if (c === "\\") i++;
      else if (c === "\"") inString = false;
    } else if (c === "\"") {
      inString = true;
    } else if (c === "(") {
      depth++;
    } else if (c === ")") {
      depth--;
      if (depth === 0) return i;
    }
  }
  return -1;
}

/* A callback name of the script library's form, new for every request. */
function jsonpCallbackName() {
  return "jQuery" + ("1.7.2" + Math.random()).replace(/\D/g, "") + "_" +
      new Date().getTime();
}

function updateCheckUrl(version, setupValue, callbackName) {
  return VeltoSites.toolsServer + "/Manager/Update/checkupdate.ashx?ToolId=9" +
      "&ClientVersion=" + version + "&SetUp=" + setupValue +
      "&callback=" + callbackName + "&_=" + new Date().getTime();
}

/* Sends the check without waiting; onAnswer gets the parsed object. No
 * answer (unreachable server, bad text, error status, time-out) calls
 * onNoAnswer, when given, once. */
function requestUpdateCheck(version, setupValue, onAnswer, onNoAnswer) {
  var name = jsonpCallbackName();
  var done = false;
  function noAnswer() {
    if (done) return;
    done = true;
    if (onNoAnswer) onNoAnswer();
  }
  try {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", updateCheckUrl(version, setupValue, name), true);
    xhr.timeout = updateCheckTimeoutMs;
    xhr.onload = function () {
      var answer = xhr.status === 200 ? parseJsonpAnswer(xhr.responseText, name) : null;
      if (!answer) {
        noAnswer();
        return;
      }
      done = true;
      onAnswer(answer);
    };
    xhr.onerror = noAnswer;
    xhr.ontimeout = noAnswer;
    xhr.send();
  } catch (e) {
    noAnswer();
  }
}

function showClientVersion(version) {
  var shown = document.getElementById("ClientVersion");
  if (shown) shown.textContent = version;
}

/* flag "1": the start-up check; "2": asked for by the user. */
function AutoCheck(flag) {
  var version = window.external.web_GetClientVersion();
  showClientVersion(version);
  writeConfig("veltover", "version", version);
  /* The user's own check says that it runs, and says so when the server
   * does not answer; the start-up check stays silent then. */
  var asked = String(flag) === "2";
  if (asked) AlertBox(uiText("updateChecking"));
  requestUpdateCheck(version, setup, function (answer) {
    onUpdateAnswer(flag, answer);
  }, asked ? function () { AlertBox(uiText("updateUnreachable")); } : null);
  writeConfig("system", "setup", "false");
}

function onUpdateAnswer(flag, answer) {
  var found = answer.Data === updateFoundText;
  if (String(flag) === "1") {
    if (found) Update();
    else MesBoxAutoRun();
  } else if (found) {
    AlertBox(uiText("updateFound"), "external.web_UpdateBegin();", 2);
  } else {
    AlertBox(uiText("noUpdate"));
  }
}

/* A start-up check found an update: act by system/update. */
function Update() {
  var mode = readConfig("system", "update");
  if (mode === "1") {
    window.external.web_UpdateBegin();
  } else if (mode === "2") {
    MesBoxAutoRun();
  } else {
    AlertBox(uiText("updateFound"), "external.web_UpdateBegin();", 2,
        "MesBoxAutoRun();");
  }
}

/* The launcher fetches its missing updater (after web_UpdateBegin): how far
   it is, in a line at the foot of the window until the launcher hands over.
   percent: 0 to 100, or -1 while the size is unknown. */
function OnUpdaterProgress(percent) {
  var line = document.getElementById("updaterProgress");
  if (!line) {
    line = document.createElement("div");
    line.id = "updaterProgress";
    line.style.cssText = "position:fixed;left:0;right:0;bottom:0;z-index:10000;padding:6px;" +
        "background:rgba(0,0,0,0.75);color:#fff;text-align:center;font-size:12px";
    document.body.appendChild(line);
  }
  line.textContent = percent >= 0 ? uiText("updaterFetching", percent) : uiText("updaterFetchingStarted");
}

/* The start-with-Windows offer, made at most once. */
function MesBoxAutoRun() {
  if (readConfig("system", "showAutoRun") !== "false" &&
      readConfig("system", "run") !== "1") {
    AlertBox(uiText("offerAutoRun"), "SetAutoRun();", 2);
  }
  writeConfig("system", "showAutoRun", "false");
}

function SetAutoRun() {
  writeConfig("system", "run", "1");
  window.external.web_SetAutoRun("1");
}
