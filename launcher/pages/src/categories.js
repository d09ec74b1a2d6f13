/* Categories: a game's record lists them as "Tags": ["…", …]; the game's
 * menu has "分类…" (tick existing ones, type a new one, rename or remove one
 * in every game), and the drop-down above the grid shows one category, the
 * games without any ("未分类") or all ("全部"). Search works inside it.
 *
 * A hand-edited record whose Tags is not an array, or holds other things
 * than names, is read for the names it holds (none when not an array) and
 * is left as it is until the user changes that game's categories. */

var categoryNone = "\u0000none"; /* the drop-down's "未分类" */
var categoryLongest = 40;
var libraryCategory = ""; /* "" for all */

/* ---------- records (no page needed) ---------- */

/* The names a category can have: trimmed, inner runs of white space as one
 * space; "" for a blank one, null for one longer than categoryLongest. */
function cleanCategoryName(text) {
  var name = String(text).replace(/\s+/g, " ").replace(/^ | $/g, "");
  return name.length > categoryLongest ? null : name;
}

/* The categories of a record, each once, in its own order. */
function recordTags(rec) {
  var tags = [];
  if (!rec || !Array.isArray(rec.Tags)) return tags;
  for (var i = 0; i < rec.Tags.length; i++) {
    var t = rec.Tags[i];
    if (typeof t === "string" && /\S/.test(t) && tags.indexOf(t) < 0) tags.push(t);
  }
  return tags;
}

function recordInCategory(rec, category) {
  if (category === "") return true;
  var tags = recordTags(rec);
  return category === categoryNone ? tags.length === 0 : tags.indexOf(category) >= 0;
}

/* Every category of the library, in name order (the grid's collation). */
function libraryCategoryNames(data) {
  var seen = {};
  var names = [];
  for (var key in data) {
    if (!Object.prototype.hasOwnProperty.call(data, key)) continue;
    var tags = recordTags(data[key]);
    for (var i = 0; i < tags.length; i++) {
      if (!Object.prototype.hasOwnProperty.call(seen, tags[i])) {
        seen[tags[i]] = true;
        names.push(tags[i]);
      }
    }
  }
  return names.sort(libraryNameCollator().compare);
}

/* Sets a record's categories; none removes the member. False when they are
 * the ones it is read as having: nothing to write, and a hand-edited member
 * stays as it is. */
function setRecordTags(rec, tags) {
  if (recordTags(rec).join("\u0000") === tags.join("\u0000")) return false;
  if (tags.length === 0) delete rec.Tags;
  else rec.Tags = tags.slice();
  return true;
}

/* Renames (to a name) or removes (to null) a category in every record that
 * has it; returns what undoes it: [{ rec, tags }] of the records changed. */
function changeCategoryIn(data, from, to) {
  var undo = [];
  for (var key in data) {
    if (!Object.prototype.hasOwnProperty.call(data, key)) continue;
    var rec = data[key];
    var tags = recordTags(rec);
    var at = tags.indexOf(from);
    if (at < 0) continue;
    undo.push({ rec: rec, tags: rec.Tags });
    if (to === null || tags.indexOf(to) >= 0) tags.splice(at, 1);
    else tags[at] = to;
    if (tags.length === 0) delete rec.Tags;
    else rec.Tags = tags;
  }
  return undo;
}

function undoCategoryChange(undo) {
  for (var i = 0; i < undo.length; i++) undo[i].rec.Tags = undo[i].tags;
}

/* ---------- the drop-down above the grid ---------- */

function fillCategoryFilter() {
  var select = document.getElementById("category-filter");
  var names = libraryCategoryNames(gameData);
  if (libraryCategory !== "" && libraryCategory !== categoryNone && names.indexOf(libraryCategory) < 0) {
    libraryCategory = "";
  }
  select.textContent = "";
  var options = [["", uiText("categoryAll")], [categoryNone, uiText("categoryNone")]];
  for (var i = 0; i < names.length; i++) options.push([names[i], names[i]]);
  for (var j = 0; j < options.length; j++) {
    var option = document.createElement("option");
    option.value = options[j][0];
    option.textContent = options[j][1];
    select.appendChild(option);
  }
  select.value = libraryCategory;
}

function chooseCategory(category) {
  libraryCategory = category;
  gridTop = 0;
  RefreshData(true); /* the first rows at once, as in chooseLibrarySort */
}

/* ---------- the "分类…" dialog ---------- */

var tagDialog = null; /* { id, ticked: { name: true } } while open */

function openTagDialog(id) {
  var rec = gameRecord(id);
  if (!rec) return;
  var ticked = {};
  var tags = recordTags(rec);
  for (var i = 0; i < tags.length; i++) ticked[tags[i]] = true;
  tagDialog = { id: id, ticked: ticked, added: [] };
  showTagRows();
  $("#NewTagName").val("");
  $("#tagBox").show();
  $("#NewTagName").focus();
}

function showTagRows() {
  var list = document.getElementById("tag-list");
  list.textContent = "";
  var names = libraryCategoryNames(gameData);
  for (var a = 0; a < tagDialog.added.length; a++) {
    if (names.indexOf(tagDialog.added[a]) < 0) names.push(tagDialog.added[a]);
  }
  for (var i = 0; i < names.length; i++) list.appendChild(makeTagRow(names[i]));
  $("#tag-empty").toggle(names.length === 0);
}

function makeTagRow(name) {
  var li = document.createElement("li");
  li.setAttribute("data-name", name);
  var label = document.createElement("label");
  var box = document.createElement("input");
  box.type = "checkbox";
  box.checked = tagDialog.ticked[name] === true;
  box.onchange = function () {
    if (this.checked) tagDialog.ticked[name] = true;
    else delete tagDialog.ticked[name];
  };
  var text = document.createElement("span");
  text.className = "tag_name";
  text.textContent = name;
  text.title = name;
  label.appendChild(box);
  label.appendChild(text);
  li.appendChild(label);
  /* Only a category some game has can be renamed or removed everywhere. */
  if (tagDialog.added.indexOf(name) < 0) {
    li.appendChild(makeTagAction("categoryRename", function () { startTagRename(li, name); }));
    li.appendChild(makeTagAction("categoryRemove", function () { askRemoveCategory(name); }));
  }
  return li;
}

function makeTagAction(textId, act) {
  var a = document.createElement("a");
  a.href = "javascript:;";
  a.className = "tag_action";
  a.textContent = uiText(textId);
  a.onclick = function () {
    act();
    return false;
  };
  return a;
}

/* A name typed by the user, or null after telling what is wrong with it. */
function typedCategoryName(text) {
  var name = cleanCategoryName(text);
  if (name === "") {
    AlertBox(uiText("categoryEmpty"));
    return null;
  }
  if (name === null) {
    AlertBox(uiText("categoryTooLong", categoryLongest));
    return null;
  }
  return name;
}

function addTypedCategory() {
  var name = typedCategoryName($("#NewTagName").val());
  if (name === null) return;
  tagDialog.ticked[name] = true;
  if (libraryCategoryNames(gameData).indexOf(name) < 0 && tagDialog.added.indexOf(name) < 0) {
    tagDialog.added.push(name);
  }
  $("#NewTagName").val("");
  showTagRows();
}

function startTagRename(li, name) {
  var input = document.createElement("input");
  input.type = "text";
  input.className = "textinput tag_rename";
  input.maxLength = categoryLongest;
  input.value = name;
  li.textContent = "";
  li.appendChild(input);
  input.focus();
  input.select();
  $(input).on("keydown", function (e) {
    if (e.keyCode === 13) {
      var to = typedCategoryName(input.value);
      if (to !== null) renameCategory(name, to);
      return false;
    }
    if (e.keyCode === 27) {
      showTagRows();
      return false;
    }
  });
}

/* Renames (to a name) or removes (null) a category in every game, saved at
 * once; a failed save changes nothing. */
function changeCategory(from, to) {
  var undo = changeCategoryIn(gameData, from, to);
  if (undo.length > 0 && !SaveGameData()) {
    undoCategoryChange(undo);
    return false;
  }
  if (libraryCategory === from) libraryCategory = to === null ? "" : to;
  if (tagDialog) {
    var wasTicked = tagDialog.ticked[from] === true;
    delete tagDialog.ticked[from];
    if (to !== null && wasTicked) tagDialog.ticked[to] = true;
  }
  fillCategoryFilter();
  RefreshData();
  return true;
}

function renameCategory(from, to) {
  if (to !== from) changeCategory(from, to);
  if (tagDialog) showTagRows();
}

function askRemoveCategory(name) {
  AlertBox(uiText("categoryConfirmRemove", name), function () {
    changeCategory(name, null);
    if (tagDialog) showTagRows();
  }, 2);
}

/* "确认": the ticked categories become the game's (a name still typed in the
 * field counts as ticked). */
function saveTagDialog() {
  if ($.trim($("#NewTagName").val()) !== "") {
    var typed = typedCategoryName($("#NewTagName").val());
    if (typed === null) return;
    tagDialog.ticked[typed] = true;
  }
  var rec = gameRecord(tagDialog.id);
  if (rec) {
    var names = libraryCategoryNames(gameData).concat(tagDialog.added);
    var tags = [];
    /* Kept in the record's own order, new ones after. */
    var now = recordTags(rec);
    for (var i = 0; i < now.length; i++) if (tagDialog.ticked[now[i]]) tags.push(now[i]);
    for (var j = 0; j < names.length; j++) {
      if (tagDialog.ticked[names[j]] && tags.indexOf(names[j]) < 0) tags.push(names[j]);
    }
    var had = rec.Tags;
    var hadMember = Object.prototype.hasOwnProperty.call(rec, "Tags");
    if (setRecordTags(rec, tags) && !SaveGameData()) {
      if (hadMember) rec.Tags = had;
      else delete rec.Tags;
    }
  }
  closeTagDialog();
  fillCategoryFilter();
  RefreshData();
}

function closeTagDialog() {
  tagDialog = null;
  $("#tagBox").hide();
}

function wireCategories() {
  fillCategoryFilter();
  $("#category-filter").on("change", function () { chooseCategory(this.value); });
  $("#Btn_Tags").on("click", function () { openTagDialog(CheckGameId); });
  $("#tag-add").on("click", function () {
    addTypedCategory();
    return false;
  });
  $("#NewTagName").on("keydown", function (e) {
    if (e.keyCode === 13) {
      addTypedCategory();
      return false;
    }
  });
  $("#tag-ok").on("click", function () {
    saveTagDialog();
    return false;
  });
  $("#tagBox .btn_no, #tagBox .btn_close").on("click", function () {
    closeTagDialog();
    return false;
  });
  $("#tagBox").on("keydown", function (e) {
    if (e.keyCode === 27 && !$("#alertBox").is(":visible")) {
      closeTagDialog();
      return false;
    }
  });
}
