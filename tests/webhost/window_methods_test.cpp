// The kit's window methods on the window table, without a display.
#include <gtest/gtest.h>

#include "webhost/window/message_box.h"
#include "webhost/window/window_methods.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

// Stands in for a real window: it logs what it receives and keeps just enough state to answer as a
// window would.
class FakeWindow : public TableWindow {
 public:
  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override {
    messages.push_back({msg, wParam, lParam});
    // The distinct 55 lets a test prove that a result came from this handler and not from a
    // default.
    return msg == WM_HOST_COMMAND ? 55 : 1;
  }
  bool Show(int32_t command) override {
    // The result is the visibility before the command, as with ShowWindow on Windows: showing a
    // hidden window returns false.
    bool before = visible;
    visible = command != SW_HIDE && command != SW_MINIMIZE;
    if (command == SW_SHOWMAXIMIZED) zoomed = true;
    // Other commands leave the flag alone, so hiding a maximized window keeps it zoomed.
    if (command == SW_SHOWNORMAL || command == SW_RESTORE) zoomed = false;
    shows.push_back(command);
    return before;
  }
  bool IsZoomed() const override { return zoomed; }

  struct Msg {
    uint32_t msg;
    intptr_t w, l;
  };
  std::vector<Msg> messages;
  std::vector<int32_t> shows;
  bool visible = false;
  bool zoomed = false;
};

class FakePage : public common::PageCaller {
 public:
  bool CallPageFunction(const std::string&, const std::vector<common::PageArg>&) override {
    ++calls;
    return true;
  }
  int calls = 0;
};

struct Fixture : ::testing::Test {
  Fixture() {
    AddKitMethods(table, {"GetVersion", "MoveWindow", "CloseWindow", "ShowParentWindow", "GetMainWindow",
                          "SendMessage", "ShowPageWindow", "GetParentWindow", "ShowWindow",
                          "MaxOrNormalWindow", "SetCallBack", "TestCall"});
    // Parent and main window are two different objects, so a method that confuses them returns the
    // wrong handle and fails.
    parent = RegisterWindow(&parentWindow);
    other = RegisterWindow(&otherWindow);
    SetMainWindow(other);
    context.parentWindow = parent;
  }
  ~Fixture() override {
    // The destructor body runs before the members are destroyed, so both handles are released
    // while their windows still exist.
    UnregisterWindow(parent);
    UnregisterWindow(other);
  }
  CallOutcome Call(const char* name, std::vector<ScriptValue> args = {}) {
    // The context is read at each call, so a test can set context.document between calls.
    return table.Invoke(name, args, context);
  }
  MethodTable table;
  FakeWindow parentWindow, otherWindow;
  int32_t parent = 0, other = 0;
  CallContext context;
};

using SV = ScriptValue;

TEST_F(Fixture, HandlesAreSmallIntegersThatTheMethodsShare) {
  EXPECT_EQ(std::get<int32_t>(Call("GetParentWindow").result), parent);
  EXPECT_EQ(std::get<int32_t>(Call("GetMainWindow").result), other);
  EXPECT_EQ(std::get<int32_t>(Call("GetVersion").result), 1);
  // SendMessage reaches the named window synchronously; numeric text works.
  auto r = Call("SendMessage", {SV::Number(other), SV::String("2026"), SV::Number(1), SV::Number(0)});
  // The text "2026" arrived as the number of WM_HOST_COMMAND; any other message would have
  // returned 1.
  EXPECT_EQ(std::get<int32_t>(r.result), 55);
  ASSERT_EQ(otherWindow.messages.size(), 1u);
  EXPECT_EQ(otherWindow.messages[0].msg, WM_HOST_COMMAND);
  // A handle that names no window gives 0.
  EXPECT_EQ(std::get<int32_t>(
                Call("SendMessage", {SV::Number(9999), SV::Number(16), SV::Number(0), SV::Number(0)}).result),
            0);
  EXPECT_EQ(std::get<int32_t>(Call("ShowWindow", {SV::Number(9999), SV::Number(5)}).result), 0);
  // Text that is no number fails the call itself, unlike an unknown handle, which is a successful
  // call returning 0.
  EXPECT_EQ(Call("SendMessage", {SV::String("abc"), SV::Number(0), SV::Number(0), SV::Number(0)}).error,
            CallError::TypeMismatch);
}

TEST_F(Fixture, WindowMethodsActOnTheParent) {
  Call("CloseWindow");
  Call("MoveWindow");
  ASSERT_EQ(parentWindow.messages.size(), 2u);
  EXPECT_EQ(parentWindow.messages[0].msg, WM_CLOSE);
  EXPECT_EQ(parentWindow.messages[1].msg, WM_SYSCOMMAND);
  // The low four bits of a WM_SYSCOMMAND parameter are reserved for the system, so they are masked
  // off before comparing.
  EXPECT_EQ(parentWindow.messages[1].w & 0xFFF0, SC_MOVE);

  // The window starts hidden, so the first call reports 0 and the second, which hides it again,
  // reports 1.
  EXPECT_EQ(std::get<int32_t>(Call("ShowWindow", {SV::Number(parent), SV::Number(SW_SHOW)}).result), 0);
  EXPECT_EQ(std::get<int32_t>(Call("ShowWindow", {SV::Number(parent), SV::Number(SW_HIDE)}).result), 1);

  // Two toggles leave the window as it was.
  Call("MaxOrNormalWindow");
  EXPECT_TRUE(parentWindow.zoomed);
  Call("MaxOrNormalWindow");
  EXPECT_FALSE(parentWindow.zoomed);

  auto nothing = Call("ShowPageWindow");
  EXPECT_TRUE(nothing.Ok());
  // Success without a value is distinct from a result of 0.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(nothing.result));
}

TEST_F(Fixture, SetCallBackFillsTheProcessSlotWithTheCallingDocument) {
  auto page = std::make_shared<FakePage>();
  context.document = page;
  Call("SetCallBack", {SV::Object("[object Object]")});
  // The slot belongs to the process and may still hold a page from another test, so the check is
  // against this page and not against null.
  EXPECT_NE(common::CallbackPage(), page.get()) << "only a document is registered";
  EXPECT_EQ(std::get<int32_t>(Call("SetCallBack", {SV::Document()}).result), 0);
  EXPECT_EQ(common::CallbackPage(), page.get());
  EXPECT_TRUE(common::FireDownloadProgress(1, 7, 42, 50));
  // Exactly one call: registering the page did not call it, only the progress event did.
  EXPECT_EQ(page->calls, 1);
}

TEST_F(Fixture, TestCallShowsItsMessageBox) {
  std::vector<MessageBoxRequest> shown;
  auto old = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    shown.push_back(r);
    return IDOK;
  });
  SetApplicationName("Velto");
  Call("TestCall");
  // The old handler returns before the assertions, because a failing ASSERT_EQ leaves the function
  // and the lambda refers to the local list.
  SetMessageBoxHandler(old);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "HtmlCtrl Test Call");
  EXPECT_EQ(shown[0].caption, "Velto");
  // The box belongs to the window of the calling page, not to the main window.
  EXPECT_EQ(shown[0].owner, parent);
}

TEST(KitMethods, UnknownKitMethodIsAProgrammingError) {
  MethodTable t;
  // The unknown name fails while the table is being built, before a page could call it.
  EXPECT_THROW(AddKitMethod(t, "DownloadFile"), std::out_of_range);
}

}  // namespace
}  // namespace webhost
