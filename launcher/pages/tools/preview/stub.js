/* A stand-in for the launcher's bridge, for looking at the pages in an
 * ordinary browser: an in-memory INI store filled from the address's query
 * (games=N, recent=N, guide=1, bad=1, exit=..., run=..., update=...,
 * tools=address of a test tools server). */
(function () {
  var query = {};
  location.search.replace(/[?&]([^=&]+)=([^&]*)/g, function (m, k, v) {
    query[k] = decodeURIComponent(v);
  });
  var folder = query.folder || "/tmp/velto-preview/prog/";
  var names = ["星际远征", "极速狂飙", "绿茵传奇", "剑与魔法", "方块世界", "太空射击",
               "欢乐棋牌", "龙之谷地", "银河战线", "街头赛车", "侠客行", "像素农场",
               "星际快递", "篮球之星", "<b>标记</b>不会生效"];
  var pics = ["planet", "race", "ball", "sword", "cube", "rocket", "cards", "dragon"];
  var ini = {};
  var games = parseInt(query.games || "0", 10);
  var data = {};
  var ids = [];
  for (var i = 1; i <= games; i++) {
    data["Game" + i] = {
      Name: names[(i - 1) % names.length] + (i > names.length ? " " + Math.ceil(i / names.length) : ""),
      Type: "1",
      Path: "/games/game" + i + "/start.exe",
      Img: i % 11 === 0 ? "GamePic/missing.png" : "GamePic/" + pics[(i - 1) % pics.length] + ".png"
    };
    ids.push(i);
  }
  if (query.bad) {
    ini["GameData|Data"] = "{not json";
  } else if (games) {
    ini["GameData|Data"] = JSON.stringify(data);
  }
  ini["GameId|ids"] = ids.join(",");
  ini["LastRunId|ids"] = ids.slice(0, Math.min(parseInt(query.recent || "0", 10), 7)).join(",");
  var config = folder + "config.ini";
  ini[config + "|system|setup"] = query.guide ? "" : "false";
  ini[config + "|system|showAutoRun"] = "false";
  ["exit", "run", "update"].forEach(function (k) {
    if (query[k] !== undefined) {
      ini[config + "|system|" + k] = query[k];
      ini["system|" + k] = query[k];
    }
  });
  var log = [];
  var key = function (s, k, f) { return (f === "" ? "" : f + "|") + s + "|" + k; };
  window.bridgeLog = log;
  window.external = {
    GetAppPath: function (flag) { return flag === 1 ? folder + "Velto" : folder; },
    GetAppName: function () { return "Velto"; },
    GetConfigString: function (s, k, f) { var v = ini[key(s, k, f)]; return v === undefined ? "" : v; },
    SetConfigString: function (s, k, v, f) { log.push(["Set", s, k, v, f]); ini[key(s, k, f)] = String(v); },
    SetCallBack: function () { return 0; },
    RunExe: function (p) { log.push(["RunExe", p]); return p.indexOf("game1/") < 0; },
    web_SaveIcon: function () {},
    web_GetGameName: function () { return ""; },
    web_FindFolder: function () { return ""; },
    web_ChangePic: function () { return ""; },
    web_OpenSetWnd: function () { return true; },
    web_UpdateBegin: function () { return true; },
    web_GetClientVersion: function () { return "V1.0.5"; },
    web_SetAutoRun: function () { return true; },
    web_RegInit: function () {},
    OpenGamePlugin: function () { return true; },
    web_MinWindow: function () {},
    web_CloseWindow: function () {},
    web_HideWindow: function () {},
    CloseWindow: function () {},
    DeleteFile: function () { return 1; },
    CopyFile: function () { return 1; }
  };
  window.VeltoSites = { toolsServer: query.tools || "http://127.0.0.1:9" };
  window.previewQuery = query;
})();
