#pragma once
// A launcher whose main page is driven statement by statement: "cmdN" is
// evaluated in the page once it has loaded and its value reported as "rN"
// ("(empty)" for ""); every AlertBox message is recorded as "alerts". The
// numbering goes on over a restart of the launcher (Restart).
//
//   DrivenPage page;
//   page.process().Start();
//   EXPECT_EQ(page.Do("$('#sortable2 > li').length"), "0");
//   page.Restart();
#include <map>
#include <string>

#include "platform/ini_file.h"
#include "tests/launcher/launcher_process.h"

namespace launcher_test {

inline constexpr char kDrivenPageScript[] = R"JS(
if (T.page === '104') {
  var alerts = [];
  var shownAlert = AlertBox;
  window.AlertBox = function (m) {
    alerts.push(String(m));
    T.put('alerts', alerts.join(';'));
    return shownAlert.apply(this, arguments);
  };
  window.addEventListener('load', function () {
    var n = Number(T.get('first') || '1');
    setInterval(function () {
      var code = T.get('cmd' + n);
      if (code === '') return;
      var out;
      try { out = String((0, eval)(code)); } catch (e) { out = 'threw ' + e; }
      T.put('r' + n, out === '' ? '(empty)' : out);
      n++;
    }, 50);
  });
}
)JS";

class DrivenPage {
 public:
  DrivenPage() : launcher_(kDrivenPageScript) {}
  LauncherProcess& process() { return launcher_; }
  std::string folder() const { return launcher_.folder().path() + "/"; }

  // The page's value of `statement` ("" on time-out).
  std::string Do(const std::string& statement) {
    const std::string n = std::to_string(++count_);
    launcher_.Tell("cmd" + n, statement);
    return launcher_.WaitResult("r" + n, std::chrono::seconds(60));
  }
  // Closes the launcher as its window's quit does and starts it again.
  bool Restart() {
    launcher_.Tell("cmd" + std::to_string(++count_), "window.external.web_CloseWindow()");
    if (launcher_.WaitExit() != 0) return false;
    launcher_.Tell("first", std::to_string(count_ + 1));
    launcher_.Start();
    return true;
  }
  std::string Games() const { return common::ReadIniString("GameData", "Data", folder() + "GameData.ini"); }
  std::string Ids(const std::string& section) const {
    return common::ReadIniString(section, "ids", folder() + "GameData.ini");
  }
  std::string Alerts() const { return launcher_.Result("alerts"); }

 private:
  LauncherProcess launcher_;
  int count_ = 0;
};

}  // namespace launcher_test
