/*
 * Builds the window.external table of one of three programs from a single list of rows. Each row
 * of kRows holds either the name of a kit window method or an Add function, plus a mask of the
 * programs that have it. BuildWebControlTable fills in missing services, packs them with the
 * program into an Env and walks the rows once, skipping those whose mask lacks the program's bit.
 * The Add functions register lambdas that unpack the script's arguments and call a service or post
 * to the parent window. Services are held by raw pointer, so they have to outlive the table.
 */
#include "webhost/web_control_table.h"

#include <cstdint>
#include <string_view>

#include "common/ui_text.h"
#include "webhost/services/clipboard.h"
#include "webhost/services/clipboard_gtk.h"
#include "webhost/services/downloader.h"
#include "webhost/services/file_methods.h"
#include "webhost/services/program_runner.h"
#include "webhost/services/unzip_file.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_methods.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

using A = ArgKind;
using Args = const CallArgs&;

// The warning box of RunExe and CopyStr: the kit's message box, owned by the
// application's main window, captioned with the application's name as it is
// at the time of the box.
class KitWarningBox : public services::WarningBox {
 public:
  void ShowWarning(const std::string& text) override {
    ShowMessageBox({MainWindow(), text, "", MB_OK | MB_ICONWARNING});
  }
};

// What the Add functions can draw on while the table is built. It is a local of
// BuildWebControlTable and gone when that returns, so a lambda has to copy the members it needs,
// as in d = e.downloader, and must not capture the Env by reference.
struct Env {
  Program program;
  services::Downloader* downloader;
  services::TextClipboard* clipboard;
  services::WarningBox* box;
};

// Which programs' tables hold an entry.
enum : unsigned { kLauncher = 1, kCompanion = 2, kUpdater = 4, kAll = 7 };

// Each program owns one bit of the masks: kLauncher | kCompanion is 3, and 3 & 4 is 0, which keeps
// such a row out of the updater's table. A new program needs the next bit, 8, a case here, and
// kAll raised to 15 if it is to share the common rows. A value without a case gives 0, matches no
// row and ends in an empty table.
unsigned Bit(Program p) {
  switch (p) {
    case Program::Launcher: return kLauncher;
    case Program::Companion: return kCompanion;
    case Program::Updater: return kUpdater;
  }
  return 0;
}

void PostToParent(Args a, uint32_t msg) { PostWindowMessage(a.Context().parentWindow, msg, 0, 0); }

void AddDownloadFileWithFolder(MethodTable& t, const Env& e) {
  t.AddInt("DownloadFile", {A::String, A::String, A::String, A::Int, A::Int}, [d = e.downloader](Args a) {
    return d->DownloadFile(a.Str(0), a.Str(1), a.Str(2), a.Int(3), a.Int(4));
  });
}
// Registers the same script name as the variant with a folder. Their masks in kRows do not
// overlap, so no program gets both signatures; the same holds for the two RunExe and the two
// StopRun variants.
void AddDownloadFileIntoDownloads(MethodTable& t, const Env& e) {
  t.AddInt("DownloadFile", {A::String, A::String, A::Int, A::Int}, [d = e.downloader](Args a) {
    return d->DownloadFile(a.Str(0), a.Str(1), a.Int(2), a.Int(3));
  });
}
void AddPauseDownload(MethodTable& t, const Env& e) {
  t.AddInt("PauseDownload", {A::Int, A::Int},
           [d = e.downloader](Args a) { return d->PauseDownload(a.Int(0), a.Int(1)); });
}
void AddGetAppPath(MethodTable& t, const Env&) {
  t.AddString("GetAppPath", {}, [](Args) { return services::GetAppPath(); });
}
void AddGetAppName(MethodTable& t, const Env&) {
  t.AddString("GetAppName", {}, [](Args) { return services::GetAppName(); });
}
void AddRunExeInFolder(MethodTable& t, const Env& e) {
  t.AddBool("RunExe", {A::String, A::String}, [box = e.box](Args a) {
    return services::RunExeWithMessage(a.Str(0), a.Str(1), common::UiText(common::TextId::kRunFailed), *box);
  });
}
void AddRunExe(MethodTable& t, const Env& e) {
  // Chosen once, when the table is built, while AddRunExeInFolder asks for its text on each call.
  // The lambda keeps the pointer, not a copy of the text. Of the two programs that have this row,
  // the companion gets kRunFailed and the updater kGameCannotRun.
  const char* failure = e.program == Program::Updater ? common::UiText(common::TextId::kGameCannotRun)
                                                      : common::UiText(common::TextId::kRunFailed);
  t.AddBool("RunExe", {A::String}, [box = e.box, failure](Args a) {
    return services::RunExeWithMessage(a.Str(0), "", failure, *box);
  });
}
void AddRunTool(MethodTable& t, const Env&) {
  t.AddBool("RunTool", {}, [](Args a) {
    PostToParent(a, WM_HOST_COMMAND);
    return true;
  });
}
void AddStopRunWithText(MethodTable& t, const Env&) {
  t.AddBool("StopRun", {A::String}, [](Args a) {
    // Only whether the text is empty counts: "x" posts WM_HOST_COMMAND, but the text itself goes
    // no further, since PostToParent sends 0 for both message parameters.
    PostToParent(a, a.Str(0).empty() ? WM_CLOSE : WM_HOST_COMMAND);
    return true;
  });
}
void AddStopRun(MethodTable& t, const Env&) {
  t.AddBool("StopRun", {}, [](Args a) {
    PostToParent(a, WM_CLOSE);
    return true;
  });
}
void AddGetConfigString(MethodTable& t, const Env&) {
  t.AddString("GetConfigString", {A::String, A::String, A::String},
              [](Args a) { return services::GetConfigString(a.Str(0), a.Str(1), a.Str(2)); });
}
void AddSetConfigString(MethodTable& t, const Env&) {
  t.AddInt("SetConfigString", {A::String, A::String, A::String, A::String}, [](Args a) {
    return services::SetConfigString(a.Str(0), a.Str(1), a.Str(2), a.Str(3));
  });
}
void AddUnzipFile(MethodTable& t, const Env&) {
  t.AddInt("UnzipFile", {A::String, A::String},
           [](Args a) { return services::UnzipFile(a.Str(0), a.Str(1)); });
}
void AddDeleteFile(MethodTable& t, const Env&) {
  t.AddInt("DeleteFile", {A::String}, [](Args a) { return services::DeleteFile(a.Str(0)); });
}
void AddCopyFile(MethodTable& t, const Env&) {
  t.AddInt("CopyFile", {A::String, A::String},
           [](Args a) { return services::CopyFile(a.Str(0), a.Str(1)); });
}
void AddMoveFile(MethodTable& t, const Env&) {
  t.AddInt("MoveFile", {A::String, A::String},
           [](Args a) { return services::MoveFile(a.Str(0), a.Str(1)); });
}
void AddDeleteDirectory(MethodTable& t, const Env&) {
  t.AddInt("DeleteDirectory", {A::String}, [](Args a) { return services::DeleteDirectory(a.Str(0)); });
}
void AddGetRegString(MethodTable& t, const Env&) {
  t.AddString("GetRegString", {A::Int, A::String, A::String},
              [](Args a) { return services::GetRegString(a.Int(0), a.Str(1), a.Str(2)); });
}
void AddSetRegString(MethodTable& t, const Env&) {
  t.AddBool("SetRegString", {A::Int, A::String, A::String, A::String}, [](Args a) {
    return services::SetRegString(a.Int(0), a.Str(1), a.Str(2), a.Str(3));
  });
}
void AddGetFilePath(MethodTable& t, const Env&) {
  t.AddString("GetFilePath", {A::String}, [](Args a) { return services::GetFilePath(a.Str(0)); });
}
void AddCopyStr(MethodTable& t, const Env& e) {
  t.AddBool("CopyStr", {A::String}, [clipboard = e.clipboard, box = e.box](Args a) {
    // Both pointers can be dereferenced here because BuildWebControlTable replaces null ones
    // before it makes the Env.
    return services::CopyStr(a.Str(0), *clipboard, *box);
  });
}

// One line of the bridge table: the entry and the programs that have it. The
// order of the rows is the order of the tables (dispatch id = position).
struct Row {
  std::string_view kitName;  // a method of window_methods.h, else empty
  // Null for a kit method. BuildWebControlTable tests this member first and reads kitName only
  // when it is null, so a row fills one or the other.
  void (*add)(MethodTable&, const Env&);
  unsigned programs;
};

// Inserting or moving a row shifts the dispatch ids behind it in each table that holds it. Skipped
// rows leave no gap, so one method can have different positions: SetCallBack is the 13th entry for
// the launcher but the 11th for the companion and the updater, which lack CloseWindow and
// ShowParentWindow.
constexpr Row kRows[] = {
    {"GetVersion", nullptr, kAll},
    {"MoveWindow", nullptr, kAll},
    {"CloseWindow", nullptr, kLauncher},
    {"ShowParentWindow", nullptr, kLauncher},
    {"GetMainWindow", nullptr, kAll},
    {"SendMessage", nullptr, kAll},
    {"ShowPageWindow", nullptr, kAll},
    {"GetParentWindow", nullptr, kAll},
    {"ShowWindow", nullptr, kAll},
    {"MaxOrNormalWindow", nullptr, kAll},
    {"", AddDownloadFileWithFolder, kLauncher | kCompanion},
    {"", AddDownloadFileIntoDownloads, kUpdater},
    {"", AddPauseDownload, kAll},
    {"SetCallBack", nullptr, kAll},
    {"", AddGetAppPath, kAll},
    {"", AddGetAppName, kLauncher | kCompanion},
    {"", AddRunExeInFolder, kLauncher},
    {"", AddRunExe, kCompanion | kUpdater},
    {"", AddRunTool, kUpdater},
    {"", AddStopRunWithText, kLauncher | kCompanion},
    {"", AddStopRun, kUpdater},
    {"", AddGetConfigString, kAll},
    {"", AddSetConfigString, kAll},
    {"", AddUnzipFile, kAll},
    {"", AddDeleteFile, kAll},
    {"", AddCopyFile, kAll},
    {"", AddMoveFile, kAll},
    {"", AddDeleteDirectory, kLauncher},
    {"", AddGetRegString, kAll},
    {"", AddSetRegString, kAll},
    {"", AddGetFilePath, kAll},
    {"", AddCopyStr, kAll},
    {"TestCall", nullptr, kLauncher},
};

}  // namespace

std::shared_ptr<const MethodTable> BuildWebControlTable(Program program, WebControlServices with) {
  if (!with.downloader) {
    with.downloader = &services::ProcessDownloader();
    // Only the process downloader gets its policy here; one passed in by the caller keeps the
    // policy it has.
    with.downloader->SetStopPolicy(program == Program::Launcher ? services::StopPolicy::kDeleteFile
                                                               : services::StopPolicy::kKeepFile);
  }
  if (!with.clipboard) {
    static services::GtkTextClipboard gtkClipboard;
    with.clipboard = &gtkClipboard;
  }
  if (!with.warningBox) {
    // Static, because the lambdas keep this pointer after the function has returned; later tables
    // built without a box of their own share it.
    static KitWarningBox kitBox;
    with.warningBox = &kitBox;
  }
  const Env env{program, with.downloader, with.clipboard, with.warningBox};

  auto table = std::make_shared<MethodTable>();
  for (const Row& row : kRows) {
    if (!(row.programs & Bit(program))) continue;
    if (row.add) row.add(*table, env);
    else AddKitMethod(*table, row.kitName);
  }
  return table;
}

}  // namespace webhost
