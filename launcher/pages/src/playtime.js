/* Play time and the last session of each game. The launcher follows every
 * game it starts and, once the game and all it started have ended, calls
 * OnGamePlayed; the record keeps "PlayTime" (seconds in all) and
 * "LastPlayed" (Unix seconds of the last end), both decimal strings. A
 * record without them has never been played. */

/* A stored decimal string (or number) as seconds; anything else is 0. */
function playNumber(value) {
  var text = value === undefined || value === null ? "" : String(value);
  return /^\d{1,15}$/.test(text) ? parseInt(text, 10) : 0;
}

function playSeconds(rec) {
  return rec ? playNumber(rec.PlayTime) : 0;
}

/* "已玩 3 小时 12 分", "已玩 12 分钟", "已玩不到 1 分钟"; "" for none. */
function playedText(seconds) {
  if (!(seconds > 0)) return "";
  var minutes = Math.floor(seconds / 60);
  var hours = Math.floor(minutes / 60);
  minutes = minutes % 60;
  if (hours > 0 && minutes > 0) {
    return uiText("playedHoursMinutes", hours, minutes);
  }
  if (hours > 0) return uiText("playedHours", hours);
  if (minutes > 0) return uiText("playedMinutes", minutes);
  return uiText("playedUnderMinute");
}

function twoDigits(n) {
  return (n < 10 ? "0" : "") + n;
}

/* "上次 2026-12-14" (the local date of the last end); "" for never. */
function lastPlayedText(rec) {
  var at = rec ? playNumber(rec.LastPlayed) : 0;
  if (at <= 0) return "";
  var day = new Date(at * 1000);
  return uiText("lastPlayed", day.getFullYear() + "-" + twoDigits(day.getMonth() + 1) + "-" +
                                  twoDigits(day.getDate()));
}

/* The tile's tooltip: the name, then how long and when it was played. */
function gameTooltip(rec) {
  var name = rec.Name === undefined ? "" : String(rec.Name);
  var played = playedText(playSeconds(rec));
  var last = lastPlayedText(rec);
  if (played === "" && last === "") return name + "\n" + uiText("neverPlayed");
  return name + "\n" + (played === "" ? last : last === "" ? played : uiText("playedAndLast", played, last));
}

/* Adds one ended session to the game's record and saves the library (the
 * user is told once when it could not be saved). A game removed meanwhile
 * is left removed, and a new game that took its id gets nothing. */
function OnGamePlayed(id, seconds, endedAt, path) {
  var rec = gameRecord(String(id));
  if (!rec || String(rec.Path) !== String(path)) return;
  rec.PlayTime = String(playSeconds(rec) + playNumber(seconds));
  rec.LastPlayed = String(playNumber(endedAt));
  SaveGameData();
  var tiles = document.querySelectorAll("#sortable1 > li[title], #sortable2 > li[title]");
  for (var i = 0; i < tiles.length; i++) {
    if (tiles[i].id === String(id)) tiles[i].title = gameTooltip(rec);
  }
}
