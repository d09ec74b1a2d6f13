"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

const CONFIG = "/opt/星岚 games/Velto/config.ini";

test("JSONP answers are parsed between the callback's parentheses", () => {
  const page = loadScripts(["common.js", "update.js"]);
  const cb = "jQuery17205_1700000000000";
  const parsed = [
    [`${cb}({"Data":"有新版本"})`, "有新版本"],
    [`${cb}({"Data":"有新版本"});`, "有新版本"],
    [` \n${cb} ( {"Data" : "无"} ) ;\n`, "无"],
    [`/**/${cb}({"Data":"有新版本"})`, "有新版本"],
    [`typeof ${cb} === 'function' && ${cb}({"Data":"有新版本"});`, "有新版本"],
    [`${cb}({"Data":"a)b(c\\")"})`, "a)b(c\")"],
    [`${cb}({"Data":"有新版本 "})`, "有新版本 "],
  ];
  for (const [text, data] of parsed) {
    const answer = page.parseJsonpAnswer(text, cb);
    assert.ok(answer, `should parse: ${text}`);
    assert.equal(answer.Data, data);
  }
  const rejected = [
    "",
    `{"Data":"有新版本"}`,
    `other({"Data":"有新版本"})`,
    `${cb}X({"Data":"有新版本"})`,
    `${cb}({"Data":"有新版本"}) alert(1)`,
    `${cb}({"Data":"有新版本"}); ${cb}({"Data":"x"})`,
    `alert(1); ${cb}({"Data":"有新版本"})`,
    `${cb}({"Data":"有新版本"}`,
    `${cb}({Data:'有新版本'})`,
    `${cb}("有新版本")`,
    `${cb}(null)`,
    `<html>404</html>`,
  ];
  for (const text of rejected) {
    assert.equal(page.parseJsonpAnswer(text, cb), null, `should reject: ${text}`);
  }
});

// A fake XMLHttpRequest that records the request and answers with `reply`
// (a function of the callback name), or never answers when reply is null.
function fakeXhr(requests, reply, status = 200) {
  return class {
    open(method, url) { this.url = url; requests.push(url); }
    send() {
      if (!reply) return;
      if (reply === "error") {
        this.onerror();
        return;
      }
      const name = /[?&]callback=([^&]*)/.exec(this.url)[1];
      this.status = status;
      this.responseText = reply(name);
      this.onload();
    }
  };
}

function startPage({ ini = {}, reply = null, status = 200 } = {}) {
  const requests = [];
  const page = loadScripts(["common.js", "update.js"], {
    ini,
    globals: { XMLHttpRequest: fakeXhr(requests, reply, status) },
  });
  page.AlertBox = (...args) => page.alerts.push(args);
  page.requests = requests;
  return page;
}
const answering = (data) => (name) => `${name}(${JSON.stringify({ Data: data })})`;
const cfg = (key, value) => ({ [`${CONFIG}|system|${key}`]: value });
const bridgeCalls = (page, name) => page.external.calls.filter((c) => c[0] === name);

test("the request carries the version and setup unencoded, in order", () => {
  const page = startPage();
  page.FirstUse();
  page.AutoCheck("1");
  assert.equal(page.requests.length, 1);
  assert.match(page.requests[0],
      /^http:\/\/127\.0\.0\.1:8088\/Manager\/Update\/checkupdate\.ashx\?ToolId=9&ClientVersion=V1\.0\.5&SetUp=&callback=jQuery\d+_\d+&_=\d+$/);
  assert.equal(page.guideShown, 1, "first start shows the guide");
  assert.equal(page.external.GetConfigString("system", "setup", CONFIG), "false");
  assert.equal(page.external.GetConfigString("veltover", "version", CONFIG), "V1.0.5");

  const later = startPage({ ini: cfg("setup", "false") });
  later.FirstUse();
  later.AutoCheck("1");
  assert.equal(later.guideShown, 0);
  assert.match(later.requests[0], /&SetUp=false&callback=/);
});

test("start-up check: update found, by the update mode", () => {
  // mode, expected web_UpdateBegin calls, expected alerts (first texts)
  const rows = [
    ["1", 1, []],
    ["2", 0, ["是否需要设置盒子为开机启动？"]],
    ["", 0, ["发现新版本，是否立即升级？"]],
    ["x", 0, ["发现新版本，是否立即升级？"]],
  ];
  for (const [mode, begins, alerts] of rows) {
    const page = startPage({ ini: cfg("update", mode), reply: answering("有新版本") });
    page.FirstUse();
    page.AutoCheck("1");
    assert.equal(bridgeCalls(page, "web_UpdateBegin").length, begins, `update=${mode}`);
    assert.deepEqual(page.alerts.map((a) => a[0]), alerts, `update=${mode}`);
  }
  const ask = startPage({ reply: answering("有新版本") });
  ask.AutoCheck("1");
  assert.deepEqual(ask.alerts[0], ["发现新版本，是否立即升级？",
      "external.web_UpdateBegin();", 2, "MesBoxAutoRun();"]);
});

test("start-up check without update offers start-with-Windows once", () => {
  const page = startPage({ reply: answering("有新版本 ") });
  page.AutoCheck("1");
  assert.deepEqual(page.alerts, [["是否需要设置盒子为开机启动？", "SetAutoRun();", 2]]);
  assert.equal(page.external.GetConfigString("system", "showAutoRun", CONFIG), "false");
  page.AutoCheck("1");
  assert.equal(page.alerts.length, 1, "the offer is made at most once");

  const running = startPage({ ini: cfg("run", "1"), reply: answering("无") });
  running.AutoCheck("1");
  assert.equal(running.alerts.length, 0, "run=1: no offer");
  assert.equal(running.external.GetConfigString("system", "showAutoRun", CONFIG), "false");

  running.SetAutoRun();
  assert.deepEqual(bridgeCalls(running, "web_SetAutoRun"), [["web_SetAutoRun", "1"]]);
  assert.equal(running.external.GetConfigString("system", "run", CONFIG), "1");
});

test("user check says it is checking, then what the server answered", () => {
  const found = startPage({ ini: cfg("update", "2"), reply: answering("有新版本") });
  found.AutoCheck("2");
  assert.deepEqual(found.alerts, [["正在检查更新，请稍候……"], ["发现新版本，是否立即升级？", "external.web_UpdateBegin();", 2]]);
  const none = startPage({ reply: answering("有新版本 ") });
  none.AutoCheck("2");
  assert.deepEqual(none.alerts, [["正在检查更新，请稍候……"], ["没有可更新的版本！"]]);
});

test("no answer, a bad answer or an error status: silent at start-up, told to the user who asked", () => {
  const checking = ["正在检查更新，请稍候……"];
  const unreachable = ["无法连接更新服务器，请检查网络后再试。"];
  const cases = [
    { reply: null, told: [checking] },  // still waiting
    { reply: "error", told: [checking, unreachable] },
    { reply: () => "<html>busy</html>", told: [checking, unreachable] },
    { reply: (name) => `${name}({"Data":"有新版本"}) + alert(1)`, told: [checking, unreachable] },
    { reply: answering("有新版本"), status: 500, told: [checking, unreachable] },
  ];
  for (const c of cases) {
    const page = startPage(c);
    page.AutoCheck("1");
    assert.equal(page.alerts.length, 0);
    page.AutoCheck("2");
    assert.deepEqual(page.alerts, c.told);
    assert.equal(bridgeCalls(page, "web_UpdateBegin").length, 0);
    assert.equal(page.external.GetConfigString("system", "showAutoRun", CONFIG), "",
        "no start-with-Windows offer without an answer");
    assert.equal(page.external.GetConfigString("system", "setup", CONFIG), "false");
  }
});

// The launcher's fetch of its missing updater reports how far it is: one
// line at the foot of the window, made once and then updated.
test("the updater's fetch shows its progress in one line", () => {
  const made = [];
  const document = {
    body: { appendChild: (node) => made.push(node) },
    createElement: () => ({ style: {} }),
    getElementById: (id) => made.find((node) => node.id === id) || null,
  };
  for (const [language, started, half] of [["zh", "正在下载更新工具…", "正在下载更新工具… 50%"],
                                            ["en", "Downloading the updater…", "Downloading the updater… 50%"]]) {
    made.length = 0;
    const page = loadScripts(["common.js", "update.js"], { language, globals: { document } });
    page.OnUpdaterProgress(-1);
    assert.equal(made.length, 1);
    assert.equal(made[0].textContent, started);
    page.OnUpdaterProgress(50);
    assert.equal(made.length, 1, "the same line is updated");
    assert.equal(made[0].textContent, half);
  }
});
