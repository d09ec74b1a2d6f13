/*
 * Checks the pictures saved for games by decoding the written PNG and comparing its size, colours
 * and transparency. The fixture's Saved runs SaveIcon on a program folder of its own and returns
 * the path where the picture belongs; Picture then loads that file, and a file that does not load
 * simply fails the checks. Sources include Windows programs, desktop entries and paths that give
 * no icon. Tests on the fixture are skipped when no PE fixtures were built, while the theme icon
 * test runs regardless.
 */
#include "launcher/game_entry/save_icon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "launcher/game_entry/theme_icons.h"
#include "tests/support/temp_dir.h"

namespace {

using game_entry::SaveIcon;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Rgba {
  int r, g, b, a;
};

// The saved picture, checked to be a square RGBA PNG of the expected side.
class Picture {
 public:
  // The load error is discarded: a missing or damaged file leaves image_ null, which IsPicture
  // reports as false and Side as 0.
  explicit Picture(const std::string& path) : image_(gdk_pixbuf_new_from_file(path.c_str(), nullptr)) {}
  // Also the guard for At, which steps four bytes per pixel and needs an image with four channels.
  bool IsPicture(int side = 48) const {
    return image_ && gdk_pixbuf_get_width(image_.get()) == side &&
           gdk_pixbuf_get_height(image_.get()) == side && gdk_pixbuf_get_has_alpha(image_.get()) &&
           gdk_pixbuf_get_n_channels(image_.get()) == 4;
  }
  int Side() const { return image_ ? gdk_pixbuf_get_width(image_.get()) : 0; }
  // Needs a loaded image and coordinates inside it, as neither is checked here. Rows are found by
  // rowstride, not width * 4, because a pixbuf may pad its rows.
  Rgba At(int x, int y) const {
    const guchar* p =
        gdk_pixbuf_get_pixels(image_.get()) + y * gdk_pixbuf_get_rowstride(image_.get()) + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // Uses the width for both directions, so it relies on a square picture. With no image the loops
  // do not run and the answer is false.
  bool HasTransparency() const {
    for (int y = 0; y < Side(); ++y)
      for (int x = 0; x < Side(); ++x)
        if (At(x, y).a < 255) return true;
    return false;
  }

 private:
  game_entry::PixbufPtr image_;
};

::testing::AssertionResult Near(Rgba actual, Rgba expected) {
  // Leaves room for scaling and colour rounding. The bound is inclusive and applies to each
  // channel: an expected 200 accepts 176 to 224.
  const int tolerance = 24;
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got rgba(" << actual.r << "," << actual.g << "," << actual.b << "," << actual.a << ")";
}

class SaveIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(GAME_ENTRY_PE_DIR).empty())
      GTEST_SKIP() << "mingw-w64 was missing at configure time: no PE fixtures";
  }
  static std::string Fixture(const std::string& name) { return std::string(GAME_ENTRY_PE_DIR) + "/" + name; }
  // Returns the expected path whether or not a picture was written, so a caller has to load it to
  // find out. A second call with the same name aims at the same file.
  std::string Saved(const std::string& gamePath, const std::string& name = "abc123") {
    SaveIcon(program_.path() + "/", gamePath, name);
    return program_ / ("GamePic/" + name + ".png");
  }
  // gtest builds a new fixture object for each test, so no test sees another's pictures.
  TempDir program_;
};

// Saved at the largest size the icon holds (up to 256), never below the
// page's 48.
TEST_F(SaveIconTest, WindowsProgramsGiveTheirOwnIcon) {
  struct Case {
    const char* exe;
    int side;
    Rgba centre;
    const char* what;
  } cases[] = {
      {"alpha32.exe", 48, {0, 200, 0, 255}, "32-bit alpha: 16, 32 and 48, the 48-pixel image"},
      {"paletted.exe", 48, {255, 128, 0, 255}, "4-bit palette with AND mask, scaled up from 32"},
      {"png256.exe", 256, {255, 0, 255, 255}, "PNG-compressed 256-pixel image, kept at 256"},
  };
  for (const Case& c : cases) {
    // The program's file name doubles as the picture's name, giving for example
    // GamePic/png256.exe.png, so the cases do not overwrite one another.
    const Picture picture(Saved(Fixture(c.exe), c.exe));
    // Stops the test when the picture is missing or has the wrong size, because the At calls below
    // would otherwise read through a null image or past its edge.
    ASSERT_TRUE(picture.IsPicture(c.side)) << c.what << ": " << picture.Side();
    EXPECT_TRUE(Near(picture.At(c.side / 2, c.side / 2), c.centre)) << c.what;
    EXPECT_EQ(picture.At(0, 0).a, 0) << c.what << ": transparent corner";
    EXPECT_EQ(picture.At(c.side - 1, c.side - 1).a, 0) << c.what << ": transparent corner";
  }
  // The folder scan's list shows the same picture at the page's size.
  game_entry::PixbufPtr thumbnail = game_entry::GamePicture(Fixture("png256.exe"), 48);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(gdk_pixbuf_get_width(thumbnail.get()), 48);
}

TEST_F(SaveIconTest, WithoutAnIconAPictureIsStillWritten) {
  TempDir games;
  const std::string truncated = games / "cut.exe";
  const std::string whole = ReadFile(Fixture("alpha32.exe"));
  // Half of a valid program: it still starts like one, but the data it refers to may lie beyond
  // the end.
  WriteFile(truncated, whole.substr(0, whole.size() / 2));
  struct Case {
    std::string path;
    const char* what;
  } cases[] = {
      {truncated, "truncated PE"},
      {Fixture("noicon.exe"), "PE without icons"},
      {"/no/such/folder/game.exe", "path that does not exist"},
      {games.path(), "a folder"},
  };
  for (const Case& c : cases) {
    const Picture picture(Saved(c.path));
    EXPECT_TRUE(picture.IsPicture()) << c.what;
    EXPECT_TRUE(picture.HasTransparency()) << c.what;
  }
}

// Needs the icon theme GTK depends on (Adwaita), not a display.
TEST(ThemeIconTest, ContentTypeIconComesFromTheNameAlone) {
  // None of the paths needs to exist. They cover a program, a document and a name without an
  // extension.
  for (const char* path : {"/nowhere/game.exe", "/nowhere/readme.txt", "/nowhere/run"}) {
    game_entry::PixbufPtr icon = game_entry::ContentTypeIcon(path);
    ASSERT_TRUE(icon) << path << ": no icon theme with generic icons installed?";
    EXPECT_EQ(gdk_pixbuf_get_width(icon.get()), 48) << path;
  }
}

// A Linux game's icon file is kept at its own size, from 48 up to 256.
TEST_F(SaveIconTest, DesktopEntryGivesItsIcon) {
  TempDir games;
  // The saved side is the file's own side held between 48 and 256: 512 shrinks to 256, 32 grows to
  // 48, and 64 stays.
  struct Case {
    int fileSide, savedSide;
  } cases[] = {{64, 64}, {256, 256}, {512, 256}, {32, 48}};
  for (const Case& c : cases) {
    const std::string side = std::to_string(c.fileSide);
    const std::string iconFile = games / ("blue" + side + ".png");
    game_entry::PixbufPtr blue(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, c.fileSide, c.fileSide));
    // The colour is packed as red, green, blue, alpha, so this is opaque blue.
    gdk_pixbuf_fill(blue.get(), 0x0000ffff);
    // The first nullptr declines the error, the second ends the list of save options. The file has
    // to exist before the desktop entry that names it is used.
    ASSERT_TRUE(gdk_pixbuf_save(blue.get(), iconFile.c_str(), "png", nullptr, nullptr));
    WriteFile(games / "game.desktop",
              "[Desktop Entry]\nType=Application\nName=Game\nExec=true\nIcon=" + iconFile + "\n");
    const Picture picture(Saved(games / "game.desktop", "game" + side));
    ASSERT_TRUE(picture.IsPicture(c.savedSide)) << side << " -> " << picture.Side();
    EXPECT_TRUE(Near(picture.At(c.savedSide / 2, c.savedSide / 2), {0, 0, 255, 255})) << side;
  }

  WriteFile(games / "broken.desktop", "[Desktop Entry]\nIcon=/no/such/icon.png\n");
  EXPECT_TRUE(Picture(Saved(games / "broken.desktop")).IsPicture()) << "falls back to the type icon";
}

TEST_F(SaveIconTest, ReplacesAnOldPictureAndStaysInsideGamePic) {
  WriteFile(program_ / "keep.png", "outside");
  ASSERT_EQ(mkdir((program_ / "GamePic").c_str(), 0755), 0);
  WriteFile(program_ / "GamePic/abc123.png", "old content");
  // The old content is not an image, so the load can succeed only if the file was really replaced.
  EXPECT_TRUE(Picture(Saved(Fixture("alpha32.exe"))).IsPicture());

  // Names that would lead out of GamePic or into a subfolder. Joined unchecked, "../keep" would
  // become GamePic/../keep.png, which is the file written above.
  for (const char* name : {"../keep", "a/b", "/tmp/x"}) {
    SaveIcon(program_.path() + "/", Fixture("alpha32.exe"), name);
  }
  EXPECT_EQ(ReadFile(program_ / "keep.png"), "outside");
  EXPECT_FALSE(Exists(program_ / "GamePic/a"));

  // A program folder given without its trailing "/" works the same.
  SaveIcon(program_.path(), Fixture("alpha32.exe"), "noslash");
  EXPECT_TRUE(Picture(program_ / "GamePic/noslash.png").IsPicture());
}

TEST_F(SaveIconTest, AsyncSaveCompletesOnTheCallersLoop) {
  GMainContext* context = g_main_context_new();
  // The async call is made while this context is the thread's default, and only this context is
  // iterated below, so the completion has to arrive on it. The done flag is captured by reference
  // and outlives the loop.
  g_main_context_push_thread_default(context);
  bool done = false;
  game_entry::SaveIconAsync(program_.path() + "/", Fixture("png256.exe"), "async", [&done] { done = true; });
  while (!done) g_main_context_iteration(context, TRUE);
  // Popped before the unref, in the reverse order of the setup, so that the thread does not keep a
  // finished context as its default.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  EXPECT_TRUE(Picture(program_ / "GamePic/async.png").IsPicture(256));
}

}  // namespace
