// A page string as wire text (see webhost::wire::EscapeBytes): null when it
// holds no lone surrogate, else each U+DC80..U+DCFF as "%xx", "%" as "%25",
// any other lone surrogate as U+FFFD.
(function (s) {
  if (!/[\ud800-\udfff]/u.test(s)) return null;
  return s.replace(/%|[\ud800-\udfff]/gu, function (c) {
    if (c === "%") return "%25";
    var u = c.charCodeAt(0);
    return u >= 0xdc80 && u <= 0xdcff ? "%" + (u - 0xdc00).toString(16) : "\ufffd";
  });
})
