"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts } = require("./load_scripts");

// A pad as getGamepads reports it: buttons by index, axes.
function pad({ buttons = [], axes = [0, 0], connected = true } = {}) {
  const list = [];
  for (let i = 0; i < 17; i++) list.push({ pressed: buttons.includes(i), value: buttons.includes(i) ? 1 : 0 });
  return { connected, buttons: list, axes, mapping: "standard" };
}

// A window whose frames run when the test says so, and whose pads the test sets.
function fakeWindow() {
  const win = { pads: [], frames: [], listeners: {} };
  win.navigator = { getGamepads: () => win.pads };
  win.requestAnimationFrame = (f) => {
    win.frames.push(f);
    return win.frames.length;
  };
  win.addEventListener = (type, f) => { win.listeners[type] = f; };
  win.runFrame = (now) => {
    const pending = win.frames;
    win.frames = [];
    for (const f of pending) f(now);
  };
  return win;
}

const page = loadScripts(["gamepad.js"]);

function held(p) {
  const c = page.padControls(p);
  return Object.keys(c).filter((k) => c[k]).join(",");
}

test("buttons and the left stick read as the controls they stand for", () => {
  const cases = [
    // pad, controls held
    [pad(), ""],
    [pad({ buttons: [12] }), "up"],
    [pad({ buttons: [13] }), "down"],
    [pad({ buttons: [14] }), "left"],
    [pad({ buttons: [15] }), "right"],
    [pad({ buttons: [0] }), "a"],
    [pad({ buttons: [1] }), "b"],
    [pad({ buttons: [9] }), "start"],
    [pad({ buttons: [2, 3, 8] }), ""],
    [pad({ axes: [0.9, 0] }), "right"],
    [pad({ axes: [-0.6, -0.7] }), "up,left"],
    [pad({ axes: [0, 0.5] }), "down"],
    [pad({ axes: [0.3, -0.45] }), ""],
    [pad({ buttons: [15, 0], axes: [1, 0] }), "right,a"],
    // Older pads report plain numbers.
    [{ buttons: [1, 0, 0], axes: [] }, "a"],
    [{ buttons: [], axes: [] }, ""],
  ];
  for (const [p, expected] of cases) assert.equal(held(p), expected, JSON.stringify(p.buttons.map((b) => (b.pressed ?? b))));
});

test("controls of all connected pads count, empty slots and gone pads do not", () => {
  const c = page.padsControls([null, pad({ buttons: [0] }), pad({ buttons: [15], connected: false }), undefined]);
  assert.equal(c.a, true);
  assert.equal(c.right, false);
});

test("a press counts once; a held direction repeats after the delay", () => {
  const presses = new page.PadPresses();
  const none = { up: false, right: false, a: false };
  const right = { up: false, right: true, a: false };
  const a = { up: false, right: false, a: true };
  const steps = [
    // time, held, presses
    [0, none, ""],
    [10, right, "right"],
    [200, right, ""],
    [409, right, ""],
    [410, right, "right"],
    [500, right, ""],
    [530, right, "right"],
    [650, right, "right"],
    [660, none, ""],
    [670, right, "right"],
    [700, a, "a"],
    [1500, a, ""],
    [1510, none, ""],
    [1520, a, "a"],
  ];
  for (const [now, state, expected] of steps) {
    assert.equal(presses.update(state, now).join(","), expected, `at ${now}`);
  }
  // A frame late by much more than a step gives one press, not a burst.
  presses.update(right, 2000);
  assert.equal(presses.update(right, 5000).join(","), "right");
  assert.equal(presses.update(right, 5010).join(","), "");
});

test("frames are asked for only while a pad is connected", () => {
  const win = fakeWindow();
  const pressed = [];
  const poller = new page.PadPoller(win, (c) => pressed.push(c));
  // No pad: waking asks for no frame.
  poller.wake();
  assert.equal(win.frames.length, 0);
  // A pad connects: one frame at a time, however often it is woken.
  win.pads = [pad()];
  poller.wake();
  poller.wake();
  assert.equal(win.frames.length, 1);
  win.pads = [pad({ buttons: [0] })];
  win.runFrame(100);
  assert.deepEqual(pressed, ["a"]);
  assert.equal(win.frames.length, 1);
  win.pads = [pad({ buttons: [0] })];
  win.runFrame(116);
  assert.deepEqual(pressed, ["a"]);
  // The pad goes: the frame after that asks for no other.
  win.pads = [null];
  win.runFrame(132);
  assert.equal(win.frames.length, 0);
  // It comes back with a button held: that counts as a new press.
  win.pads = [pad({ buttons: [0] })];
  poller.wake();
  win.runFrame(500);
  assert.deepEqual(pressed, ["a", "a"]);
});

test("a page without the Gamepad API is left alone", () => {
  const win = fakeWindow();
  delete win.navigator.getGamepads;
  const poller = page.wireGamepad(win);
  win.listeners.gamepadconnected();
  assert.equal(win.frames.length, 0);
  assert.equal(poller.anyConnected(), false);
});
