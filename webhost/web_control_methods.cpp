// Turns a caller's list of WebMethod values into the method table that page script reaches as
// window.external. BuildWebControlTable first fills in the services left null, then takes the rows
// in order: KitName picks out the window methods, which AddKitMethod adds by name, and
// AddServiceMethod adds the rest as lambdas that hand the script's arguments to a service or post
// to the parent window. The lambdas keep raw pointers to the downloader, clipboard and warning
// box, so these have to outlive the table.
#define G_LOG_DOMAIN "Velto-Web"
#include "webhost/web_control_methods.h"

#include <glib.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "webhost/services/clipboard.h"
#include "webhost/services/clipboard_gtk.h"
#include "webhost/services/file_methods.h"
#include "webhost/services/unzip_file.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_methods.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

using A = ArgKind;
using Args = const CallArgs&;
using M = WebMethod;

// The warning box of RunExe and CopyStr: the kit's message box, owned by the
// application's main window, captioned with the application's name as it is
// at the time of the box.
class KitWarningBox : public services::WarningBox {
 public:
  void ShowWarning(const std::string& text) override {
    ShowMessageBox({MainWindow(), text, "", MB_OK | MB_ICONWARNING});
  }
};

// The window comes from the context of the call, so the table itself is tied to no window. Both
// message parameters are 0: the host learns which message came and nothing more.
void PostToParent(Args a, uint32_t msg) { PostWindowMessage(a.Context().parentWindow, msg, 0, 0); }

// The name of a kit method, nullptr for the services' methods.
const char* KitName(WebMethod m) {
  // nullptr sends the row on to AddServiceMethod. A new kit method needs its case here: without it
  // the row falls through both switches, nothing is added, and the rows after it move up one
  // dispatch id.
  switch (m) {
    case M::GetVersion: return "GetVersion";
    case M::MoveWindow: return "MoveWindow";
    case M::CloseWindow: return "CloseWindow";
    case M::ShowParentWindow: return "ShowParentWindow";
    case M::GetMainWindow: return "GetMainWindow";
    case M::SendMessage: return "SendMessage";
    case M::ShowPageWindow: return "ShowPageWindow";
    case M::GetParentWindow: return "GetParentWindow";
    case M::ShowWindow: return "ShowWindow";
    case M::MaxOrNormalWindow: return "MaxOrNormalWindow";
    case M::SetCallBack: return "SetCallBack";
    case M::TestCall: return "TestCall";
    default: return nullptr;
  }
}

// Registers a row under its script name, which can differ from the enumerator: both download
// variants become DownloadFile. The lambdas run after the builder has returned, so they capture
// copies and never the reference s, which refers to the builder's own parameter.
void AddServiceMethod(MethodTable& t, WebMethod m, const WebControlServices& s) {
  services::Downloader* d = s.downloader;
  services::WarningBox* box = s.warningBox;
  const std::function<std::string()> folder = s.appFolder;
  switch (m) {
    case M::DownloadFileIntoFolder:
      // The kinds and the indexes in the lambda have to agree, and an index counts arguments of
      // every kind: after three strings the two numbers are Int(3) and Int(4). Without the folder
      // they become Int(2) and Int(3).
      t.AddInt("DownloadFile", {A::String, A::String, A::String, A::Int, A::Int},
               [d](Args a) { return d->DownloadFile(a.Str(0), a.Str(1), a.Str(2), a.Int(3), a.Int(4)); });
      return;
    case M::DownloadFileIntoDownloads:
      t.AddInt("DownloadFile", {A::String, A::String, A::Int, A::Int},
               [d](Args a) { return d->DownloadFile(a.Str(0), a.Str(1), a.Int(2), a.Int(3)); });
      return;
    case M::PauseDownload:
      t.AddInt("PauseDownload", {A::Int, A::Int},
               [d](Args a) { return d->PauseDownload(a.Int(0), a.Int(1)); });
      return;
    case M::GetAppPath: t.AddString("GetAppPath", {}, [folder](Args) { return folder(); }); return;
    case M::GetAppName: t.AddString("GetAppName", {}, [](Args) { return services::GetAppName(); }); return;
    case M::RunExeInFolder:
      // failure is a copied pointer, not copied text, so the caller's string has to live as long
      // as the table; a literal does.
      t.AddBool("RunExe", {A::String, A::String},
                [box, failure = s.runFailedText, cause = s.startFailureText](Args a) {
                  return services::RunExeWithMessage(a.Str(0), a.Str(1), failure, cause, *box);
                });
      return;
    case M::RunExe:
      t.AddBool("RunExe", {A::String}, [box, failure = s.runFailedText, cause = s.startFailureText](Args a) {
        return services::RunExeWithMessage(a.Str(0), "", failure, cause, *box);
      });
      return;
    case M::RunTool:
      t.AddBool("RunTool", {}, [](Args a) {
        PostToParent(a, WM_HOST_COMMAND);
        return true;
      });
      return;
    case M::StopRunWithText:
      t.AddBool("StopRun", {A::String}, [](Args a) {
        PostToParent(a, a.Str(0).empty() ? WM_CLOSE : WM_HOST_COMMAND);
        return true;
      });
      return;
    case M::StopRun:
      t.AddBool("StopRun", {}, [](Args a) {
        PostToParent(a, WM_CLOSE);
        return true;
      });
      return;
    case M::GetConfigString:
      t.AddString("GetConfigString", {A::String, A::String, A::String}, [folder](Args a) {
        return services::GetConfigString(a.Str(0), a.Str(1), a.Str(2), folder());
      });
      return;
    case M::SetConfigString:
      t.AddInt("SetConfigString", {A::String, A::String, A::String, A::String}, [folder](Args a) {
        return services::SetConfigString(a.Str(0), a.Str(1), a.Str(2), a.Str(3), folder());
      });
      return;
    case M::UnzipFile:
      t.AddInt("UnzipFile", {A::String, A::String}, [](Args a) {
        const platform::Result<void> unzipped = services::UnzipFile(a.Str(0), a.Str(1));
        // The script gets 1 for success and 0 for a failure that is explained only in the log;
        // EINVAL leaves by exception instead.
        if (unzipped) return 1;
        // A one-character destination is the calling script's error.
        if (unzipped.failure().code() == EINVAL) throw std::invalid_argument(unzipped.reason());
        g_warning("%s", unzipped.reason().c_str());
        return 0;
      });
      return;
    case M::DeleteFile:
      t.AddInt("DeleteFile", {A::String}, [](Args a) { return services::DeleteFile(a.Str(0)); });
      return;
    case M::CopyFile:
      t.AddInt("CopyFile", {A::String, A::String},
               [](Args a) { return services::CopyFile(a.Str(0), a.Str(1)); });
      return;
    case M::MoveFile:
      t.AddInt("MoveFile", {A::String, A::String},
               [](Args a) { return services::MoveFile(a.Str(0), a.Str(1)); });
      return;
    case M::DeleteDirectory:
      t.AddInt("DeleteDirectory", {A::String}, [](Args a) { return services::DeleteDirectory(a.Str(0)); });
      return;
    case M::GetRegString:
      t.AddString("GetRegString", {A::Int, A::String, A::String},
                  [](Args a) { return services::GetRegString(a.Int(0), a.Str(1), a.Str(2)); });
      return;
    case M::SetRegString:
      t.AddBool("SetRegString", {A::Int, A::String, A::String, A::String},
                [](Args a) { return services::SetRegString(a.Int(0), a.Str(1), a.Str(2), a.Str(3)); });
      return;
    case M::GetFilePath:
      t.AddString("GetFilePath", {A::String}, [](Args a) { return services::GetFilePath(a.Str(0)); });
      return;
    case M::CopyStr:
      t.AddBool("CopyStr", {A::String}, [clipboard = s.clipboard, box, texts = s.clipboardTexts](Args a) {
        return services::CopyStr(a.Str(0), *clipboard, *box, texts);
      });
      return;
    default: return;
  }
}

}  // namespace

std::shared_ptr<const MethodTable> BuildWebControlTable(std::initializer_list<WebMethod> rows,
                                                        WebControlServices with) {
  // This default has to come first: the downloader setup below and the lambdas copy appFolder, and
  // calling an empty std::function throws.
  if (!with.appFolder) with.appFolder = [] { return services::GetAppPath(); };
  if (!with.downloader) {
    with.downloader = &services::ProcessDownloader();
    // A downloader passed in by the caller skips this block, so stopPolicy and appFolder have no
    // effect on it.
    with.downloader->SetStopPolicy(with.stopPolicy);
    with.downloader->SetAppFolder(with.appFolder);
  }
  if (!with.clipboard) {
    // Static, so the pointer that CopyStr captures stays valid after this function returns; it is
    // constructed the first time a caller leaves the clipboard null.
    static services::GtkTextClipboard gtkClipboard;
    with.clipboard = &gtkClipboard;
  }
  if (!with.warningBox) {
    static KitWarningBox kitBox;
    with.warningBox = &kitBox;
  }
  auto table = std::make_shared<MethodTable>();
  for (WebMethod row : rows) {
    if (const char* kitName = KitName(row)) AddKitMethod(*table, kitName);
    else AddServiceMethod(*table, row, with);
  }
  return table;
}

}  // namespace webhost
