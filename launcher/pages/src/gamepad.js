/* A game controller on the main page, through the page's Gamepad API. The pad
 * speaks the keyboard's language: the D-pad and the left stick are the
 * arrows (held, they repeat), A is Enter, B is Escape and Start is the menu
 * key, each sent as a key press to what has the focus. So the pad moves the
 * same focus as the keyboard (onTileKey), starts the focused game, opens its
 * menu, and closes the menu, the dialogs and the guide; nothing here knows
 * the page's rules.
 *
 * The pads are read once a frame (requestAnimationFrame) only while at least
 * one is connected: with none, the page does no work at all.
 *
 * Usage: wireGamepad(window) once the page is ready. */

/* Buttons of the standard mapping (W3C Gamepad, "standard" layout). */
var padButtonA = 0;
var padButtonB = 1;
var padButtonStart = 9;
var padButtonUp = 12;
var padButtonDown = 13;
var padButtonLeft = 14;
var padButtonRight = 15;

/* How far the stick must lean to count as a direction (0..1). */
var padStickThreshold = 0.5;
/* A held direction repeats after padRepeatDelay ms, then every padRepeatEvery ms. */
var padRepeatDelay = 400;
var padRepeatEvery = 120;

/* The key each control stands for (key codes as the keyboard sends them). */
var padKeyCodes = { up: 38, down: 40, left: 37, right: 39, a: 13, b: 27, start: 93 };
var padRepeating = { up: true, down: true, left: true, right: true };

/* ---------- reading (no page needed) ---------- */

function padHeld(pad, index) {
  var b = pad.buttons && pad.buttons[index];
  if (!b) return false;
  return typeof b === "object" ? !!b.pressed : b > 0.5;
}

/* The controls held on one pad: { up, down, left, right, a, b, start }. A
 * pad without the standard mapping still has its first buttons and axes in
 * the same places on the common pads, so it is read the same way. */
function padControls(pad) {
  var axes = pad.axes || [];
  var x = axes.length > 0 ? axes[0] : 0;
  var y = axes.length > 1 ? axes[1] : 0;
  return {
    up: padHeld(pad, padButtonUp) || y <= -padStickThreshold,
    down: padHeld(pad, padButtonDown) || y >= padStickThreshold,
    left: padHeld(pad, padButtonLeft) || x <= -padStickThreshold,
    right: padHeld(pad, padButtonRight) || x >= padStickThreshold,
    a: padHeld(pad, padButtonA),
    b: padHeld(pad, padButtonB),
    start: padHeld(pad, padButtonStart)
  };
}

/* The controls held on any of the pads (a list as getGamepads returns it,
 * with empty slots). */
function padsControls(pads) {
  var held = { up: false, down: false, left: false, right: false, a: false, b: false, start: false };
  for (var i = 0; pads && i < pads.length; i++) {
    if (!pads[i] || pads[i].connected === false) continue;
    var one = padControls(pads[i]);
    for (var name in held) held[name] = held[name] || one[name];
  }
  return held;
}

/* Turns the held controls of each frame into presses: a control counts once
 * when it goes down; a held direction again after the delay and then at each
 * repeat step. */
function PadPresses() {
  this.since = {}; /* control -> time it went down */
  this.next = {};  /* direction -> time of its next repeat */
}

PadPresses.prototype.update = function (held, now) {
  var presses = [];
  for (var name in held) {
    if (!held[name]) {
      delete this.since[name];
      delete this.next[name];
      continue;
    }
    if (this.since[name] === undefined) {
      this.since[name] = now;
      if (padRepeating[name]) this.next[name] = now + padRepeatDelay;
      presses.push(name);
    } else if (padRepeating[name] && now >= this.next[name]) {
      /* Steady steps; after a frame late by a step or more (a busy page), one
       * press and a fresh step, not a burst. */
      var late = now - this.next[name] >= padRepeatEvery;
      this.next[name] = (late ? now : this.next[name]) + padRepeatEvery;
      presses.push(name);
    }
  }
  return presses;
};

/* ---------- polling ---------- */

/* Reads the pads of `win` a frame at a time while any is connected and hands
 * each press to `press(control)`. */
function PadPoller(win, press) {
  this.win = win;
  this.press = press;
  this.presses = new PadPresses();
  this.frame = null;
  var self = this;
  this.tick = function (now) {
    self.frame = null;
    self.poll(typeof now === "number" ? now : Date.now());
  };
}

PadPoller.prototype.pads = function () {
  var nav = this.win.navigator;
  if (!nav || typeof nav.getGamepads !== "function") return [];
  try {
    return nav.getGamepads() || [];
  } catch (e) {
    return [];
  }
};

PadPoller.prototype.anyConnected = function () {
  var pads = this.pads();
  for (var i = 0; i < pads.length; i++) {
    if (pads[i] && pads[i].connected !== false) return true;
  }
  return false;
};

/* Starts reading when a pad is there and reading has stopped. */
PadPoller.prototype.wake = function () {
  if (this.frame === null && this.anyConnected()) this.frame = this.win.requestAnimationFrame(this.tick);
};

PadPoller.prototype.poll = function (now) {
  var pads = this.pads();
  var presses = this.presses.update(padsControls(pads), now);
  for (var i = 0; i < presses.length; i++) this.press(presses[i]);
  /* The last pad has gone: no more frames until one connects again. */
  if (this.anyConnected()) {
    if (this.frame === null) this.frame = this.win.requestAnimationFrame(this.tick);
  } else {
    this.presses = new PadPresses();
  }
};

/* ---------- the page ---------- */

/* What a press does on the page: the key it stands for, sent to what has the
 * focus. With no tile, menu entry or dialog in focus, a direction first
 * brings the focus to the first game, and in an open dialog the directions
 * move between its fields and buttons; while the guide shows, A turns its
 * page and B closes it. */
function padPress(control) {
  var focus = document.activeElement || document.body;
  var direction = padRepeating[control] === true;
  if ($("#usehelp").is(":visible")) {
    if (control === "a") nextHelpImage();
    else if (control === "b") closeTopmostOnEscape();
    return;
  }
  var dialog = $(".ck1:visible, .ck3:visible").last();
  if (direction && dialog.length > 0) {
    var stops = dialog.find("input:visible, .ck_btns a:visible");
    var at = stops.index(focus);
    if (at < 0) {
      dialog.find(".ck_btns a:visible").first().focus();
    } else {
      var step = control === "left" || control === "up" ? -1 : 1;
      stops.eq((at + step + stops.length) % stops.length).focus();
    }
    return;
  }
  var onTile = focus.parentNode &&
      (focus.parentNode.id === "sortable1" || focus.parentNode.id === "sortable2");
  if (direction && !onTile && !$("#yjcd").is(":visible")) {
    var first = gridItems()[0] || document.getElementById("sortable1").firstChild;
    if (first) focusTile(first);
    return;
  }
  if (control === "a" && (focus.nodeName === "A" ||
      (focus.nodeName === "INPUT" && (focus.type === "radio" || focus.type === "checkbox")))) {
    /* A link or a choice: as a click (the keyboard's Enter on a link is the
     * browser's own, which a sent key does not reach). */
    focus.click();
    if ($(focus).closest("#yjcd").length > 0) $("#yjcd").hide();
    return;
  }
  var target = focus !== document.body ? focus : document;
  $(target).trigger($.Event("keydown", { keyCode: padKeyCodes[control], which: padKeyCodes[control] }));
}

function wireGamepad(win) {
  var poller = new PadPoller(win, padPress);
  win.addEventListener("gamepadconnected", function () { poller.wake(); });
  /* A pad connected before the page loaded shows itself by its first press,
   * which the browser announces with gamepadconnected; one read now finds a
   * pad the browser already knows. */
  poller.wake();
  return poller;
}
