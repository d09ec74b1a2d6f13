// Shared by the test server's pages: reports to the server's log, and the
// wait for the program's bridge (window.external).
function report(text) {
  // Synchronous, so that a report made just before the window closes lands.
  var x = new XMLHttpRequest();
  x.open("GET", "/_log?m=" + encodeURIComponent(text), false);
  try { x.send(); } catch (e) {}
}

function withBridge(start) {
  var tries = 0;
  (function wait() {
    var ext = window.external;
    if (ext && typeof ext.GetVersion === "function") { start(ext); return; }
    if (++tries > 200) { report("no bridge"); return; }
    setTimeout(wait, 25);
  })();
}

function setProgress(bar, label, percent) {
  document.getElementById(bar).style.width = percent + "%";
  document.getElementById(label).textContent = percent + "%";
}
