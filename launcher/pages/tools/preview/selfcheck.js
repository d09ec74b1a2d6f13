/* ?scene=check: drives the main page the way a player would and prints
 * "check: ok NAME" or "check: FAIL NAME ..." lines on the console. */
$(window).load(function () {
  if (window.previewQuery.scene !== "check-bad") return;
  var ext = window.external;
  AddMethod("/games/new/new.exe", "1", "新游戏");
  var ok = ext.GetConfigString("GameData", "Data", "") === "{not json" &&
      $("#sortable2 li").length === 1 && $("#sortable2 li span").text() === "新游戏";
  console.log("check: " + (ok ? "ok" : "FAIL") + " unreadable library kept, session goes on");
});

$(window).load(function () {
  if (window.previewQuery.scene !== "check") return;
  var log = window.bridgeLog;
  var ext = window.external;
  function report(name, ok, detail) {
    console.log("check: " + (ok ? "ok " : "FAIL ") + name + (ok ? "" : " " + detail));
  }
  function mouse(type, el, x, y) {
    var ev = document.createEvent("MouseEvents");
    ev.initMouseEvent(type, true, true, window, 0, x, y, x, y, false, false, false, false, 0, null);
    el.dispatchEvent(ev);
  }
  // names are text
  var marked = $("#sortable2 li").filter(function () { return $(this).text().indexOf("<b>") >= 0; });
  report("markup shown literally", marked.length > 0 && marked.find("b").length === 0, marked.length);
  // wheel bounds
  var steps = 0;
  for (var i = 0; i < 400; i++) { scrollGrid(-1); steps++; }
  report("wheel stops at last row", gridTop === -topX && topX === gridHeight - 290, gridTop + " " + topX);
  var lastShown = $("#sortable2 li.inview").last()[0] === $("#sortable2 li").last()[0];
  report("last row laid out", lastShown, "");
  for (i = 0; i < 400; i++) scrollGrid(1);
  report("wheel stops at top", gridTop === 0, gridTop);
  // menu clamp
  var item = $("#sortable2 li").eq(0);
  item.trigger($.Event("contextmenu", { clientX: 100, clientY: 590 }));
  report("menu top clamped to 425", $("#yjcd").css("top") === "425px" && $("#yjcd").is(":visible"), $("#yjcd").css("top"));
  $("body").click();
  report("body click hides menu", !$("#yjcd").is(":visible"), "");
  // duplicate add
  var before = ext.GetConfigString("GameData", "Data", "");
  AddMethod("/games/game1/start.exe", "1");
  report("duplicate refused", $("#alertBox .tx_ts").text() === "游戏已存在，无法继续添加！" &&
         ext.GetConfigString("GameData", "Data", "") === before, "");
  $("#alert-ok").click();
  AddMethod("/GAMES/game1/start.exe", "1");
  var ids = ext.GetConfigString("GameId", "ids", "");
  var newId = ids.split(",")[0];
  report("other case added first, rename opened", $("#cmm").is(":visible") && $("#NewGameName").val() === "start" &&
         JSON.parse(ext.GetConfigString("GameData", "Data", ""))["Game" + newId].Path === "/GAMES/game1/start.exe", ids.slice(0, 20));
  $("#NewGameName").val("");
  $("#button-rename").click();
  report("empty name refused", $("#alertBox").is(":visible") && $("#cmm").is(":visible"), "");
  $("#alert-ok").click();
  $("#NewGameName").val("新的名字 <i>");
  $("#button-rename").click();
  report("renamed", gameRecord(newId).Name === "新的名字 <i>" && !$("#cmm").is(":visible"), "");
  // run: success moves to front of recent, failure alerts
  CheckGameId = "5"; RunGame();
  report("run adds to recent", ext.GetConfigString("LastRunId", "ids", "").split(",")[0] === "5", ext.GetConfigString("LastRunId", "ids", ""));
  CheckGameId = "1"; RunGame();
  report("run failure alert", $("#alertBox .tx_ts").text() === "文件或目录不存在，请重新设置！" && $("#alert-cc").is(":hidden"), "");
  $("#alert-ok").click();
  // delete from recent keeps the game
  CheckGameId = "5"; CheckTableId = "sortable1"; DelGame();
  report("delete from recent", ext.GetConfigString("LastRunId", "ids", "").indexOf("5") < 0 && gameRecord("5") !== null, "");
  CheckGameId = "6"; CheckTableId = "sortable2"; DelGame();
  report("delete from all", gameRecord("6") === null && ("," + ext.GetConfigString("GameId", "ids", "") + ",").indexOf(",6,") < 0, "");
  // alert Enter
  var hit = 0;
  window.enterHit = function () { hit++; };
  AlertBox("按回车", "enterHit();", 2);
  setTimeout(function () {
    var ev = $.Event("keydown", { keyCode: 13 });
    $(document).trigger(ev);
    report("enter confirms alert", hit === 1 && !$("#alertBox").is(":visible"), hit);
    // drag reorders and writes the ids
    var lis = $("#sortable2 li.inview");
    var a = lis.eq(0), b = lis.eq(2);
    var order = ext.GetConfigString("GameId", "ids", "").split(",");
    var pa = a.offset(), pb = b.offset();
    mouse("mousedown", a[0], pa.left + 40, pa.top + 40);
    mouse("mousemove", document, pa.left + 50, pa.top + 40);
    mouse("mousemove", document, pb.left + 60, pb.top + 40);
    mouse("mousemove", document, pb.left + 70, pb.top + 40);
    mouse("mouseup", document, pb.left + 70, pb.top + 40);
    var after = ext.GetConfigString("GameId", "ids", "").split(",");
    report("drag writes new order", after.length === order.length && after[0] !== order[0] &&
           after.slice().sort().join() === order.slice().sort().join(), after.slice(0, 4).join() + " was " + order.slice(0, 4).join());
    // close box
    BtnCloseWindow();
    $("#closeBox input[value='2']").prop("checked", true);
    $("#checkbox_nomes").prop("checked", true);
    $("#closeBox .btn_ok").click();
    report("close box stores exit", ext.GetConfigString("system", "exit", appPath + "config.ini") === "2", "");
    console.log("check: done");
  }, 300);
});
