/* A game's life beyond its start: the mark on the tiles of a running game,
 * the question before a second copy, "停止游戏", failed starts explained,
 * the log window ("查看日志") and "复制启动命令". The launcher follows every
 * game it starts and calls OnGameRunning(id, 1) when its first session
 * starts, OnGameRunning(id, 0) when its last has ended, and
 * OnGameStartFailed(id, message, logPath) for a start that failed. */

var runningGames = {};

function OnGameRunning(id, running) {
  id = String(id);
  if (running && running !== "0") runningGames[id] = true;
  else delete runningGames[id];
  markRunningGames();
}

/* The mark on the tiles of the running games, both lists; the lists are
 * drawn again often (RefreshData, search, scrolling), so the marks are
 * renewed whenever their children change. */
function markRunningGames() {
  var tiles = document.querySelectorAll("#sortable1 > li, #sortable2 > li");
  for (var i = 0; i < tiles.length; i++) {
    var running = runningGames[tiles[i].id] === true;
    if (running !== tiles[i].classList.contains("running")) tiles[i].classList.toggle("running", running);
    if (running && !tiles[i].hasAttribute("data-running")) tiles[i].setAttribute("data-running", uiText("gameRunningMark"));
  }
}

/* True when the game runs: the player is asked whether to start another
 * copy ("取消" is the default, also for Enter); the caller starts nothing. */
function askBeforeSecondCopy(id) {
  var running = false;
  try {
    running = window.external.web_GameRunning(String(id));
  } catch (e) {
    running = false;
  }
  if (!running) return false;
  AlertBox(uiText("gameRunningAgain"), function () {
    CheckGameId = id;
    RunGameX(true);
  }, 2);
  clearTimeout(alertEnterTimer);
  alertEnterTimer = setTimeout(function () {
    $(document).on("keydown.alertBox", function (e) {
      if (e.keyCode === 13 && $("#alertBox").is(":visible")) {
        e.preventDefault();
        $("#alert-cc").click();
      }
    });
  }, 100);
  $("#alert-cc").focus();
  return true;
}

/* A started game moves to the recent row at once; a failed start puts the
 * row back as it was, unless something else changed it meanwhile. */
var recentBeforeStart = {};

function keepRecentUntilStarted(id, before) {
  recentBeforeStart[String(id)] = {
    before: before,
    after: window.external.GetConfigString("LastRunId", "ids", "")
  };
}

/* A start can fail before its click has finished: the launcher's answer
 * arrives while the page still waits in web_RunGame. The click then leaves
 * the recent row alone (startFailedDuringClick). */
var failedDuringClick = {};

function startFailedDuringClick(id) {
  id = String(id);
  var failed = failedDuringClick[id] === true;
  delete failedDuringClick[id];
  return failed;
}

function OnGameStartFailed(id, message, logPath) {
  id = String(id);
  var recent = recentBeforeStart[id];
  delete recentBeforeStart[id];
  if (!recent) failedDuringClick[id] = true;
  if (recent && window.external.GetConfigString("LastRunId", "ids", "") === recent.after) {
    window.external.SetConfigString("LastRunId", "ids", recent.before, "");
    RefreshData();
  }
  alertWithGameLog(message, id, logPath);
}

/* The alert of a failure, with "查看日志" for the game's log when it has one. */
function alertWithGameLog(message, id, logPath) {
  AlertBox(message, "", 1);
  if (!logPath) return;
  var link = $("<a class=\"log_link\" href=\"javascript:;\"></a>").text(uiText("viewLog"));
  link.on("click", function () {
    $("#alert-ok").click();
    showGameLog(id);
    return false;
  });
  $("#alertBox .tx_ts").append(link);
}

/* The log window: the latest start's output, newest at the bottom, with
 * the file's path. */
function showGameLog(id) {
  var log = { path: "", text: "" };
  try {
    log = JSON.parse(window.external.web_GameLog(String(id)));
  } catch (e) {
  }
  var box = $("#gameLogBox");
  if (box.length === 0) {
    box = $("<div id=\"gameLogBox\" class=\"ck1\" role=\"dialog\">" +
            "<div class=\"ck_title\"><span class=\"log_title\"></span><a class=\"btn_close\" href=\"javascript:;\"></a></div>" +
            "<div class=\"ck_body\"><p class=\"log_path\"></p><pre tabindex=\"0\"></pre></div>" +
            "<div class=\"ck_btns\"><a class=\"but1\" href=\"javascript:;\"></a></div></div>");
    box.find(".log_title").text(uiText("gameLogTitle"));
    box.find(".but1").text(uiText("ok"));
    box.find(".btn_close, .but1").on("click", function () {
      box.hide();
      return false;
    });
    box.on("keydown", function (e) {
      if (e.keyCode === 27) {
        box.hide();
        return false;
      }
    });
    $("body").append(box);
  }
  var rec = gameRecord(String(id));
  box.find(".log_title").text(uiText("gameLogTitle") + (rec && rec.Name ? " - " + rec.Name : ""));
  box.find(".log_path").text(log.path || "");
  box.find("pre").text(log.text !== "" ? log.text : uiText("gameLogEmpty"));
  box.show();
  var pre = box.find("pre")[0];
  pre.scrollTop = pre.scrollHeight;
  pre.focus();
}

function stopCheckedGame() {
  try {
    window.external.web_StopGame(String(CheckGameId));
  } catch (e) {
  }
}

function copyCheckedGameCommand() {
  var rec = gameRecord(CheckGameId);
  if (!rec) return;
  var copied = false;
  try {
    copied = window.external.web_CopyGameCommand(String(CheckGameId), String(rec.Path), launchTextOf(rec));
  } catch (e) {
    copied = false;
  }
  // A failed clipboard was told by the launcher; a game without a command here.
  if (copied) AlertBox(uiText("commandCopied"), "", 1);
  else if (!$("#alertBox").is(":visible")) AlertBox(uiText("noCommand"), "", 1);
}

/* "创建桌面快捷方式": an entry of the applications menu that starts the game
 * through the launcher; it goes when the game is removed. */
function createCheckedGameShortcut() {
  var created = false;
  try {
    created = window.external.web_CreateShortcut(String(CheckGameId));
  } catch (e) {
    created = false;
  }
  AlertBox(uiText(created ? "shortcutCreated" : "shortcutFailed"), "", 1);
}

function removeGameShortcut(id) {
  try {
    window.external.web_RemoveShortcut(String(id));
  } catch (e) {
  }
}

/* The game menu: "停止游戏" only while the game runs, and the whole menu
 * kept inside the window (it is taller than it was). */
function fitGameMenu(menu) {
  if (!$(menu).is(":visible")) return;
  $(menu).find(".running-only").toggle(runningGames[String(CheckGameId)] === true);
  var bottom = $(menu).offset().top + $(menu).outerHeight();
  var room = $(window).height() - 4;
  if (bottom > room) $(menu).css("top", Math.max(0, parseInt($(menu).css("top"), 10) - (bottom - room)));
}

$(function () {
  var menu = document.getElementById("yjcd");
  if (menu && window.MutationObserver) {
    new MutationObserver(function () { fitGameMenu(menu); }).observe(menu, { attributes: true, attributeFilter: ["style"] });
  }
  var lists = [document.getElementById("sortable1"), document.getElementById("sortable2")];
  for (var i = 0; i < lists.length; i++) {
    if (lists[i] && window.MutationObserver) {
      new MutationObserver(markRunningGames).observe(lists[i], { childList: true });
    }
  }
  $("#Btn_StopGame").on("click", function () { stopCheckedGame(); });
  $("#Btn_GameLog").on("click", function () { showGameLog(CheckGameId); });
  $("#Btn_CopyCommand").on("click", function () { copyCheckedGameCommand(); });
  $("#Btn_Shortcut").on("click", function () { createCheckedGameShortcut(); });
});
