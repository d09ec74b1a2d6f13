// The GTK layer of the services on a real (virtual) display: the clipboard
// behind CopyStr and the warning box of RunExe and CopyStr.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/services/recording_box.h"
#include "webhost/services/clipboard_gtk.h"
#include "webhost/services/program_runner_message_box.h"

namespace services {
namespace {

// A fatal failure in SetUp keeps the test body from running, so no test touches GTK without a
// display. gtk_init_check reports the failure instead of ending the process.
class GtkServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (run under Xvfb)";
  }
};

TEST_F(GtkServicesTest, CopyStrPutsTheTextOnTheClipboardUnchanged) {
  GtkTextClipboard clipboard;
  RecordingBox box;
  // The empty text comes second, so it has to replace the first one rather than leave it there.
  for (const std::string text : {"游戏 ✓ 𝄞 text", ""}) {
    ASSERT_TRUE(CopyStr(text, clipboard, box, {"open failed", "clear failed"}));
    g_autofree gchar* got = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    // Null means the clipboard holds no text at all, which differs from holding an empty one.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), text);
  }
  EXPECT_TRUE(box.shown.empty());
}

TEST_F(GtkServicesTest, WarningBoxIsAModalWarningCaptionedWithTheAppName) {
  g_set_application_name("Velto");
  GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  struct Seen {
    std::string title, text;
    // Starts as a value other than the expected one, so a type that was not read fails the check.
    GtkMessageType type = GTK_MESSAGE_OTHER;
    GtkWindow* parent = nullptr;
  } seen;
  // Plays the user: reads the box once it is up and presses OK.
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Seen*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
          // The owner is a toplevel too, so the list has to be filtered for a visible message
          // dialog.
          if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
          GtkWindow* dialog = GTK_WINDOW(w->data);
          s->title = gtk_window_get_title(dialog) ? gtk_window_get_title(dialog) : "";
          g_autofree gchar* text = nullptr;
          g_object_get(dialog, "text", &text, "message-type", &s->type, nullptr);
          s->text = text ? text : "";
          s->parent = gtk_window_get_transient_for(dialog);
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
          // Frees only the list; the windows in it are not owned here.
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        }
        g_list_free(windows);
        // Tries again every 50 ms until the box is up.
        return G_SOURCE_CONTINUE;
      },
      &seen);
  GtkWarningBox box(GTK_WINDOW(owner));
  // Blocks, so the timer has to be set before this call.
  box.ShowWarning("运行失败");  // returns once "the user" has pressed OK
  EXPECT_EQ(seen.title, "Velto");
  EXPECT_EQ(seen.text, "运行失败");
  EXPECT_EQ(seen.type, GTK_MESSAGE_WARNING);
  EXPECT_EQ(seen.parent, GTK_WINDOW(owner));
  gtk_widget_destroy(owner);
}

}  // namespace
}  // namespace services
