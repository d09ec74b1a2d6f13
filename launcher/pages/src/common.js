/* Common page script of the launcher's pages: program folder, path helpers,
 * id lists, picture names, the alert dialog and the right-click helper.
 * At build time the mouse-wheel plug-in is appended to this file unchanged.
 * Plain functions on purpose: the tests load this file in Node with a fake
 * window.external. */

/* The program folder with its trailing "/", read once. */
var appPath = window.external.GetAppPath(0);

/* Letters and digits that are easy to confuse are left out. */
var randomStringAlphabet = "ABCDEFGHJKMNPQRSTWXYZabcdefhijkmnprstwxyz2345678";

/* The folder part of a path: everything before its last "/". */
function cutFilePath(path) {
  path = String(path);
  return path.substring(0, path.lastIndexOf("/"));
}

/* The file name of a path: everything after its last "/" (the whole text
 * when it has none). */
function cutFileName(path) {
  path = String(path);
  return path.substring(path.lastIndexOf("/") + 1);
}

/* The name a new game gets from its path: the file name up to its first ".". */
function gameNameOf(path) {
  // A desktop entry names itself (its Name=, asked of the launcher).
  if (/\.desktop$/i.test(String(path))) {
    try {
      var own = String(window.external.web_GetGameName(path));
      if (own !== "") return own;
    } catch (e) {
    }
  }
  return cutFileName(path).split(".")[0];
}

/* A file address for a local path, every part escaped, so that spaces,
 * Chinese characters, "#" and "?" in the program folder load unchanged. */
function fileUrl(path) {
  var parts = String(path).split("/");
  for (var i = 0; i < parts.length; i++) {
    parts[i] = encodeURIComponent(parts[i]);
  }
  return "file://" + parts.join("/");
}

/* Shows the default picture in the place of `img`, whose own picture could
 * not be loaded. A new element rather than a new source: the engine draws a
 * frame around a broken picture and, once only the source changes, can
 * leave parts of that frame on screen. */
function showDefaultPicture(img) {
  if (!img.parentNode) {
    img.src = "PNG/#163";
    return;
  }
  var fallback = document.createElement("img");
  fallback.alt = img.alt;
  fallback.src = "PNG/#163";
  img.parentNode.replaceChild(fallback, img);
}

/* True when a SetConfigString answer says the value is on disk (hosts that
 * answer nothing count as written). */
function written(answer) {
  return answer !== 0 && answer !== false;
}

/* Removes item from the id list section/key (exact entries only; a list
 * holding 11 keeps it when 1 is removed). Always writes the list back;
 * false when that write failed. */
function DelIni(section, key, item) {
  var list = window.external.GetConfigString(section, key, "");
  item = String(item);
  if (list.indexOf(item) < 0) {
    return written(window.external.SetConfigString(section, key, list, ""));
  }
  var entries = list.split(",");
  var kept = [];
  for (var i = 0; i < entries.length; i++) {
    if (entries[i] !== item) kept.push(entries[i]);
  }
  return written(window.external.SetConfigString(section, key, kept.join(","), ""));
}

/* Puts item first in the id list section/key, once; limit > 0 keeps only
 * the first limit entries. False when a write failed. */
function AddIni(section, key, item, limit) {
  var removed = DelIni(section, key, item);
  var list = window.external.GetConfigString(section, key, "");
  var result = list === "" ? String(item) : item + "," + list;
  if (limit > 0) {
    result = result.split(",").slice(0, limit).join(",");
  }
  return written(window.external.SetConfigString(section, key, result, "")) && removed;
}

/* One more than the largest id of the list text (entries read as leading
 * decimal numbers, others ignored); 1 for a list without ids. */
function newGameId(list) {
  var entries = String(list).split(",");
  var largest = 0;
  for (var i = 0; i < entries.length; i++) {
    var n = parseInt(entries[i], 10);
    if (!isNaN(n) && n > largest) largest = n;
  }
  return largest + 1;
}

/* A picture name of len characters drawn uniformly from the alphabet. */
function randomString(len) {
  var text = "";
  for (var i = 0; i < len; i++) {
    text += randomStringAlphabet.charAt(
        Math.floor(Math.random() * randomStringAlphabet.length));
  }
  return text;
}

/* Runs an action of the alert dialog: a short statement of the page's own
 * script (for example "DelGame();"), or a function. */
function runAlertAction(action) {
  if (!action) return;
  if (typeof action === "function") {
    action();
  } else {
    (0, eval)(String(action));
  }
}

var alertEnterTimer = null;
/* Where the focus goes back to once the alert is closed: what had it when
 * the alert opened (a caller may name another element). */
var alertReturnFocus = null;

function hideAlert(box) {
  box.hide();
  stopAlertEnter();
  var back = alertReturnFocus;
  alertReturnFocus = null;
  if (back && back.focus && $(back).is(":visible")) back.focus();
}

/* Enter anywhere while the alert dialog is shown acts as its OK button. */
function enterKeyDown(e) {
  if (e.keyCode === 13 && $("#alertBox").is(":visible")) {
    e.preventDefault();
    $("#alert-ok").click();
  }
}

function stopAlertEnter() {
  clearTimeout(alertEnterTimer);
  $(document).off("keydown.alertBox");
}

/* The alert dialog: message shown as text; buttons >= 2 shows "取消".
 * Each call replaces the text, the buttons and the actions. */
function AlertBox(message, okAction, buttons, cancelAction) {
  var box = $("#alertBox");
  stopAlertEnter();
  box.find(".tx_ts").text(message === undefined ? "" : String(message));
  var two = buttons >= 2;
  $("#alert-btn").css("width", two ? "180px" : "80px");
  $("#alert-cc").toggle(two);
  alertReturnFocus = document.activeElement;
  $("#alert-ok").off("click").on("click", function () {
    hideAlert(box);
    runAlertAction(okAction);
    return false;
  });
  $("#alert-cc").off("click").on("click", function () {
    hideAlert(box);
    runAlertAction(cancelAction);
    return false;
  });
  box.find(".btn_close").off("click").on("click", function () {
    hideAlert(box);
    return false;
  });
  box.show();
  $("#alert-btn").focus();
  alertEnterTimer = setTimeout(function () {
    $(document).on("keydown.alertBox", enterKeyDown);
  }, 100);
}

/* AlertBox(message) unless the alert already shows that very message, so
 * that one fault met again and again (every game of an import, every save
 * while the disk is full) reaches the user once. */
function AlertOnce(message) {
  var box = $("#alertBox");
  if (box.is(":visible") && box.find(".tx_ts").text() === String(message)) return;
  AlertBox(message, "", 1);
}

/* No browser context menu: right-clicks on the elements are swallowed. */
function rightClick(selector) {
  $(selector).on("contextmenu", function () {
    return false;
  });
}
