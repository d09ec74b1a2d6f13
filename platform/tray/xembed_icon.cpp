/*
 * Wraps a GtkStatusIcon: its signals are forwarded to the handlers given at construction, and its
 * image is chosen from the borrowed pixbufs. That choice is made in ShowBestIcon, which runs when
 * SetIcons brings new images and when the tray reports another size. Available is to be asked
 * before an object is built, since the XEmbed tray needs X11.
 */
#include "platform/tray/xembed_icon.h"

#include <gdk/gdkx.h>

#include "platform/tray/guarded_call.h"
#include "platform/tray/tray_pixels.h"

// GtkStatusIcon is deprecated in GTK 3 but is the toolkit's only XEmbed tray
// client; this file is its one user.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace platform {

XEmbedIcon::XEmbedIcon(const std::string& id, Handlers handlers) : handlers_(std::move(handlers)) {
  GtkStatusIcon* icon = gtk_status_icon_new();
  icon_ = G_OBJECT(icon);
  gtk_status_icon_set_name(icon, id.c_str());
  g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                     GuardedCall(static_cast<XEmbedIcon*>(self)->handlers_.activate);
                   }),
                   this);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                     GuardedCall(static_cast<XEmbedIcon*>(self)->handlers_.popupMenu);
                   }),
                   this);
  g_signal_connect(icon, "size-changed",
                   G_CALLBACK(+[](GtkStatusIcon*, gint size, gpointer self) -> gboolean {
                     static_cast<XEmbedIcon*>(self)->ShowBestIcon(size);
                     // TRUE tells GTK that the image has been updated for this size; otherwise it
                     // would scale the icon itself.
                     return TRUE;
                   }),
                   this);
  g_signal_connect(icon, "notify::embedded", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     auto* me = static_cast<XEmbedIcon*>(self);
                     if (me->handlers_.embedded)
                       GuardedCall([me] { me->handlers_.embedded(me->IsEmbedded()); });
                   }),
                   this);
  gtk_status_icon_set_visible(icon, TRUE);
}

bool XEmbedIcon::IsEmbedded() const { return gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon_)); }

XEmbedIcon::~XEmbedIcon() {
  // Hiding the icon can change its embedded property, and the handler for that must not reach an
  // object in destruction.
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_), FALSE);
  g_clear_object(&icon_);
}

void XEmbedIcon::SetTooltip(const std::string& text) {
  gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(icon_), text.c_str());
  gtk_status_icon_set_title(GTK_STATUS_ICON(icon_), text.c_str());
}

void XEmbedIcon::SetIcons(const std::vector<GdkPixbuf*>& pixbufs) {
  // Only pointers are copied, so the caller may release the previous images only after this call.
  pixbufs_ = pixbufs;
  ShowBestIcon(gtk_status_icon_get_size(GTK_STATUS_ICON(icon_)));
}

void XEmbedIcon::ShowBestIcon(int size) {
  std::vector<int> sizes;
  for (GdkPixbuf* p : pixbufs_) sizes.push_back(gdk_pixbuf_get_width(p));
  // Before embedding the size is unknown (0): take a typical tray size.
  const int index = PickIconForSize(sizes, size > 0 ? size : 24);
  // Widths 48, 32 and 16 at size 22 give index 1, the 32 image. Without images the index is -1 and
  // the icon stays as it is.
  if (index >= 0) gtk_status_icon_set_from_pixbuf(GTK_STATUS_ICON(icon_), pixbufs_[index]);
}

bool XEmbedIcon::Available() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

}  // namespace platform

G_GNUC_END_IGNORE_DEPRECATIONS
