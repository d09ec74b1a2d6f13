// The open-file dialog: its filters in order, the picked path as it is, and
// the empty text on cancel. The test answers the dialog from inside the
// dialog's own modal loop.
#include "launcher/pick_open_file.h"
#include "launcher/pick_folder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <glib/gstdio.h>

#include <functional>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Gives the chooser dialog that is on screen, or null while there is none. The mapped check passes
// over a dialog that is created but not yet shown; with several mapped, the last in GTK's list
// wins.
GtkFileChooser* OpenChooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_FILE_CHOOSER(w->data);
  // Only the list belongs to the caller; the windows in it stay GTK's.
  g_list_free(windows);
  return found;
}

// Runs `answer` on the dialog once it shows (polling from the main loop that
// the dialog runs).
void AnswerWhenShown(std::function<bool(GtkFileChooser*)> answer) {
  // Call this before the picker, which blocks until the dialog closes. The function is moved to
  // the heap because the timer fires after this call has returned; the source's destroy notify
  // deletes it. Whatever the answer captures by reference must outlive the dialog.
  auto* heap = new std::function<bool(GtkFileChooser*)>(std::move(answer));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      +[](gpointer data) -> gboolean {
        GtkFileChooser* chooser = OpenChooser();
        if (!chooser) return G_SOURCE_CONTINUE;
        // An answer that returns false is called again about 20 ms later on the same dialog, so it
        // must tolerate repeats; true removes the timer.
        return (*static_cast<std::function<bool(GtkFileChooser*)>*>(data))(chooser) ? G_SOURCE_REMOVE
                                                                                    : G_SOURCE_CONTINUE;
      },
      heap, +[](gpointer data) { delete static_cast<std::function<bool(GtkFileChooser*)>*>(data); });
}

// Names come in the order the filters were added, which the first test compares.
std::vector<std::string> FilterNames(GtkFileChooser* chooser) {
  std::vector<std::string> names;
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  for (GSList* f = filters; f; f = f->next)
    names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
  // Frees the list cells only; the filters remain the chooser's.
  g_slist_free(filters);
  return names;
}

// Asks the filter about a bare display name, so no such file has to exist. The contains flags tell
// GTK which fields of the info are filled in.
bool Matches(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

class PickOpenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unlike gtk_init, gtk_init_check returns false without a display instead of ending the
    // process; a skip in SetUp also keeps the test body from running.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

// The answer works in two stages: the first poll records the filters and requests the file, then
// this and later polls accept once the chooser reports that file as selected.
TEST_F(PickOpenFileTest, ReturnsThePickedGameAsPickedWithTheGameFiltersFirst) {
  TempDir folder;
  const std::string game = folder / "SPACE.EXE";
  WriteFile(game, "MZ");
  std::vector<std::string> names;
  std::string current;
  AnswerWhenShown([&](GtkFileChooser* chooser) {
    // Empty names mark the first poll. The selection is set just once, as setting it again every
    // 20 ms could restart the chooser's loading.
    if (names.empty()) {
      names = FilterNames(chooser);
      // Read before the test touches the chooser, so it shows the filter selected at opening.
      current = gtk_file_filter_get_name(gtk_file_chooser_get_filter(chooser));
      gtk_file_chooser_set_filename(chooser, game.c_str());
    }
    // The chooser selects asynchronously and may return null at first. Accepting before the path
    // reads back could return no file or another one.
    g_autofree gchar* selected = gtk_file_chooser_get_filename(chooser);
    const bool ready = selected && game == selected;
    if (ready) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    return ready;
  });
  EXPECT_EQ(launcher::PickOpenFile({game_entry::GameFileFilter(), game_entry::AllFilesFilter()}), game);
  EXPECT_EQ(names, (std::vector<std::string>{"游戏程序", "全部文件(*.*)"}));
  EXPECT_EQ(current, "游戏程序");
}

// The game chooser's title says what is picked, and it opens in the folder
// asked for (not in "最近使用", where a typed path goes nowhere).
TEST_F(PickOpenFileTest, OpensInTheFolderAskedForWithItsTitle) {
  TempDir folder;
  std::string title, opened;
  AnswerWhenShown([&](GtkFileChooser* chooser) {
    // Null means there is no current folder to report, so the dialog is left open and asked again
    // at the next poll.
    g_autofree gchar* current = gtk_file_chooser_get_current_folder(chooser);
    if (!current) return false;
    title = gtk_window_get_title(GTK_WINDOW(chooser));
    opened = current;
    // Cancelling is enough here: title and folder are already copied, and the picker's result must
    // then be empty.
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_EQ(launcher::PickOpenFile(launcher::FilePick{
                "选择游戏程序", {game_entry::GameFileFilter(), game_entry::AllFilesFilter()}, folder.path()}),
            "");
  EXPECT_EQ(title, "选择游戏程序");
  EXPECT_EQ(opened, folder.path());
}

TEST_F(PickOpenFileTest, CancelGivesTheEmptyTextAndPicturesMatchWithoutCase) {
  std::vector<std::pair<std::string, bool>> matched;
  // A shown window serves as the parent, so the transient-for link can be checked while the dialog
  // is still open.
  GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(owner);
  std::string title;
  bool ownedByTheWindow = false;
  AnswerWhenShown([&](GtkFileChooser* chooser) {
    title = gtk_window_get_title(GTK_WINDOW(chooser));
    ownedByTheWindow = gtk_window_get_transient_for(GTK_WINDOW(chooser)) == GTK_WINDOW(owner);
    // The test never selects a filter, so this also relies on the single one passed in being
    // active already.
    GtkFileFilter* pictures = gtk_file_chooser_get_filter(chooser);
    // The names cover case (B.PNG matches like a.png), an extension outside the set (e.gif) and a
    // picture extension that is not last (f.png.txt); the last two must fail.
    for (const char* name : {"a.png", "B.PNG", "c.Jpg", "d.ICO", "e.gif", "f.png.txt"})
      matched.emplace_back(name, Matches(pictures, name));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_EQ(launcher::PickOpenFile({game_entry::PictureFileFilter()}, GTK_WINDOW(owner)), "");
  EXPECT_EQ(title, "打开");
  EXPECT_TRUE(ownedByTheWindow) << "the chooser belongs to the launcher's window";
  // The owner has to live until the picker returns, since the dialog is attached to it.
  gtk_widget_destroy(owner);
  EXPECT_EQ(matched, (std::vector<std::pair<std::string, bool>>{{"a.png", true},
                                                                {"B.PNG", true},
                                                                {"c.Jpg", true},
                                                                {"d.ICO", true},
                                                                {"e.gif", false},
                                                                {"f.png.txt", false}}));
}

// "添加文件夹": the chooser picks folders, titled for games, and gives the
// folder's path (or "" on cancel).
TEST_F(PickOpenFileTest, FolderChooserGivesThePickedFolder) {
  TempDir folder;
  const std::string games = folder / "Games";
  // The folder is created first so that the chooser has something real to select.
  g_mkdir(games.c_str(), 0755);
  std::string title;
  // Starts as OPEN, so the later comparison with SELECT_FOLDER cannot pass unless the answer ran
  // and read the dialog's action.
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  AnswerWhenShown([&](GtkFileChooser* chooser) {
    // An empty title marks the first poll, as the empty names do in the file test.
    if (title.empty()) {
      title = gtk_window_get_title(GTK_WINDOW(chooser));
      action = gtk_file_chooser_get_action(chooser);
      gtk_file_chooser_set_filename(chooser, games.c_str());
    }
    g_autofree gchar* selected = gtk_file_chooser_get_filename(chooser);
    const bool ready = selected && games == selected;
    if (ready) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    return ready;
  });
  EXPECT_EQ(launcher::PickFolder(), games);
  EXPECT_EQ(title, "选择游戏所在的文件夹");
  EXPECT_EQ(action, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);

  // The first answer's timer ended when it returned true, so the second dialog needs its own;
  // without one, PickFolder would wait for a user.
  AnswerWhenShown([](GtkFileChooser* chooser) {
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_EQ(launcher::PickFolder(), "");
}

}  // namespace
