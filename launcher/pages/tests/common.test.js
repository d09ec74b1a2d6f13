"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const GAME_INI = "/opt/星岚 games/Velto/GameData.ini";

function withList(list) {
  return loadScripts(["common.js"], { ini: { [GAME_INI + "|GameId|ids"]: list } });
}
function listOf(page) {
  return page.external.GetConfigString("GameId", "ids", "");
}

test("DelIni removes exact entries only and always writes back", () => {
  const cases = [
    // list, item, written
    ["11,2", "1", "11,2"],
    ["11,2", "2", "11"],
    ["11,2", "11", "2"],
    ["1,11,1", "1", "11"],
    ["3", "3", ""],
    ["", "3", ""],
    ["4,5,6", "7", "4,5,6"],
  ];
  for (const [list, item, written] of cases) {
    const page = withList(list);
    page.DelIni("GameId", "ids", item);
    assert.equal(listOf(page), written, `DelIni ${item} from "${list}"`);
    assert.equal(page.external.calls.length, 1, "exactly one write");
  }
});

test("AddIni puts the item first once and keeps at most limit entries", () => {
  const cases = [
    // list, item, limit, written
    ["1,2,3,4,5,6,7,8", "5", 7, "5,1,2,3,4,6,7"],
    ["1,2,3,4,5,6,7", "9", 7, "9,1,2,3,4,5,6"],
    ["", "4", 7, "4"],
    ["3,2,1", "1", 0, "1,3,2"],
    ["11,2", "1", 0, "1,11,2"],
    ["2,3", 2, 7, "2,3"],
  ];
  for (const [list, item, limit, written] of cases) {
    const page = withList(list);
    page.AddIni("GameId", "ids", item, limit);
    assert.equal(listOf(page), written, `AddIni ${item}/${limit} to "${list}"`);
  }
});

test("new id is one more than the largest parsable id", () => {
  const page = loadScripts(["common.js"]);
  const cases = [
    ["", 1],
    ["3,1,2", 4],
    ["11,2", 12],
    ["x,7abc,,2", 8],
    ["bad", 1],
  ];
  for (const [list, id] of cases) {
    assert.equal(page.newGameId(list), id, `newGameId("${list}")`);
  }
  // After the game with the largest id is deleted its id is given again.
  const lib = withList("1,2,3");
  lib.DelIni("GameId", "ids", "3");
  assert.equal(lib.newGameId(listOf(lib)), 3);
});

test("randomString draws from the 48-character alphabet", () => {
  const page = loadScripts(["common.js"]);
  const alphabet = "ABCDEFGHJKMNPQRSTWXYZabcdefhijkmnprstwxyz2345678";
  assert.equal(alphabet.length, 48);
  assert.equal(page.randomStringAlphabet, alphabet);
  const seen = new Set();
  for (let i = 0; i < 2000; i++) {
    const name = page.randomString(6);
    assert.equal(name.length, 6);
    for (const c of name) {
      assert.ok(alphabet.includes(c), `unexpected ${c}`);
      seen.add(c);
    }
  }
  assert.equal(seen.size, 48, "every letter of the alphabet turns up");
  assert.equal(page.randomString(0), "");
});

test("game names, folders and file names from paths", () => {
  const page = loadScripts(["common.js"]);
  const names = [
    ["/games/Quake/quake.exe", "quake"],
    ["/games/My.Game.exe", "My"],
    ["/games/run", "run"],
    ["/games/.hidden.exe", ""],
    ["quake.exe", "quake"],
    ["/游戏/星际争霸/StarCraft.exe", "StarCraft"],
  ];
  for (const [path, name] of names) assert.equal(page.gameNameOf(path), name, path);
  assert.equal(page.cutFilePath("/games/Quake/quake.exe"), "/games/Quake");
  assert.equal(page.cutFileName("/games/Quake/quake.exe"), "quake.exe");
  assert.equal(page.cutFilePath("quake.exe"), "");
});

test("appPath comes from the bridge and pictures load by file address", () => {
  const page = loadScripts(["common.js"]);
  assert.equal(page.appPath, "/opt/星岚 games/Velto/");
  assert.equal(page.fileUrl("/opt/星岚 games/a#b?.png"),
      "file:///opt/%E6%98%9F%E5%B2%9A%20games/a%23b%3F.png");
});

test("a desktop entry is named by its own Name, asked of the launcher", () => {
  const page = loadScripts(["common.js"]);
  const asked = [];
  page.external.web_GetGameName = (p) => {
    asked.push(p);
    return p === "/apps/xeyes-game.desktop" ? "Eyes Game" : "";
  };
  assert.equal(page.gameNameOf("/apps/xeyes-game.desktop"), "Eyes Game");
  assert.equal(page.gameNameOf("/apps/broken.DESKTOP"), "broken", "no valid entry: the file name");
  assert.equal(page.gameNameOf("/apps/eyes.exe"), "eyes");
  assert.deepEqual(asked, ["/apps/xeyes-game.desktop", "/apps/broken.DESKTOP"]);
  page.external.web_GetGameName = () => { throw new Error("no bridge"); };
  assert.equal(page.gameNameOf("/apps/xeyes-game.desktop"), "xeyes-game");
});
