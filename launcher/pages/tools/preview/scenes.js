/* Opens the dialog or state named by ?scene= once the page is ready. */
$(window).load(function () {
  var scene = window.previewQuery.scene;
  var at = function (sel) { return $(sel).offset(); };
  if (scene === "add") $("#tjyx").show();
  if (scene === "rename") ReName_Page("3", "绿茵传奇");
  if (scene === "close") BtnCloseWindow();
  if (scene === "alert") AlertBox("确定要删除该游戏图标？", "DelGame();", 2);
  if (scene === "alert1") AlertBox("文件或目录不存在，请重新设置！");
  if (scene === "menu" || scene === "menu-bottom") {
    var item = $("#sortable2 li").eq(scene === "menu" ? 9 : 16);
    var o = item.offset();
    item.trigger($.Event("contextmenu", { clientX: o.left + 50, clientY: o.top + 60 }));
    item.trigger("mouseenter");
  }
  if (scene === "xla") $("#MenuBtn").click();
  if (scene === "hover") {
    $("#sortable2 li").eq(2).trigger("mouseenter");
    $("#nav_set").trigger("mouseenter");
    $("#sortable1 li").eq(1).trigger("mousedown");
  }
  if (scene === "scroll") {
    for (var i = 0; i < (parseInt(window.previewQuery.steps || "3", 10)); i++) scrollGrid(-1);
  }
  if (scene === "guide2") { $("#usehelp").show(); nextHelpImage(); }
});
$(window).load(function () {
  if (window.previewQuery.scene !== "bench") return;
  var runs = [];
  for (var i = 0; i < 5; i++) runs.push(MeasureRefresh());
  runs.sort(function (a, b) { return a - b; });
  console.log("refresh_" + window.previewQuery.games + "_ms: " + runs[2].toFixed(1));
});
