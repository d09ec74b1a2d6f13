/*
 * Installs one GLib log writer for the process, which copies the program's own messages to the
 * live LogCapture objects and then prints them. Captures register themselves in a shared list when
 * constructed and leave it when destroyed. Messages of other domains go straight to GLib's default
 * writer. Either InstallLogWriter or the first capture installs the writer; only the former sets
 * the verbose flag.
 */
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

std::atomic<bool> g_verbose{false};

// Built at first use, so a capture made during static initialisation finds the mutex and the list
// ready.
std::mutex& CapturesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

// A negative length marks a null-terminated string in GLib; a field with an explicit length is not
// read as text and gives null.
const char* FieldText(const GLogField* fields, gsize count, const char* key) {
  for (gsize i = 0; i < count; ++i)
    if (std::strcmp(fields[i].key, key) == 0 && fields[i].value)
      return fields[i].length < 0 ? static_cast<const char*>(fields[i].value) : nullptr;
  return nullptr;
}

GLogWriterOutput Write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  const char* domain = FieldText(fields, count, "GLIB_DOMAIN");
  if (IsOwnLogDomain(domain)) {
    // Held while the lines are added, so a capture cannot finish its destruction while a message
    // is being delivered to it. Add takes the capture's own mutex inside this one; keep that
    // order.
    std::lock_guard lock(CapturesMutex());
    if (!Captures().empty()) {
      const char* message = FieldText(fields, count, "MESSAGE");
      for (LogCapture* capture : Captures())
        capture->Add({static_cast<GLogLevelFlags>(level & G_LOG_LEVEL_MASK), domain, message ? message : ""});
    }
  }
  // GLib's default writer drops debug and info lines unless G_MESSAGES_DEBUG
  // names their domain; --verbose shows ours without it (and without the
  // toolkit's).
  // Always on stderr: GLib would print shown debug lines on stdout.
  if (g_verbose && IsOwnLogDomain(domain) && (level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO)) &&
      g_log_writer_default_would_drop(level, domain)) {
    g_autofree gchar* line =
        g_log_writer_format_fields(level, fields, count, g_log_writer_supports_color(fileno(stderr)));
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    return G_LOG_WRITER_HANDLED;
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

// GLib accepts a writer function only once per process, so every path to installing it goes
// through this flag.
void EnsureWriter() {
  static std::once_flag once;
  std::call_once(once, [] { g_log_set_writer_func(Write, nullptr, nullptr); });
}

}  // namespace

bool TakeVerboseOption(int& argc, char** argv) {
  bool verbose = false;
  int kept = argc > 0 ? 1 : 0;  // argv[0], the program
  for (int i = kept; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "--verbose") == 0) verbose = true;
    else argv[kept++] = argv[i];
  }
  // Keeps the array null-terminated after it shrinks: {prog, --verbose, x} becomes {prog, x, null}
  // with argc 2. When nothing was removed, the array is left alone.
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
  return verbose;
}

void InstallLogWriter(bool verbose) {
  g_verbose = verbose;
  EnsureWriter();
}

bool VerboseLogging() { return g_verbose; }

// The programs' prefix (a setting of the build) alone or followed by "-":
// the programs' own areas, not the toolkit's.
bool IsOwnLogDomain(const char* domain) {
  // Without the terminator. A match over this length proves the domain is at least that long, so
  // reading the character after it stays in bounds.
  constexpr size_t kLength = sizeof(VELTO_LOG_AREA) - 1;
  return domain && std::strncmp(domain, VELTO_LOG_AREA, kLength) == 0 &&
         (domain[kLength] == '\0' || domain[kLength] == '-');
}

LogCapture::LogCapture() {
  EnsureWriter();
  std::lock_guard lock(CapturesMutex());
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(CapturesMutex());
  auto& all = Captures();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void LogCapture::Add(LogLine line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

// Returns a copy, since other threads may still be adding lines.
std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Level and domain must match exactly, while the text may appear anywhere in the message.
bool LogCapture::Has(GLogLevelFlags level, const std::string& domain, const std::string& text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    return line.level == level && line.domain == domain && line.message.find(text) != std::string::npos;
  });
}

}  // namespace platform
