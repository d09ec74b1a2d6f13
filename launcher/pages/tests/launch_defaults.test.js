"use strict";
// launch.js: the "Launch" a game added from now on starts with, from
// Settings' default runner and switches (config.ini [wine] and [switches]).
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const CONFIG = "/opt/星岚 games/Velto/config.ini";
const ALL_INSTALLED = { gamescope: true, gamemoderun: true, mangohud: true };

// A page whose launcher says `kind` of every game and has `prefix` to give.
function pageWith(settings, kind, prefix = "") {
  const ini = {};
  for (const [key, value] of Object.entries(settings)) {
    const [section, name] = key.includes(".") ? key.split(".") : ["switches", key];
    ini[`${CONFIG}|${section}|${name}`] = value;
  }
  const page = loadScripts(["launch.js"], { ini, globals: { appPath: "/opt/星岚 games/Velto/" } });
  page.external.web_NewGamePrefix = () => prefix;
  page.external.asked = 0;
  page.external.web_LaunchDefaults = () => {
    page.external.asked++;
    return JSON.stringify(kind);
  };
  return page;
}

// The page's object, as plain JSON (it comes from another context).
const launchOf = (page, path) => JSON.parse(JSON.stringify(page.newGameLaunch(path, "G")));

const windows = { Windows: true, DesktopEntry: false, Switches: ALL_INSTALLED };
const native = { Windows: false, DesktopEntry: false, Switches: ALL_INSTALLED };

test("a new game takes the default switches that apply to it", () => {
  const every = { Gamescope: "1", GamescopeWidth: "1920", GamescopeHeight: "1080", GamescopeFullscreen: "1",
                  GameMode: "1", MangoHud: "1", Esync: "1", Fsync: "1" };
  const cases = [
    { name: "a Windows game takes them all", settings: every, kind: windows, launch: every },
    { name: "a native game leaves Wine's variables", settings: every, kind: native,
      launch: { Gamescope: "1", GamescopeWidth: "1920", GamescopeHeight: "1080", GamescopeFullscreen: "1",
                GameMode: "1", MangoHud: "1" } },
    { name: "a desktop entry takes none", settings: every,
      kind: { Windows: false, DesktopEntry: true, Switches: ALL_INSTALLED }, launch: null },
    { name: "a wrapper no longer installed is left out", settings: every,
      kind: { Windows: true, DesktopEntry: false, Switches: { gamescope: false, gamemoderun: true, mangohud: false } },
      launch: { GameMode: "1", Esync: "1", Fsync: "1" } },
    { name: "gamescope's size and full screen only with gamescope",
      settings: { Gamescope: "0", GamescopeWidth: "1920", GamescopeFullscreen: "1", GameMode: "1" }, kind: native,
      launch: { GameMode: "1" } },
    { name: "a size that is not a number of pixels is left out",
      settings: { Gamescope: "1", GamescopeWidth: "0", GamescopeHeight: "12a" }, kind: native,
      launch: { Gamescope: "1" } },
    { name: "switches saved off are off", settings: { GameMode: "0", Esync: "0" }, kind: windows, launch: null },
  ];
  for (const c of cases) {
    const page = pageWith(c.settings, c.kind);
    assert.deepEqual(launchOf(page, "/games/g.exe"), c.launch, c.name);
  }
});

test("the default switches go beside the game's own prefix and the default runner", () => {
  const page = pageWith({ "wine.runner": "/runners/ge/bin/wine", GameMode: "1" }, windows, "/data/prefixes/G");
  assert.deepEqual(launchOf(page, "/games/g.exe"),
                   { WinePrefix: "/data/prefixes/G", Wine: "/runners/ge/bin/wine", GameMode: "1" });
});

test("without any default the launcher is not asked what the game is", () => {
  const page = pageWith({ GameMode: "0" }, windows, "/data/prefixes/G");
  assert.deepEqual(launchOf(page, "/games/g.exe"), { WinePrefix: "/data/prefixes/G" });
  const bare = pageWith({}, windows);
  assert.equal(launchOf(bare, "/games/h.exe"), null);
  assert.equal(page.external.asked + bare.external.asked, 0);
});
