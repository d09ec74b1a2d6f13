// A closed window's view comes back to the next window of its kind only,
// showing nothing of its last page meanwhile, with the bridge for the new
// window's page; the shelf lets it go when asked.
#include <gtest/gtest.h>

#include <memory>

#include "tests/webhost/web_fixture.h"
#include "webhost/gtk/page_window.h"
#include "webhost/gtk/view_shelf.h"
#include "webhost/window/window_methods.h"

namespace webhost::test {
namespace {

// Opens real windows that share one method table, so whatever page is showing, its reports land in
// the same map. Text reported again under the same name replaces the earlier one.
class ViewShelfDisplay : public testing::Test {
 protected:
  void SetUp() override {
    StartKit();
    table_->AddVoid("Report", {ArgKind::String, ArgKind::String},
                    [this](const CallArgs& a) { reports_[a.Str(0)] = a.Str(1); });
  }
  // Empties the shelf so that a later test in this process does not take over a view left by this
  // one.
  void TearDown() override { ClearViewShelf(); }

  // A window of `kind` ("" for none) showing test page 1 with its bridge.
  std::unique_ptr<PageWindow> Open(const std::string& kind) {
    // The table, the kind and the callback are in place before Create; the user script follows it,
    // once there is a view to add it to. Returns null if the window cannot be made or if the page
    // does not finish loading and get its bridge in time.
    auto window = std::make_unique<PageWindow>(PageWindowLayout{.width = 400, .height = 300});
    window->Html().SetMethodTable(table_);
    if (!kind.empty()) window->Html().SetShelf(kind);
    // Shared, because the window keeps the callback after Open has returned; a reference to a
    // local flag would dangle by then.
    auto complete = std::make_shared<bool>(false);
    window->Html().onDocumentComplete = [complete](const std::string&) { *complete = true; };
    if (!window->Create()) return nullptr;
    // What an owner adds to its view: it must not pile up in a shelved one.
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(
        "window.added = (window.added || 0) + 1;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(window->Html().View()),
                                           script);
    window->Navigate(WebFixture::ResUrl("1"));
    window->Show();
    if (!RunUntil([&] { return *complete && window->Html().CurrentDocument(); })) return nullptr;
    return window;
  }
  static std::string Evaluate(WebKitWebView* view, const char* script) {
    struct Answer {
      bool done = false;
      std::string text = "<none>";
    };
    auto answer = std::make_shared<Answer>();
    // The C callback cannot capture, so it gets a heap copy of the shared pointer and frees it
    // through the unique_ptr. An answer that arrives after RunUntil has given up still finds its
    // Answer alive.
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* r, gpointer data) {
          std::unique_ptr<std::shared_ptr<Answer>> held(static_cast<std::shared_ptr<Answer>*>(data));
          g_autoptr(JSCValue) value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), r, nullptr);
          if (value) {
            g_autofree gchar* text = jsc_value_to_string(value);
            (*held)->text = text;
          }
          (*held)->done = true;
        },
        new std::shared_ptr<Answer>(answer));
    RunUntil([&] { return answer->done; });
    return answer->text;
  }
  // Closes it the way the desktop or the page does: the window goes first.
  static void Close(std::unique_ptr<PageWindow> window) {
    // Destroying a GTK window destroys its children too, so the view survives only if it has been
    // taken out of the window by then.
    gtk_widget_destroy(GTK_WIDGET(window->Window()));
    window.reset();
  }

  std::shared_ptr<MethodTable> table_ = std::make_shared<MethodTable>();
  std::map<std::string, std::string> reports_;
};

TEST_F(ViewShelfDisplay, TheNextWindowOfTheKindTakesTheViewBack) {
  auto first = Open("plug-in");
  ASSERT_TRUE(first);
  WebKitWebView* view = first->Html().View();
  // GObject sets view to null once the view is disposed of. The test can thus see whether the
  // shelf kept it, without holding a reference that would itself keep it alive.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  auto oldPage = first->Html().CurrentDocument();
  Close(std::move(first));

  ASSERT_NE(view, nullptr) << "kept on the shelf";
  // A GTK widget can have one parent at a time, so the view must be loose before another window
  // can take it.
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(view)), nullptr);
  EXPECT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_STREQ(webkit_web_view_get_uri(view), "about:blank") << "nothing of the last page runs on";
  EXPECT_FALSE(oldPage->CallPageFunction("Args", {1, 2, 3})) << "the closed window's page has no bridge";

  // Both windows open while the view lies on the shelf. Neither may take it, or the second
  // "plug-in" window would find nothing there.
  auto other = Open("settings");
  ASSERT_TRUE(other);
  EXPECT_NE(other->Html().View(), view) << "another kind makes its own";
  auto plain = Open("");
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->Html().View(), view);

  auto second = Open("plug-in");
  ASSERT_TRUE(second) << "the shelved view loads the new window's page with its bridge";
  EXPECT_EQ(second->Html().View(), view);
  ASSERT_TRUE(second->Html().CurrentDocument()->CallPageFunction("Args", {1, std::string("b"), 3}));
  EXPECT_TRUE(RunUntil([&] { return reports_.count("args") > 0; }));
  EXPECT_EQ(reports_["args"], "number:1,string:b,number:3");
  // Open adds the counting script for each window, so a script left over from the first window
  // would make this 2.
  EXPECT_EQ(Evaluate(view, "String(window.added)"), "1") << "the first window's script is gone";
  EXPECT_TRUE(RunUntil([&] {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view), &a);
    return a.width == 400 && a.height == 300;
  })) << "laid out in its new window";

  // The same view goes through the shelf a second time, and clearing the shelf drops the last hold
  // on it, which the weak pointer shows. The "settings" window closes after that, so its view is
  // left for TearDown to clear.
  Close(std::move(second));
  ASSERT_NE(view, nullptr);
  ClearViewShelf();
  EXPECT_EQ(view, nullptr) << "let go";
  Close(std::move(other));
  Close(std::move(plain));
}

}  // namespace
}  // namespace webhost::test
