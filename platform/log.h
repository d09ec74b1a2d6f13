#pragma once
// The programs' log. Every line goes through GLib's structured logging
// (the build defines G_LOG_USE_STRUCTURED, so g_warning and g_debug are
// g_log_structured calls) and reaches the journal on systemd desktops,
// stderr elsewhere. Each source file that logs names its area first:
//
//   #define G_LOG_DOMAIN "Velto-Bridge"   // before any include
//   ...
//   g_warning("no bridge for the pages: %s", started.reason().c_str());
//   g_debug("web process connected");
//
// The areas: the programs' prefix alone (the launcher's windows and
// start-up; VELTO_LOG_AREA of the build), "Velto-Bridge"
// (the bridge socket, both ends), "Velto-Instance" (one launcher per
// session), "Velto-Runner" (starting programs), "Velto-State" (state
// folders, INI files, the registry store), "Velto-Web" (the page windows'
// web views), "Velto-Update" (Update and release checks), "Velto-Page" (the
// page program of the updater and the companion), "Velto-Tray" (the tray
// icon).
//
// Warnings always show. Debug and info lines of these areas show with
// `--verbose` (InstallLogWriter), as G_MESSAGES_DEBUG would show them:
//
//   int main(int argc, char** argv) {
//     platform::InstallLogWriter(platform::TakeVerboseOption(argc, argv));
#include <glib.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Removes every "--verbose" from argv (argc follows); true when there was
// one. Nothing else is looked at: the toolkit parses the rest.
bool TakeVerboseOption(int& argc, char** argv);

// Makes this process's log writer GLib's default one, which also sends the
// debug and info lines of the programs' areas to stderr when `verbose`. Call it
// before threads start; a later call only changes `verbose`.
void InstallLogWriter(bool verbose);

// Whether the debug lines of the programs' areas are shown.
bool VerboseLogging();

// Whether `domain` is one of the programs' own areas: the build's log prefix
// (VELTO_LOG_AREA) alone or followed by "-", exactly so (the check is
// case-sensitive). Only their debug and info lines
// show with `--verbose`, and only their lines reach a LogCapture.
//
//   IsOwnLogDomain("Velto-Runner");  // true
//   IsOwnLogDomain("velto-runner");  // false: never shown
bool IsOwnLogDomain(const char* domain);

// One line as the writer saw it.
struct LogLine {
  GLogLevelFlags level;
  std::string domain;
  std::string message;
};

// Tests: records every line of the programs' areas written while it lives
// (written as well, as usual).
//
//   platform::LogCapture log;
//   EXPECT_FALSE(StartSomething());
//   EXPECT_TRUE(log.Has(G_LOG_LEVEL_WARNING, "Velto-Bridge", "cannot create"));
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // A line of `level` in `domain` whose message contains `text`.
  bool Has(GLogLevelFlags level, const std::string& domain, const std::string& text) const;

  void Add(LogLine line);

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace platform
