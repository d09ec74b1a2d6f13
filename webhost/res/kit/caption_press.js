// A left press whose target element is itself one of the caption areas named
// (not a button inside them) asks the host to move the window, as pressing a
// caption would. Called with the areas' ids.
(function (ids) {
  window.addEventListener('mousedown', function (e) {
    var t = e.target;
    if (e.button === 0 && t && ids.indexOf(t.id) >= 0)
      window.webkit.messageHandlers.captionPress.postMessage(t.id);
  }, true);
})
