/*
 * Maps method names to small functions that each add one entry to a program's method table.
 * AddKitMethods passes its names one by one to AddKitMethod, which finds the matching function in
 * a constant list and runs it. When a page later calls a window entry, its lambda takes the handle
 * from the call context or the arguments and goes through the window table, where an unknown
 * handle has no effect.
 */
#include "webhost/window/window_methods.h"

#include <mutex>
#include <vector>

#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

using Args = const CallArgs&;
// Masked with 0xFFF0 this gives 0xF010, which is SC_MOVE; the low digit 2 is the caption's
// hit-test code.
constexpr intptr_t kMoveByCaption = 0xF012;  // SC_MOVE + HTCAPTION

void AddGetVersion(MethodTable& t) {
  t.AddInt("GetVersion", {}, [](Args) { return 1; });
}
void AddMoveWindow(MethodTable& t) {
  t.AddVoid("MoveWindow", {},
            [](Args a) { SendWindowMessage(a.Context().parentWindow, WM_SYSCOMMAND, kMoveByCaption, 0); });
}
void AddCloseWindow(MethodTable& t) {
  t.AddVoid("CloseWindow", {}, [](Args a) { SendWindowMessage(a.Context().parentWindow, WM_CLOSE, 0, 0); });
}
void AddShowParentWindow(MethodTable& t) {
  t.AddVoid("ShowParentWindow", {}, [](Args a) { ShowTableWindow(a.Context().parentWindow, SW_SHOWNORMAL); });
}
void AddGetMainWindow(MethodTable& t) {
  t.AddInt("GetMainWindow", {}, [](Args) { return MainWindow(); });
}
void AddSendMessage(MethodTable& t) {
  t.AddInt("SendMessage", {ArgKind::Int, ArgKind::Int, ArgKind::Int, ArgKind::Int}, [](Args a) {
    // The window's pointer-sized result is narrowed to 32 bits for the page; an unknown handle
    // gives 0.
    return static_cast<int32_t>(
        SendWindowMessage(a.Int(0), static_cast<uint32_t>(a.Int(1)), a.Int(2), a.Int(3)));
  });
}
void AddShowPageWindow(MethodTable& t) {
  t.AddVoid("ShowPageWindow", {}, [](Args) {});
}
void AddGetParentWindow(MethodTable& t) {
  t.AddInt("GetParentWindow", {}, [](Args a) { return a.Context().parentWindow; });
}
void AddShowWindow(MethodTable& t) {
  t.AddInt("ShowWindow", {ArgKind::Int, ArgKind::Int},
           [](Args a) { return ShowTableWindow(a.Int(0), a.Int(1)); });
}
void AddMaxOrNormalWindow(MethodTable& t) {
  t.AddVoid("MaxOrNormalWindow", {}, [](Args a) {
    TableWindow* w = FindWindow(a.Context().parentWindow);
    if (w) w->Show(w->IsZoomed() ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
  });
}
void AddSetCallBack(MethodTable& t) {
  t.AddInt("SetCallBack", {ArgKind::Object}, [](Args a) {
    // The argument only has to be flagged as a document: what gets registered is the calling
    // context's own document, not the object passed in. The page gets 0 either way.
    if (a.Object(0).isDocument && a.Context().document) RegisterCallbackDocument(a.Context().document);
    return 0;
  });
}
void AddTestCall(MethodTable& t) {
  t.AddVoid("TestCall", {}, [](Args a) {
    ShowMessageBox({a.Context().parentWindow, "HtmlCtrl Test Call", "", MB_OK});
  });
}

struct KitMethod {
  std::string_view name;
  void (*add)(MethodTable&);
};

constexpr KitMethod kKitMethods[] = {
    {"GetVersion", AddGetVersion},         {"MoveWindow", AddMoveWindow},
    {"CloseWindow", AddCloseWindow},       {"ShowParentWindow", AddShowParentWindow},
    {"GetMainWindow", AddGetMainWindow},   {"SendMessage", AddSendMessage},
    {"ShowPageWindow", AddShowPageWindow}, {"GetParentWindow", AddGetParentWindow},
    {"ShowWindow", AddShowWindow},         {"MaxOrNormalWindow", AddMaxOrNormalWindow},
    {"SetCallBack", AddSetCallBack},       {"TestCall", AddTestCall},
};

}  // namespace

void AddKitMethod(MethodTable& table, std::string_view name) {
  for (const auto& m : kKitMethods) {
    if (m.name == name) {
      m.add(table);
      return;
    }
  }
  throw std::out_of_range("not a kit method: " + std::string(name));
}

void AddKitMethods(MethodTable& table, std::initializer_list<std::string_view> names) {
  // Names added before an unknown one stay in the table when the exception leaves this loop.
  for (auto name : names) AddKitMethod(table, name);
}

void RegisterCallbackDocument(std::shared_ptr<common::PageCaller> document) {
  // The slot is a plain pointer that other threads read without a lock, so a
  // document that was ever registered stays alive for the rest of the
  // process (one small object per page load that registers).
  static std::mutex lock;
  static std::vector<std::shared_ptr<common::PageCaller>> keptAlive;
  std::lock_guard guard(lock);
  // Only the last entry is compared, so registering A, A, B, A stores A, B, A; the repeat costs a
  // reference, not a second object. Storing comes before SetCallbackPage so that the pointer is
  // already owned when other threads can first read it.
  if (keptAlive.empty() || keptAlive.back() != document) keptAlive.push_back(document);
  common::SetCallbackPage(document.get());
}

}  // namespace webhost
