// Forwards the host's element events: listens in the capture phase on the
// window, so the page's own handlers cannot hide the events. An entry applies
// only when the event's own target (the innermost element under the pointer)
// bears the id: a press on an element inside it does not count.
// Evaluated by the web extension; the value is the installer function.
(function (notify, downIds, clickIds) {
  function forward(type, ids) {
    return function (e) {
      var n = e.target;
      if (n && n.id && ids.indexOf(n.id) >= 0) notify(n.id, type, e.screenX, e.screenY, e.button);
    };
  }
  if (downIds.length) window.addEventListener('mousedown', forward('mousedown', downIds), true);
  if (clickIds.length) window.addEventListener('click', forward('click', clickIds), true);
})
