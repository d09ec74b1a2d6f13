#pragma once
// The XEmbed tray icon of X11 desktops without a StatusNotifierWatcher,
// through GtkStatusIcon.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

class XEmbedIcon {
 public:
  struct Handlers {
    std::function<void()> activate;  // left click
    // right click: pop the menu up; the click is GTK's current event
    std::function<void()> popupMenu;
    // a tray embedded the icon (true) or let it go (false)
    std::function<void(bool)> embedded;
  };

  XEmbedIcon(const std::string& id, Handlers handlers);
  ~XEmbedIcon();
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;

  void SetTooltip(const std::string& text);
  // Sizes of one image; the one that suits the tray's size is shown.
  void SetIcons(const std::vector<GdkPixbuf*>& pixbufs);

  // True while a tray shows the icon.
  bool IsEmbedded() const;

  // True on an X11 display, where the XEmbed tray can exist.
  static bool Available();

 private:
  void ShowBestIcon(int size);

  Handlers handlers_;
  GObject* icon_ = nullptr;          // the GtkStatusIcon
  std::vector<GdkPixbuf*> pixbufs_;  // borrowed: the owner keeps them alive
};

}  // namespace platform
