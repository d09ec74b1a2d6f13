#pragma once
// A session bus of the test program's own (a dbus-daemon started for it),
// so that a panel, a tray host or any other service of the machine's
// session never answers in its place: the tests give the same result
// wherever they run. Register it once per test program:
//
//   const auto* const kBus = ::testing::AddGlobalTestEnvironment(
//       new testing_support::PrivateSessionBus);
//
// Processes the tests start inherit it (DBUS_SESSION_BUS_ADDRESS).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace testing_support {

class PrivateSessionBus : public ::testing::Environment {
 public:
  void SetUp() override {
    // Starting the bus clears these; the tests still need them.
    const std::string display = Get("DISPLAY"), runtime = Get("XDG_RUNTIME_DIR");
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    if (!display.empty()) g_setenv("DISPLAY", display.c_str(), TRUE);
    if (!runtime.empty()) g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
  }
  void TearDown() override {
    if (!bus_) return;
    g_test_dbus_down(bus_);
    g_clear_object(&bus_);
  }

 private:
  static std::string Get(const char* name) {
    const char* value = g_getenv(name);
    return value ? value : "";
  }
  GTestDBus* bus_ = nullptr;
};

}  // namespace testing_support
