#pragma once
// Opening programs and documents the way the desktop shell would, for the
// bridges' RunExe (main window and web control), and the requests that a page
// sends to the window hosting it. Toolkit-free apart from GLib/GIO.
//
// How a path starts is decided by what the file is, never by its name or
// mode alone, and never by trying a shell:
//
//   services::StartResult r = services::StartProgram(path, {folder, downloads});
//   if (!r.Ok()) page.AlertBox(program_words_for(r.error));
#include <functional>
#include <string>
#include <vector>

namespace services {

// How a path is started.
enum class StartKind {
  DesktopEntry,      // a ".desktop" file: launched by GIO as its Exec line says
  WindowsProgram,    // a PE image: Wine runs it (`wine <path>`)
  WindowsInstaller,  // a ".msi" package: `wine msiexec /i <path>`
  Native,            // an ELF file (AppImages too) or a "#!" script: executed as it is
  DefaultApp,        // anything else (documents, folders, URLs): the default handler
  Missing,           // a local path that does not exist
};
// The same answer whether or not Wine is installed.
StartKind ClassifyStart(const std::string& path);

// Why a start did not happen.
enum class StartError {
  None,
  Missing,        // no such file or folder
  NoWine,         // a Windows program, and no "wine" (or "wine64") on PATH
  NoWine32,       // a 32-bit Windows program, and a Wine without its 32-bit part
  NotExecutable,  // a native program without execute permission
  NoHandler,      // no application opens this kind of file
  CannotStart,    // the exec, the working folder or the launch itself failed
};
struct StartResult {
  StartError error = StartError::None;
  std::string reason;  // for the log: the system's own words
  // The started program's session (it leads one of its own; its children
  // and Wine's game processes stay in it): 0 when the start cannot be
  // followed (documents, folders, D-Bus activated entries).
  int session = 0;
  bool Ok() const { return error == StartError::None; }
};

// The user's words for a failed start, given by the program (the kit has no
// texts of its own): "" where it has nothing to add.
using StartFailureText = std::function<std::string(StartError)>;

struct StartOptions {
  // Programs run in this folder; "" keeps the process's current folder.
  std::string workingFolder;
  // This program's own download folder ("" for none): a native program that
  // lies in it (the user asked to run what was downloaded) is given the
  // owner's execute permission first. Nowhere else is a mode changed.
  std::string downloadsFolder;
  // Given to the program after its path (Windows programs and installers:
  // to the program Wine runs). Desktop entries and documents take none.
  std::vector<std::string> arguments;
  // "KEY=VALUE" entries set over the launcher's own environment.
  std::vector<std::string> environment;
  // Windows programs: the Wine program to run them with (a full path; ""
  // = FindWine()) and the Wine prefix (WINEPREFIX; "" = the user's own).
  std::string wineProgram;
  std::string winePrefix;
  // Programs executed directly or through Wine: their standard output and
  // error go to this descriptor (-1: the launcher's own), and `exited` gets
  // the first process's wait status on the main loop.
  int outputFd = -1;
  std::function<void(int waitStatus)> exited;
  // Programs executed directly or through Wine: run by this program (a
  // full path, the command behind it), "" for none.
  std::string keeper;
  // Programs executed directly or through Wine: run inside these wrapper
  // commands, outermost first, each given the rest of the command as its
  // arguments (inside the keeper): {"/usr/bin/gamemoderun"} runs
  // `gamemoderun wine game.exe`.
  std::vector<std::string> wrappers;
};

// The argument vector and the "KEY=VALUE" entries set over the user's
// environment that StartProgram executes for `path`, which must be a native
// or Windows program (`argv` is empty for other kinds, and for a Windows
// program without Wine).
struct ProgramCommand {
  std::vector<std::string> argv;
  std::vector<std::string> environment;
};
ProgramCommand CommandFor(const std::string& path, const StartOptions& options);

// Starts `path` by its kind; `session` tells how to follow it (see
// session_watch.h). Every failure is logged (domain "Velto-Runner") with its
// reason.
StartResult StartProgram(const std::string& path, const StartOptions& options);

// StartProgram without a download folder: true when the start happened.
bool OpenWithShell(const std::string& path, const std::string& workingFolder);

// The Wine to run Windows programs with: "wine" on PATH, else "wine64"; ""
// when neither is there. Looked up anew each time.
std::string FindWine();

// The main window's RunExe: the working folder is the path's own folder.
// A path without "/" is Missing, its reason "path has no folder: ...". The
// caller tells the user about a failure.
StartResult RunExeInOwnFolder(const std::string& path);

// The message box of a failed start or clipboard call: a warning with an OK
// button, owned by the main window, captioned with the application's name.
class WarningBox {
 public:
  virtual ~WarningBox() = default;
  virtual void ShowWarning(const std::string& text) = 0;
};

// The web control's RunExe: StartProgram with the program folder's
// "Downloads" as download folder, and on failure `failureText` in the warning
// box (returning once the user has closed it), then false. Unless the file is
// simply missing, the box names the cause, `causeText`'s words, on a second
// line.
bool RunExeWithMessage(const std::string& path, const std::string& workingFolder,
                       const std::string& failureText, const StartFailureText& causeText, WarningBox& box);

// Runs `request` on the main loop after the current call (the script's
// bridge call) has returned: StopRun and RunTool post their request to the
// host window this way. Exceptions from the request are swallowed.
void PostToHostAfterCall(std::function<void()> request);

}  // namespace services
