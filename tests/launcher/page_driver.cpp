/*
 * Runs test statements in the launcher's page one at a time: Do sends numbered text, the page
 * polls for that number, evaluates it and posts the result under the same number.
 */
#include "tests/launcher/page_driver.h"

namespace launcher_test {

const char kPageDriverScript[] = R"JS(
if (T.page === '104') window.addEventListener('load', function () {
  var n = 1;
  setInterval(function () {
    var code = T.get('cmd' + n);
    if (code === '') return;
    var out;
    try { out = String((0, eval)(code)); } catch (e) { out = 'threw ' + e; }
    T.put('r' + n, out === '' ? '(empty)' : out);
    n++;
  }, 50);
});
)JS";

std::string PageDriver::Do(const std::string& statement) {
  const std::string n = std::to_string(++sent_);
  // An empty statement reads as not sent yet, so the page would never get past it.
  launcher_.Tell("cmd" + n, statement);
  return launcher_.WaitResult("r" + n, 60s);
}

}  // namespace launcher_test
