/* "统计": total play time, the ten most played games and the play time of
 * each of the last twelve weeks, drawn as SVG (sharp at any scale).
 *
 * Totals come from the records' PlayTime, which also holds the time of games
 * played before the launcher kept a play log; the weeks come from the play
 * log (web_ReadPlayLog: one JSON line per ended session,
 * {"game":"12","start":1797226400,"seconds":3600}), whose lines that do not
 * read as a session are skipped. A week starts on Monday, local time. */

var statsWeeks = 12;
var statsTopGames = 10;
var svgNs = "http://www.w3.org/2000/svg";

/* ---------- figures (no page needed) ---------- */

function parsePlayLog(text) {
  var sessions = [];
  var lines = String(text).split("\n");
  for (var i = 0; i < lines.length; i++) {
    if (lines[i] === "") continue;
    var s;
    try {
      s = JSON.parse(lines[i]);
    } catch (e) {
      continue;
    }
    if (!s || typeof s !== "object" || typeof s.game !== "string" || !isWholeNumber(s.start) ||
        !isWholeNumber(s.seconds)) {
      continue;
    }
    sessions.push({ game: s.game, start: s.start, seconds: s.seconds });
  }
  return sessions;
}

function isWholeNumber(n) {
  return typeof n === "number" && isFinite(n) && n >= 0 && Math.floor(n) === n && n < 1e13;
}

/* Midnight starting the Monday of the week of `date` (local time). */
function weekStart(date) {
  var day = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  var back = (day.getDay() + 6) % 7;
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() - back);
}

/* { total, top: [{ id, name, seconds }], weeks: [{ start: Date, seconds }] }
 * for the library `data`, the log's `sessions` and the time `now`. */
function playStats(data, sessions, now) {
  var games = [];
  var total = 0;
  for (var key in data) {
    if (!Object.prototype.hasOwnProperty.call(data, key) || !/^Game/.test(key)) continue;
    var rec = data[key];
    if (!rec || typeof rec !== "object") continue;
    var seconds = playSeconds(rec);
    total += seconds;
    if (seconds > 0) games.push({ id: key.substring(4), name: recordName(rec), seconds: seconds });
  }
  var collate = libraryNameCollator().compare;
  games.sort(function (a, b) { return b.seconds - a.seconds || collate(a.name, b.name); });
  var weeks = [];
  var thisWeek = weekStart(now);
  for (var w = statsWeeks - 1; w >= 0; w--) {
    var from = new Date(thisWeek.getFullYear(), thisWeek.getMonth(), thisWeek.getDate() - 7 * w);
    weeks.push({ start: from, seconds: 0 });
  }
  var firstMs = weeks[0].start.getTime();
  for (var i = 0; i < sessions.length; i++) {
    var at = sessions[i].start * 1000;
    if (at < firstMs || at > now.getTime()) continue;
    for (var k = weeks.length - 1; k >= 0; k--) {
      if (at >= weeks[k].start.getTime()) {
        weeks[k].seconds += sessions[i].seconds;
        break;
      }
    }
  }
  return { total: total, top: games.slice(0, statsTopGames), weeks: weeks };
}

/* A scale's top: 1, 2 or 5 times a power of ten hours, at least `hours`. */
function niceHours(hours) {
  if (!(hours > 0)) return 1;
  var step = Math.pow(10, Math.floor(Math.log(hours) / Math.LN10));
  var factors = [1, 2, 5, 10];
  for (var i = 0; i < factors.length; i++) {
    if (factors[i] * step >= hours) return factors[i] * step;
  }
  return 10 * step;
}

/* ---------- drawing ---------- */

function svgElement(name, attributes, text) {
  var e = document.createElementNS(svgNs, name);
  for (var a in attributes) {
    if (Object.prototype.hasOwnProperty.call(attributes, a)) e.setAttribute(a, attributes[a]);
  }
  if (text !== undefined) e.textContent = text;
  return e;
}

/* Horizontal bars: the most played games. */
function drawTopGames(svg, top, width) {
  var rowHeight = 18;
  var nameWidth = 130;
  var barWidth = width - nameWidth - 100;
  svg.setAttribute("height", Math.max(1, top.length) * rowHeight);
  var most = top.length > 0 ? top[0].seconds : 1;
  for (var i = 0; i < top.length; i++) {
    var y = i * rowHeight;
    var name = svgElement("text", { x: nameWidth - 8, y: y + 13, "text-anchor": "end", "class": "stats_label" },
                          top[i].name);
    svg.appendChild(name);
    var w = Math.max(1, Math.round(barWidth * top[i].seconds / most));
    svg.appendChild(svgElement("rect", { x: nameWidth, y: y + 3, width: w, height: 12, "class": "stats_bar",
                                         "data-game": top[i].id, "data-seconds": top[i].seconds }));
    svg.appendChild(svgElement("text", { x: nameWidth + w + 6, y: y + 13, "class": "stats_value" },
                               playDurationText(top[i].seconds)));
  }
}

/* Columns: the play time of each week, the oldest first. */
function drawWeeks(svg, weeks, width) {
  var height = 120;
  var left = 64;
  var bottom = height - 18;
  var plot = bottom - 8;
  var most = 0;
  for (var i = 0; i < weeks.length; i++) most = Math.max(most, weeks[i].seconds);
  var topHours = niceHours(most / 3600);
  svg.setAttribute("height", height);
  svg.appendChild(svgElement("line", { x1: left, y1: bottom + 0.5, x2: width, y2: bottom + 0.5, "class": "stats_axis" }));
  svg.appendChild(svgElement("text", { x: left - 6, y: bottom - plot + 4, "text-anchor": "end", "class": "stats_value" },
                             uiText("statsHours", topHours)));
  svg.appendChild(svgElement("text", { x: left - 6, y: bottom + 4, "text-anchor": "end", "class": "stats_value" }, "0"));
  var slot = (width - left) / weeks.length;
  for (var k = 0; k < weeks.length; k++) {
    var h = Math.round(plot * weeks[k].seconds / 3600 / topHours);
    var x = Math.round(left + k * slot + slot * 0.2);
    svg.appendChild(svgElement("rect", { x: x, y: bottom - h, width: Math.round(slot * 0.6), height: h,
                                         "class": "stats_week", "data-seconds": weeks[k].seconds }));
    var d = weeks[k].start;
    if (k % 2 === weeks.length % 2) continue;  /* every other week named, the last one always */
    svg.appendChild(svgElement("text", { x: Math.round(left + (k + 0.5) * slot), y: height - 3, "text-anchor": "middle",
                                         "class": "stats_value" }, (d.getMonth() + 1) + "/" + d.getDate()));
  }
}

function showStats() {
  var sessions = parsePlayLog(window.external.web_ReadPlayLog());
  var stats = playStats(gameData, sessions, new Date());
  $("#stats-total").text(uiText("statsTotal", playDurationText(stats.total) || uiText("statsNothing")));
  var top = document.getElementById("stats-top");
  var weeks = document.getElementById("stats-weeks");
  top.textContent = "";
  weeks.textContent = "";
  drawTopGames(top, stats.top, 530);
  drawWeeks(weeks, stats.weeks, 530);
  $("#stats-top-empty").toggle(stats.top.length === 0);
  $("#statsBox").show();
  $("#statsBox .btn_close").focus();
}

function wireStats() {
  $("#xla_stats").on("click", function () {
    $("#xla").hide();
    showStats();
    return false;
  });
  $("#statsBox .btn_close, #stats-ok").on("click", function () {
    $("#statsBox").hide();
    return false;
  });
  $("#statsBox").on("keydown", function (e) {
    if (e.keyCode === 27) {
      $("#statsBox").hide();
      return false;
    }
  });
}
