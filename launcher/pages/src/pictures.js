/* Pictures with words drawn in (the guide, the add dialog's picture, the
 * download banner; the logo and the side picture are the style sheet's):
 * each comes in the pages' languages and at 1x and 2x, as resources
 *   JPG/#id      Chinese          JPG2X/#id      Chinese, twice the size
 *   JPGEN/#id    English          JPGEN2X/#id    English, twice the size
 * The page names the picture by its id, <img data-picture="171" alt="">
 * without a src, so that no other language's picture is ever fetched;
 * placePictures(document) gives each its address in the page's language,
 * with a srcset from which the engine fetches the one for the screen's scale.
 *
 *   placePictures(document);            // once, after translatePage
 *   placePicture(img, "172");           // another picture in the same place
 *
 * Loaded after texts.js (uiLanguage). The language is also put on the page's
 * root now, before the body is laid out: the style sheet's pictures follow
 * it (html[lang="en"]) and only the English one is fetched. */

var pictureTypes = uiLanguage === "en" ? ["JPGEN", "JPGEN2X"] : ["JPG", "JPG2X"];

if (uiLanguage === "en" && typeof document !== "undefined" && document.documentElement) {
  document.documentElement.lang = "en";
}

/* The address of picture `id` in the page's language at 1x (scale 1) or 2x. */
function pictureAddress(id, scale) {
  return pictureTypes[scale === 2 ? 1 : 0] + "/#" + id;
}

function pictureSrcset(id) {
  return pictureAddress(id, 1) + " 1x, " + pictureAddress(id, 2) + " 2x";
}

function placePicture(img, id) {
  img.setAttribute("data-picture", id);
  img.setAttribute("srcset", pictureSrcset(id));
  img.setAttribute("src", pictureAddress(id, 1));
}

function placePictures(doc) {
  var named = doc.querySelectorAll("img[data-picture]");
  for (var i = 0; i < named.length; i++) placePicture(named[i], named[i].getAttribute("data-picture"));
}
