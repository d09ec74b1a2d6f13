/*
 * Checks how a program's icons are found by file name, loaded as a GList of pixbufs and made GTK's
 * default window icons. The first tests plant files in a temporary icons folder, while the later
 * ones read the icons built into VELTO_PROGRAM_DIR. Throughout, sizes are expected from the
 * largest to the smallest.
 */
#include "platform/icons/program_icons.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

using platform::FindProgramIconSizes;
using platform::LoadProgramIcons;
using platform::SetDefaultProgramIcons;

TEST(ProgramIconsTest, FindsOnlyTheSizesOfTheNamedIcon) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "unused", "");
  mkdir((dir / "icons").c_str(), 0755);
  for (const char* name :
       {"velto-16.png", "velto-256.png", "velto-32.png", "velto.png", "velto-x.png", "velto-32.svg",
        "velto-0.png", "velto--4.png", "velto-16a.png", "veltox-48.png", "update-64.png"})
    testing_support::WriteFile(dir / (std::string("icons/") + name), "");
  // Only names of the form base, hyphen, positive number and .png count: velto-16a, velto--4 and
  // velto-0 are passed over, and so is veltox-48, whose base merely begins with velto. The order
  // is numeric, as 256 comes before 32.
  EXPECT_EQ(FindProgramIconSizes(dir.path(), "velto"), (std::vector<int>{256, 32, 16}));
  // A slash at the end of the folder makes no difference.
  EXPECT_EQ(FindProgramIconSizes(dir.path() + "/", "update"), (std::vector<int>{64}));
  EXPECT_TRUE(FindProgramIconSizes(dir.path(), "softpick").empty());
  EXPECT_TRUE(FindProgramIconSizes(dir / "missing", "velto").empty());
}

TEST(ProgramIconsTest, UnreadableFilesAreLeftOut) {
  testing_support::TempDir dir;
  mkdir((dir / "icons").c_str(), 0755);
  testing_support::WriteFile(dir / "icons/velto-16.png", "not a picture");
  // The file name alone would give size 16, but the content does not decode, and a GList without
  // elements is a null pointer.
  EXPECT_EQ(LoadProgramIcons(dir.path(), "velto"), nullptr);
  EXPECT_EQ(LoadProgramIcons(dir.path(), nullptr), nullptr);
}

// The build renders every program's icon at the sizes of its icon group.
TEST(ProgramIconsTest, BuiltIconsHaveEverySizeAsSquareImagesWithAlpha) {
  struct {
    const char* base;
    std::vector<int> sizes;
  } programs[] = {
      {"velto", {256, 128, 96, 80, 72, 64, 48, 32, 16}},
      {"update", {128, 96, 80, 72, 64, 48, 32, 16}},
      {"softpick", {64}},
  };
  for (const auto& program : programs) {
    GList* icons = LoadProgramIcons(VELTO_PROGRAM_DIR, program.base);
    std::vector<int> sizes;
    for (GList* i = icons; i; i = i->next) {
      auto* pixbuf = GDK_PIXBUF(i->data);
      EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)) << program.base;
      EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf)) << program.base;
      sizes.push_back(gdk_pixbuf_get_width(pixbuf));
    }
    // The caller owns both the list and a reference to each pixbuf, so both are released here.
    g_list_free_full(icons, g_object_unref);
    EXPECT_EQ(sizes, program.sizes) << program.base;
    // The plain name is the largest size (the desktop entry's icon).
    g_autoptr(GdkPixbuf) plain = gdk_pixbuf_new_from_file(
        (std::string(VELTO_PROGRAM_DIR) + "/icons/" + program.base + ".png").c_str(), nullptr);
    ASSERT_NE(plain, nullptr) << program.base;
    // The table lists sizes in descending order, so front() is the largest, such as 256 for velto.
    EXPECT_EQ(gdk_pixbuf_get_width(plain), program.sizes.front()) << program.base;
  }
}

TEST(ProgramIconsTest, DefaultWindowIconsAreEverySize) {
  ASSERT_TRUE(SetDefaultProgramIcons(VELTO_PROGRAM_DIR, "update"));
  GList* icons = gtk_window_get_default_icon_list();
  // Eight is the number of sizes listed for update in the test above.
  EXPECT_EQ(g_list_length(icons), 8u);
  // GTK hands over the list but keeps the pixbufs, so only the list itself is freed.
  g_list_free(icons);
  testing_support::TempDir empty;
  EXPECT_FALSE(SetDefaultProgramIcons(empty.path(), "update"));
}

}  // namespace
