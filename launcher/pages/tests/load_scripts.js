// Loads page scripts into a fresh context with a fake window.external backed
// by an in-memory INI store, as the launcher's bridge would answer.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const srcDir = path.join(__dirname, "..", "src");

// ini["file|section|key"] = value; the empty file argument means GameData.ini
// (the main window's default).
function makeExternal(programFolder, initial) {
  const ini = Object.assign({}, initial);
  const calls = [];
  const fileOf = (file) => (file === "" ? programFolder + "GameData.ini" : file);
  const external = {
    ini,
    calls,
    GetAppPath: (flag) => (flag === 1 ? programFolder + "Velto" : programFolder),
    GetConfigString(section, key, file) {
      const v = ini[fileOf(file) + "|" + section + "|" + key];
      return v === undefined ? "" : v;
    },
    SetConfigString(section, key, value, file) {
      calls.push(["SetConfigString", section, key, String(value), file]);
      ini[fileOf(file) + "|" + section + "|" + key] = String(value);
    },
  };
  for (const name of ["web_GetClientVersion", "web_UpdateBegin", "web_SetAutoRun",
                      "web_HideWindow", "web_CloseWindow"]) {
    external[name] = (...args) => {
      calls.push([name, ...args]);
      return name === "web_GetClientVersion" ? "V1.0.5" : true;
    };
  }
  return external;
}

// Returns the context: its globals are the scripts' top-level functions.
// options.language "en" is what the launcher says for English.
function loadScripts(names, options = {}) {
  const programFolder = options.programFolder || "/opt/星岚 games/Velto/";
  const external = makeExternal(programFolder, options.ini || {});
  const context = {
    external,
    console,
    JSON,
    Math,
    Date,
    encodeURIComponent,
    alerts: [],
    guideShown: 0,
    VeltoSites: { toolsServer: "http://127.0.0.1:8088" },
    document: { getElementById: () => null },
    setTimeout,
    clearTimeout,
  };
  context.window = context;
  context.AlertBox = (...args) => context.alerts.push(args);
  context.ShowUseHelp = () => { context.guideShown++; };
  Object.assign(context, options.globals || {});
  if (options.language) context.VeltoLanguage = options.language;
  vm.createContext(context);
  // Every page loads its texts first.
  for (const name of ["texts.js", ...names]) {
    const file = path.join(srcDir, name);
    vm.runInContext(fs.readFileSync(file, "utf8"), context, { filename: file });
  }
  // Scripts may replace the stubs (common.js defines the real AlertBox):
  // tests that need the stub put it back.
  return context;
}

module.exports = { loadScripts };
