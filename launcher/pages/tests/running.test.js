"use strict";
// running.js: a failed start puts the recent row back as it was, also when
// the launcher's answer comes while the click still waits for web_RunGame.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const GAME_INI = "/opt/星岚 games/Velto/GameData.ini";

function page() {
  // Only what these paths use of jQuery: the script's set-up at load.
  const $ = () => ({ on() {}, toggle() {}, find: () => $() });
  const p = loadScripts(["running.js"], { globals: { RefreshData() {}, $ } });
  p.external.ini[GAME_INI + "|LastRunId|ids"] = "1";
  return p;
}

test("a failed start after its click puts the recent row back", () => {
  const p = page();
  p.external.ini[GAME_INI + "|LastRunId|ids"] = "2,1";  // the click's own change
  p.keepRecentUntilStarted("2", "1");
  p.OnGameStartFailed("2", "failed", "");
  assert.equal(p.external.GetConfigString("LastRunId", "ids", ""), "1");
  assert.equal(p.startFailedDuringClick("2"), false);
  assert.equal(p.alerts.length, 1);
});

test("a start that failed while its click waited leaves the row to the click", () => {
  const p = page();
  p.OnGameStartFailed("2", "failed", "");  // inside web_RunGame
  assert.equal(p.startFailedDuringClick("2"), true, "the click does not add it");
  assert.equal(p.startFailedDuringClick("2"), false, "told once");
  assert.equal(p.external.GetConfigString("LastRunId", "ids", ""), "1");
});
