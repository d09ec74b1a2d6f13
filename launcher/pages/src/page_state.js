/* What the main page is showing, for the launcher, which lets the page go
 * while its window is hidden and loads it again when the window shows: the
 * launcher adds this script to the page (at document start) and asks
 * VeltoPageState() before letting go; the new page gets the answer's state in
 * VeltoRestorePageState(state) before its load completes.
 *
 * Busy (the page must stay): a request in flight (the update check, the
 * tools server), a transfer that has not ended, or a dialog open. */
(function () {
  var requests = 0;
  var transfers = {};

  var send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function () {
    var ended = false;
    requests++;
    this.addEventListener("loadend", function () {
      if (!ended) { ended = true; requests--; }
    });
    try {
      return send.apply(this, arguments);
    } catch (e) {
      if (!ended) { ended = true; requests--; }
      throw e;
    }
  };

  /* The launcher reports transfers to the page's OnDownloadProgress: event 1
   * while one runs, anything else when it has ended. */
  function followTransfers() {
    var page = window.OnDownloadProgress;
    if (typeof page !== "function" || page.followedTransfers) return;
    var followed = function (event, high, low) {
      var key = high + ":" + low;
      if (Number(event) === 1) transfers[key] = true;
      else delete transfers[key];
      return page.apply(this, arguments);
    };
    followed.followedTransfers = true;
    window.OnDownloadProgress = followed;
  }
  document.addEventListener("DOMContentLoaded", followTransfers);

  function dialogOpen() {
    if (typeof searchDialogOpen === "function" && searchDialogOpen()) return true;
    return typeof $ === "function" && $(".ui-dialog:visible").length > 0;
  }

  window.VeltoPageBusy = function () {
    followTransfers();
    return requests > 0 || Object.keys(transfers).length > 0 || dialogOpen();
  };

  window.VeltoPageState = function () {
    var field = document.getElementById("SearchGame");
    var state = {
      search: field ? field.value : "",
      category: typeof libraryCategory === "string" ? libraryCategory : "",
      top: typeof gridTop === "number" ? gridTop : 0
    };
    return { busy: window.VeltoPageBusy(), state: state };
  };

  function restore(state) {
    var select = document.getElementById("category-filter");
    if (state.category && select && typeof chooseCategory === "function") {
      select.value = state.category;
      /* A category that is no more stays "all". */
      if (select.value === state.category) chooseCategory(state.category);
    }
    var field = document.getElementById("SearchGame");
    if (state.search && field) {
      field.value = state.search;
      $(field).trigger("input");
    }
    if (typeof state.top === "number" && state.top < 0 && typeof layoutGrid === "function") {
      gridTop = state.top;
      layoutGrid();
    }
  }

  /* After the page's own load handlers: its lists are made by then. */
  window.VeltoRestorePageState = function (state) {
    if (!state || typeof state !== "object") return;
    window.addEventListener("load", function () {
      try {
        restore(state);
      } catch (e) {
        if (window.console) console.log("the page's state could not be given back: " + e);
      }
    });
  };
})();
