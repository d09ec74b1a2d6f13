// The programs log one way: each source file names its area with
// G_LOG_DOMAIN and writes through GLib's macros. A file that writes with a
// domain of its own spelling, or with none, has lines that `--verbose`
// never shows; these tests read the sources and name such files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The folders of the programs' code (tests, benchmarks and fuzzers log as
// they please).
const char* const kProductFolders[] = {"platform", "common",    "webhost",    "launcher",
                                       "updater",  "companion", "pageprogram"};

struct Source {
  std::string path;  // relative to the source root
  std::string code;  // without // comments
};

std::string WithoutLineComments(std::istream& in) {
  std::string code, line;
  while (std::getline(in, line)) {
    const auto comment = line.find("//");
    code += (comment == std::string::npos ? line : line.substr(0, comment)) + '\n';
  }
  return code;
}

std::vector<Source> ProductSources() {
  std::vector<Source> sources;
  const fs::path root = VELTO_SOURCE_DIR;
  for (const char* folder : kProductFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
      std::ifstream in(entry.path());
      sources.push_back({fs::relative(entry.path(), root).string(), WithoutLineComments(in)});
    }
  }
  return sources;
}

TEST(LogDomains, OnlyTheProgramsOwnAreasShowWithVerbose) {
  const struct {
    const char* domain;
    bool own;
  } cases[] = {
      {"Velto", true},         {"Velto-Runner", true},
      {"velto-runner", false},  // the check is case-sensitive
      {"VeltoRunner", false},   // an area is "Velto-" and a name
      {"Gtk", false},          {"", false},
      {nullptr, false},  // GLib's macros in a file that names no area
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnLogDomain(c.domain), c.own) << (c.domain ? c.domain : "(none)");
}

TEST(LogDomains, EveryAreaTheCodeNamesIsOneVerboseShows) {
  const std::regex defined(R"re(#\s*define\s+G_LOG_DOMAIN\s+"([^"]*)")re");
  std::vector<std::string> named;
  for (const Source& source : ProductSources()) {
    for (std::sregex_iterator it(source.code.begin(), source.code.end(), defined), end; it != end; ++it) {
      named.push_back((*it)[1]);
      EXPECT_TRUE(IsOwnLogDomain((*it)[1].str().c_str()))
          << source.path << " logs in \"" << (*it)[1] << "\", which --verbose does not show";
    }
  }
  EXPECT_FALSE(named.empty()) << "no G_LOG_DOMAIN found under " << VELTO_SOURCE_DIR;
}

TEST(LogDomains, EveryFileThatLogsNamesItsAreaAndUsesGLibsMacros) {
  const std::regex macro(R"(\bg_(warning|message|info|debug|critical)\s*\()");
  // A domain written at the call, beside or in place of the file's own.
  const std::regex ownCall(R"(\bg_log(_structured)?\s*\()");
  const std::regex domain(R"(#\s*define\s+G_LOG_DOMAIN\b)");
  for (const Source& source : ProductSources()) {
    // The log writer itself passes other code's lines on. Headers take
    // their includer's area.
    if (source.path == "platform/log.cpp") continue;
    std::smatch defined;
    const bool definesDomain = std::regex_search(source.code, defined, domain);
    if (source.path.ends_with(".cpp") || source.path.ends_with(".c")) {
      EXPECT_TRUE(definesDomain || !std::regex_search(source.code, macro))
          << source.path << " logs without G_LOG_DOMAIN: its lines have no area";
    }
    // Defined after an include that brings GLib in, it comes too late for
    // GLib's own default (and the compiler only warns).
    if (definesDomain) {
      const auto include = source.code.find("#include");
      EXPECT_TRUE(include == std::string::npos || static_cast<size_t>(defined.position(0)) < include)
          << source.path << " defines G_LOG_DOMAIN after an #include";
    }
    EXPECT_FALSE(std::regex_search(source.code, ownCall))
        << source.path << " names a log domain at the call: use G_LOG_DOMAIN and g_warning/g_debug";
  }
}

}  // namespace
}  // namespace platform
