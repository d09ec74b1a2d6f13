// Escaped wire text as a page string: the reverse of escape_bytes.js.
(function (s) {
  return s.replace(/%(25|[89a-f][0-9a-f])/g, function (m, h) {
    return h === "25" ? "%" : String.fromCharCode(0xdc00 + parseInt(h, 16));
  });
})
