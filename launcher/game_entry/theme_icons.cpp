/*
 * Finds icons through one icon theme object shared by the whole process and turns them into
 * pixbufs. Both lookups build a list of icon names in order of preference and end in
 * LoadFromTheme, which takes the lock around the theme; a desktop entry with an absolute icon path
 * bypasses the theme and loads the image file. Files are measured before they are parsed or
 * decoded, and a failure comes back as nullptr.
 */
#include "launcher/game_entry/theme_icons.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <mutex>
#include <vector>

#include "launcher/game_entry/byte_source.h"

namespace game_entry {
namespace {

constexpr uint64_t kMaxDesktopEntryBytes = 1u << 20;
constexpr uint64_t kMaxIconFileBytes = 8u << 20;
constexpr size_t kSniffBytes = 4096;
constexpr int kMaxIconFileSide = 4096;  // a small file can declare a huge image

// Created on first use, which C++ makes thread-safe. The mutex is not recursive, so code that
// holds it must not call LoadFromTheme or SetIconThemeName.
std::mutex& ThemeLock() {
  static std::mutex lock;
  return lock;
}

// Only used with ThemeLock() held.
GtkIconTheme* Theme() {
  static GtkIconTheme* theme = gtk_icon_theme_new();
  return theme;
}

// Exactly `size`, or (not forced) the theme's image nearest to it at its own
// size.
PixbufPtr LoadFromTheme(GIcon* icon, int size, bool forceSize = true) {
  std::lock_guard<std::mutex> hold(ThemeLock());
  g_autoptr(GtkIconInfo) info = gtk_icon_theme_lookup_by_gicon(
      Theme(), icon, size, forceSize ? GTK_ICON_LOOKUP_FORCE_SIZE : static_cast<GtkIconLookupFlags>(0));
  if (!info) return nullptr;
  // Loading stays under the lock as well, since `info` comes from the shared theme.
  return PixbufPtr(gtk_icon_info_load_icon(info, nullptr));
}

// `list` borrows the characters of `names` and ends with a null pointer, which the length of -1
// relies on. The icon copies the names, and the lookup tries them in order.
PixbufPtr LoadThemedNames(const std::vector<std::string>& names, int size, bool forceSize = true) {
  std::vector<const char*> list;
  for (const std::string& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  g_autoptr(GIcon) icon = g_themed_icon_new_from_names(const_cast<char**>(list.data()), -1);
  return LoadFromTheme(icon, size, forceSize);
}

// An empty result is no error for the caller: the content type is then guessed from the name
// alone.
std::string SniffHead(const std::string& path) {
  std::optional<FileSource> file = FileSource::Open(path);
  if (!file) return {};
  std::string head(static_cast<size_t>(std::min<uint64_t>(file->Size(), kSniffBytes)), '\0');
  return file->ReadAt(0, head.data(), head.size()) ? head : std::string();
}

bool SmallRegularFile(const std::string& path, uint64_t maxBytes) {
  std::optional<FileSource> file = FileSource::Open(path);
  return file && file->Size() <= maxBytes;
}

}  // namespace

void SetIconThemeName(const std::string& themeName) {
  std::lock_guard<std::mutex> hold(ThemeLock());
  gtk_icon_theme_set_custom_theme(Theme(), themeName.empty() ? nullptr : themeName.c_str());
}

PixbufPtr ContentTypeIcon(const std::string& path, int size) {
  const std::string head = SniffHead(path);
  g_autofree gchar* type =
      g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), nullptr);
  std::vector<std::string> names;
  g_autoptr(GIcon) icon = g_content_type_get_icon(type);
  if (icon && G_IS_THEMED_ICON(icon))
    for (const gchar* const* n = g_themed_icon_get_names(G_THEMED_ICON(icon)); n && *n; ++n)
      names.emplace_back(*n);
  g_autofree gchar* generic = g_content_type_get_generic_icon_name(type);
  if (generic) names.emplace_back(generic);
  // These come last so that they are used only when the theme has no icon for the type's own
  // names.
  names.insert(names.end(), {"application-x-executable", "text-x-generic", "unknown"});
  return LoadThemedNames(names, size);
}

PixbufPtr DesktopEntryIcon(const std::string& desktopFile, int largest) {
  if (!SmallRegularFile(desktopFile, kMaxDesktopEntryBytes)) return nullptr;
  g_autoptr(GKeyFile) entry = g_key_file_new();
  g_autofree gchar* iconName = nullptr;
  if (g_key_file_load_from_file(entry, desktopFile.c_str(), G_KEY_FILE_NONE, nullptr))
    iconName = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, nullptr);
  if (!iconName) return nullptr;
  const std::string name(iconName);

  if (g_path_is_absolute(name.c_str())) {
    int width = 0;
    int height = 0;
    // Only the image's header is examined here, so the declared size can be refused before memory
    // for the pixels is taken. The returned format belongs to gdk-pixbuf and is not freed.
    GdkPixbufFormat* format = SmallRegularFile(name, kMaxIconFileBytes)
                                  ? gdk_pixbuf_get_file_info(name.c_str(), &width, &height)
                                  : nullptr;
    if (!format || width <= 0 || height <= 0 || width > kMaxIconFileSide || height > kMaxIconFileSide)
      return nullptr;
    // With `largest` at 256, a 48 by 48 PNG is returned as it is, while a scalable image is drawn
    // at 256 whatever size it declares.
    if (!gdk_pixbuf_format_is_scalable(format) && width <= largest && height <= largest)
      return PixbufPtr(gdk_pixbuf_new_from_file(name.c_str(), nullptr));
    return PixbufPtr(gdk_pixbuf_new_from_file_at_scale(name.c_str(), largest, largest, FALSE, nullptr));
  }
  // Some entries name the icon with its file extension.
  std::vector<std::string> names{name};
  // Each extension is four characters long, hence the 4: "quest.png" is looked up first as
  // written, then as "quest".
  for (const char* extension : {".png", ".svg", ".xpm"})
    if (g_str_has_suffix(name.c_str(), extension)) names.push_back(name.substr(0, name.size() - 4));
  return LoadThemedNames(names, largest, false);
}

}  // namespace game_entry
