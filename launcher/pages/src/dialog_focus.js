/* The main page's in-page dialogs keep the keyboard while they are open:
 * Tab and Shift+Tab go round the topmost dialog's own controls, focus that
 * lands behind it (a click, a script) is taken back into it, and when it
 * closes the focus returns to where it was before it opened (a dialog above
 * another returns it into the one below). While a menu is open no tooltip
 * shows: it would cover the menu. A click on a menu entry acts once.
 *
 *   wireDialogFocus(document);   // once, when the page is ready
 */

var dialogFocusSelector = ".ck1, .ck3";
var dialogOpeners = [];
/* The elements that had the focus last, the latest last. */
var focusHistory = [];

/* The open dialogs, the topmost last (by z-index, then by document order). */
function openDialogs(doc) {
  var open = [];
  var all = doc.querySelectorAll(dialogFocusSelector);
  for (var i = 0; i < all.length; i++) {
    if (dialogShown(all[i])) open.push({ box: all[i], order: i });
  }
  open.sort(function (a, b) {
    return dialogLayer(a.box) - dialogLayer(b.box) || a.order - b.order;
  });
  return open.map(function (o) { return o.box; });
}

function dialogShown(box) {
  var view = box.ownerDocument.defaultView;
  return view.getComputedStyle(box).display !== "none";
}

function dialogLayer(box) {
  var view = box.ownerDocument.defaultView;
  return parseInt(view.getComputedStyle(box).zIndex, 10) || 0;
}

/* The controls of `box` that Tab reaches, in document order. */
function dialogControls(box) {
  var found = box.querySelectorAll("a[href], input, textarea, select, button, [tabindex]");
  var controls = [];
  for (var i = 0; i < found.length; i++) {
    var c = found[i];
    if (c.disabled || c.getAttribute("tabindex") === "-1") continue;
    if (c.getClientRects().length === 0) continue;  // not shown
    controls.push(c);
  }
  return controls;
}

/* Where the focus goes in a dialog that does not hold it: its first text
 * field, else its first button, else its first control. */
function dialogFirstStop(box) {
  var controls = dialogControls(box);
  for (var i = 0; i < controls.length; i++) {
    if (/^(INPUT|TEXTAREA|SELECT)$/.test(controls[i].nodeName)) return controls[i];
  }
  var button = box.querySelector(".ck_btns .but1");
  if (button && controls.indexOf(button) >= 0) return button;
  return controls[0] || null;
}

/* Tab from `current` inside `box`: the next control round (the previous
 * one with Shift). */
function dialogTabStop(box, current, backwards) {
  var controls = dialogControls(box);
  if (controls.length === 0) return null;
  var at = controls.indexOf(current);
  if (at < 0) return backwards ? controls[controls.length - 1] : controls[0];
  var step = backwards ? controls.length - 1 : 1;
  return controls[(at + step) % controls.length];
}

function focusQuietly(el) {
  if (el && el.focus) el.focus({ preventScroll: true });
}

function openerOf(box) {
  for (var i = 0; i < dialogOpeners.length; i++) {
    if (dialogOpeners[i].box === box) return dialogOpeners[i];
  }
  return null;
}

/* Where the focus goes back to when `box` closes: the latest element
 * focused before it opened that is still shown (not a menu entry that has
 * closed since, nor a control of a dialog that has closed). */
function focusReturn(doc, openers) {
  for (var i = openers.length - 1; i >= 0; i--) {
    var el = openers[i];
    if (doc.contains(el) && el !== doc.body && el.getClientRects().length > 0) return el;
  }
  return null;
}

/* Notes each dialog's opening and closing (its style changes). */
function watchDialogs(doc) {
  var boxes = doc.querySelectorAll(dialogFocusSelector);
  var observer = new doc.defaultView.MutationObserver(function () {
    for (var i = 0; i < boxes.length; i++) {
      var box = boxes[i];
      var entry = openerOf(box);
      if (dialogShown(box) && !entry) {
        dialogOpeners.push({
          box: box,
          openers: focusHistory.filter(function (el) { return !box.contains(el); })
        });
        /* A dialog with a text field takes the focus into it; one with
         * buttons only leaves it (Tab or the controller's first move
         * reaches its first button). */
        var first = dialogFirstStop(box);
        if (!box.contains(doc.activeElement) && first && /^(INPUT|TEXTAREA|SELECT)$/.test(first.nodeName))
          focusQuietly(first);
      } else if (!dialogShown(box) && entry) {
        dialogOpeners.splice(dialogOpeners.indexOf(entry), 1);
        var active = doc.activeElement;
        if (active && active !== doc.body && !box.contains(active)) continue;
        var below = openDialogs(doc).pop();
        var back = focusReturn(doc, entry.openers);
        if (below && !(back && below.contains(back))) back = dialogFirstStop(below);
        focusQuietly(back);
      }
    }
  });
  for (var i = 0; i < boxes.length; i++) {
    observer.observe(boxes[i], { attributes: true, attributeFilter: ["style", "class"] });
  }
}

/* While a menu is open, the title of whatever the pointer comes over is
 * kept aside (and given back when the menus close), so that no tooltip
 * covers the menu. */
function wireMenuTooltips(doc, menus) {
  var kept = [];
  function menuOpen() {
    for (var i = 0; i < menus.length; i++) {
      var m = doc.getElementById(menus[i]);
      if (m && dialogShown(m)) return true;
    }
    return false;
  }
  function keepTitle(el) {
    for (; el && el.getAttribute; el = el.parentNode) {
      var title = el.getAttribute("title");
      if (title === null) continue;
      kept.push({ el: el, title: title });
      el.removeAttribute("title");
    }
  }
  function giveBack() {
    while (kept.length) {
      var k = kept.pop();
      if (k.el.getAttribute("title") === null) k.el.setAttribute("title", k.title);
    }
  }
  var hovered = null;
  doc.addEventListener("mouseover", function (e) {
    hovered = e.target;
    if (menuOpen()) keepTitle(e.target);
  }, true);
  var observer = new doc.defaultView.MutationObserver(function () {
    if (menuOpen()) keepTitle(hovered);
    else giveBack();
  });
  for (var i = 0; i < menus.length; i++) {
    var m = doc.getElementById(menus[i]);
    if (m) observer.observe(m, { attributes: true, attributeFilter: ["style"] });
  }
}

function wireDialogFocus(doc) {
  doc.addEventListener("focusin", function (e) {
    var top = openDialogs(doc).pop();
    if (top && !top.contains(e.target)) {
      /* Behind an open dialog: the focus goes back into it. */
      var last = focusHistory[focusHistory.length - 1];
      focusQuietly(last && top.contains(last) ? last : dialogFirstStop(top));
      return;
    }
    var at = focusHistory.indexOf(e.target);
    if (at >= 0) focusHistory.splice(at, 1);
    focusHistory.push(e.target);
    if (focusHistory.length > 20) focusHistory.shift();
  }, true);
  doc.addEventListener("keydown", function (e) {
    if (e.keyCode !== 9 || e.ctrlKey || e.altKey || e.metaKey) return;
    var top = openDialogs(doc).pop();
    if (!top) return;
    e.preventDefault();
    e.stopPropagation();
    focusQuietly(dialogTabStop(top, doc.activeElement, e.shiftKey));
  }, true);
  watchDialogs(doc);
  wireMenuTooltips(doc, ["yjcd", "xla"]);
}

