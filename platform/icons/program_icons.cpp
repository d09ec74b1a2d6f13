/*
 * Finds a program's icons by listing its icons folder and reading the size out of each file name,
 * then loads them as pixbufs for GTK. The sizes found set the order of the loaded list, and that
 * list becomes the default for the program's windows. Nothing is cached: each call lists the
 * folder again.
 */
#include "platform/icons/program_icons.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <gtk/gtk.h>

namespace platform {
namespace {

std::string IconsFolder(const std::string& programFolder) {
  std::string folder = programFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "icons/";
}

// The size in "<base>-<size>.png", or 0 when the name is not of that form.
int SizeInName(const std::string& name, const std::string& baseName) {
  const std::string prefix = baseName + "-";
  const std::string suffix = ".png";
  // At least one character must remain between prefix and suffix, so "app-.png" is turned away
  // here.
  if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size() - suffix.size();
  int size = 0;
  auto [end, error] = std::from_chars(first, last, size);
  // The digits must fill the whole gap: for base "app", "app-48.png" gives 48, while "app-48x.png"
  // and "app-tray-48.png" give 0.
  if (error != std::errc() || end != last || size <= 0) return 0;
  return size;
}

}  // namespace

std::vector<int> FindProgramIconSizes(const std::string& programFolder, const std::string& baseName) {
  std::vector<int> sizes;
  std::error_code error;
  // With the error code, a missing folder gives an empty range instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(IconsFolder(programFolder), error)) {
    if (!entry.is_regular_file(error)) continue;
    if (int size = SizeInName(entry.path().filename().string(), baseName)) sizes.push_back(size);
  }
  // Sorting through reverse iterators puts the largest size first.
  std::sort(sizes.rbegin(), sizes.rend());
  return sizes;
}

GList* LoadProgramIcons(const std::string& programFolder, const char* baseName) {
  if (!baseName) return nullptr;
  GList* icons = nullptr;
  for (int size : FindProgramIconSizes(programFolder, baseName)) {
    const std::string path = IconsFolder(programFolder) + baseName + "-" + std::to_string(size) + ".png";
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr))
      icons = g_list_prepend(icons, pixbuf);
  }
  // Prepending avoids walking the list for each icon; one reversal restores largest first.
  return g_list_reverse(icons);
}

bool SetDefaultProgramIcons(const std::string& programFolder, const char* baseName) {
  GList* icons = LoadProgramIcons(programFolder, baseName);
  if (!icons) return false;
  gtk_window_set_default_icon_list(icons);  // takes its own references
  g_list_free_full(icons, g_object_unref);
  return true;
}

}  // namespace platform
