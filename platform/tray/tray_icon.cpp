// Keeps one tray icon on whichever of two backends the desktop offers at the moment. The setters
// for tooltip, images and menu store their values in Impl and pass them to what already exists, so
// a backend built later starts from the stored state. Show builds the menu, then the D-Bus item if
// there is a session bus, and picks a backend; from then on the bus watch drives OnWatcher, and
// the watcher's answer drives OnSniRegistered. Hide undoes this, and the icon cannot be shown
// again.
#define G_LOG_DOMAIN "Velto-Tray"

#include "platform/tray/tray_icon.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/tray/guarded_call.h"
#include "platform/tray/sni_item.h"
#include "platform/tray/tray_menu.h"
#include "platform/tray/tray_pixels.h"
#include "platform/tray/xembed_icon.h"

namespace platform {
namespace {

// Status notifier hosts draw the icon at panel sizes; larger images only
// cost bus traffic.
constexpr int kLargestPixmap = 64;

// Images wider or higher than 64 pixels are left out, and so are those without 8 bits per sample,
// which ToArgbImage cannot read. Square images of 128, 48 and 32 give the 48 and the 32; 256 and
// 128 alone give one image, the 128 scaled to 64x64. No usable image gives an empty list.
std::vector<ArgbImage> PixmapsFor(const std::vector<GdkPixbuf*>& pixbufs) {
  std::vector<ArgbImage> out;
  GdkPixbuf* smallest = nullptr;
  auto add = [&out](GdkPixbuf* p) {
    out.push_back(ToArgbImage(gdk_pixbuf_read_pixels(p), gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p),
                              gdk_pixbuf_get_rowstride(p), gdk_pixbuf_get_n_channels(p)));
  };
  for (GdkPixbuf* p : pixbufs) {
    if (gdk_pixbuf_get_bits_per_sample(p) != 8) continue;
    if (!smallest || gdk_pixbuf_get_width(p) < gdk_pixbuf_get_width(smallest)) smallest = p;
    if (gdk_pixbuf_get_width(p) <= kLargestPixmap && gdk_pixbuf_get_height(p) <= kLargestPixmap) add(p);
  }
  if (out.empty() && smallest) {
    g_autoptr(GdkPixbuf) scaled =
        gdk_pixbuf_scale_simple(smallest, kLargestPixmap, kLargestPixmap, GDK_INTERP_HYPER);
    if (scaled) add(scaled);
  }
  return out;
}

}  // namespace

struct TrayIcon::Impl {
  std::string id;
  std::string tooltip;
  std::vector<GdkPixbuf*> pixbufs;  // one reference each
  std::vector<TrayMenuItem> fixedMenu;
  MenuProvider provider;
  std::function<void()> onActivate;
  std::function<void(int)> onItem;

  std::unique_ptr<TrayMenu> menu;
  GDBusConnection* bus = nullptr;
  guint watchId = 0;
  std::unique_ptr<SniItem> sni;
  std::unique_ptr<XEmbedIcon> xembed;
  TrayBackend backend = TrayBackend::NotShown;
  bool shown = false;
  bool sniRegistered = false;  // the watcher took the item
  bool reportedVisible = false;
  std::function<void(bool)> onShownChanged;

  // Hide comes first because the XEmbed icon only borrows the pixbufs: it must be gone before
  // their references are dropped.
  ~Impl() {
    Hide();
    for (GdkPixbuf* p : pixbufs) g_object_unref(p);
  }

  // A provider that throws falls back to the fixed menu, which is whatever SetMenu last stored and
  // is empty if it was never called.
  std::vector<TrayMenuItem> CurrentItems() const {
    if (!provider) return fixedMenu;
    try {
      return provider();
    } catch (...) {
      return fixedMenu;
    }
  }

  void RefreshMenu() {
    if (menu) menu->Apply(CurrentItems());
  }

  void Activate() {
    // Copied: the handler may remove the icon.
    std::function<void()> handler = onActivate;
    if (handler) handler();
  }

  void PopupMenu() {
    if (!menu) return;
    RefreshMenu();
    menu->PopupAtPointer();
  }

  bool Visible() const {
    if (backend == TrayBackend::StatusNotifier) return sni && sniRegistered;
    if (backend == TrayBackend::XEmbed) return xembed && xembed->IsEmbedded();
    return false;
  }

  void ReportVisibility() {
    const bool now = Visible();
    if (now == reportedVisible) return;
    // Stored before the handler runs, so that a nested report from inside it compares with the new
    // value and does not repeat the call.
    reportedVisible = now;
    std::function<void(bool)> handler = onShownChanged;
    if (handler) GuardedCall([&] { handler(now); });
  }

  void MenuItemChosen(int item) {
    std::function<void(int)> handler = onItem;
    if (handler) handler(item);
  }

  void Show() {
    // shown stays true after Hide, so this also turns away a Show that follows Remove.
    if (shown) return;
    shown = true;
    menu = std::make_unique<TrayMenu>([this](int item) { MenuItemChosen(item); });
    RefreshMenu();
    // Hosts announce a showing of the menu with AboutToShow on its root.
    g_signal_connect(menu->DbusmenuRoot(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                     G_CALLBACK(+[](DbusmenuMenuitem*, gpointer self) -> gboolean {
                       GuardedCall([self] { static_cast<Impl*>(self)->RefreshMenu(); });
                       return FALSE;
                     }),
                     this);
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus) {
      sni = std::make_unique<SniItem>(bus, id, menu->DbusmenuRoot(),
                                      SniItem::Handlers{[this] { Activate(); }, [this] { PopupMenu(); },
                                                        [this](bool ok) { OnSniRegistered(ok); }});
      sni->SetTooltip(tooltip);
      sni->SetIcon(PixmapsFor(pixbufs));
      // The first choice is made now, so that the icon shows at once.
      if (WatcherRuns()) backend = TrayBackend::StatusNotifier;
      else UseXEmbed();
      // The item registers only once OnWatcher passes the watcher's presence on, which happens
      // from the main loop after Show has returned. Its tooltip and images are set by then.
      watchId = g_bus_watch_name_on_connection(
          bus, SniItem::kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
          +[](GDBusConnection*, const char*, const char*, gpointer self) {
            static_cast<Impl*>(self)->OnWatcher(true);
          },
          +[](GDBusConnection*, const char*, gpointer self) { static_cast<Impl*>(self)->OnWatcher(false); },
          this, nullptr);
    } else {
      UseXEmbed();
    }
  }

  void Hide() {
    if (!shown) return;
    // The watch goes first so that OnWatcher cannot build a new backend after the teardown.
    if (watchId) g_bus_unwatch_name(watchId);
    watchId = 0;
    // The menu outlives this call, so its signal handler, which holds a pointer to this object,
    // has to be disconnected.
    if (menu) g_signal_handlers_disconnect_by_data(menu->DbusmenuRoot(), this);
    sni.reset();
    xembed.reset();
    g_clear_object(&bus);
    backend = TrayBackend::NotShown;
    sniRegistered = false;
    reportedVisible = false;
    // The menu itself is kept until destruction: Remove() may be called from
    // one of its own items.
  }

  // Blocks for at most two seconds. A failed or timed-out call leaves owned at FALSE and counts as
  // no watcher; OnWatcher corrects the choice later if one is there.
  bool WatcherRuns() {
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", SniItem::kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply, "(b)", &owned);
    return owned;
  }

  // If a watcher starts while a tray has embedded the XEmbed icon, that icon is dropped, Visible
  // turns false and is reported, and true follows when the registration is accepted. The backend
  // is set before SetWatcherPresent because OnSniRegistered falls back to XEmbed only from
  // StatusNotifier.
  void OnWatcher(bool present) {
    sniRegistered = false;
    if (present) {
      backend = TrayBackend::StatusNotifier;
      xembed.reset();
    } else if (backend == TrayBackend::StatusNotifier) {
      UseXEmbed();
    }
    if (sni) sni->SetWatcherPresent(present);
    ReportVisibility();
  }

  void OnSniRegistered(bool ok) {
    sniRegistered = ok;
    if (!ok && backend == TrayBackend::StatusNotifier) UseXEmbed();
    ReportVisibility();
  }

  // May be called repeatedly: an existing icon is kept. Off X11 the backend becomes NotShown until
  // a watcher appears.
  void UseXEmbed() {
    if (!XEmbedIcon::Available()) {
      backend = TrayBackend::NotShown;
      return;
    }
    backend = TrayBackend::XEmbed;
    if (xembed) return;
    xembed =
        std::make_unique<XEmbedIcon>(id, XEmbedIcon::Handlers{[this] { Activate(); }, [this] { PopupMenu(); },
                                                              [this](bool) { ReportVisibility(); }});
    xembed->SetTooltip(tooltip);
    xembed->SetIcons(pixbufs);
  }

  void SetPixbufs(std::vector<GdkPixbuf*> fresh) {
    // The new images are referenced before the old ones are released, so an image in both lists
    // survives. After the swap fresh holds the old list, which is released only once the XEmbed
    // icon has been given the new pointers.
    for (GdkPixbuf* p : fresh) g_object_ref(p);
    std::sort(fresh.begin(), fresh.end(),
              [](GdkPixbuf* a, GdkPixbuf* b) { return gdk_pixbuf_get_width(a) > gdk_pixbuf_get_width(b); });
    std::swap(pixbufs, fresh);
    if (xembed) xembed->SetIcons(pixbufs);
    if (sni) sni->SetIcon(PixmapsFor(pixbufs));
    for (GdkPixbuf* p : fresh) g_object_unref(p);
  }
};

TrayIcon::TrayIcon(std::string id) : impl_(std::make_unique<Impl>()) { impl_->id = std::move(id); }

TrayIcon::~TrayIcon() = default;

void TrayIcon::SetTooltip(const std::string& text) {
  impl_->tooltip = text;
  if (impl_->sni) impl_->sni->SetTooltip(text);
  if (impl_->xembed) impl_->xembed->SetTooltip(text);
}

void TrayIcon::SetIcon(GdkPixbuf* pixbuf) {
  if (pixbuf) impl_->SetPixbufs({pixbuf});
}

void TrayIcon::SetIconList(GList* pixbufs) {
  std::vector<GdkPixbuf*> list;
  for (GList* p = pixbufs; p; p = p->next)
    if (GDK_IS_PIXBUF(p->data)) list.push_back(GDK_PIXBUF(p->data));
  if (!list.empty()) impl_->SetPixbufs(std::move(list));
}

bool TrayIcon::SetIconFromFile(const std::string& path) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) {
    g_warning("no tray icon from %s: %s", path.c_str(), error->message);
    return false;
  }
  SetIcon(pixbuf);
  return true;
}

void TrayIcon::SetMenu(std::vector<TrayMenuItem> items) {
  impl_->fixedMenu = std::move(items);
  // Without this CurrentItems would go on asking the provider and ignore the new items.
  impl_->provider = nullptr;
  impl_->RefreshMenu();
}

void TrayIcon::SetMenuProvider(MenuProvider provider) {
  impl_->provider = std::move(provider);
  impl_->RefreshMenu();
}

void TrayIcon::RefreshMenu() { impl_->RefreshMenu(); }

void TrayIcon::SetOnActivate(std::function<void()> handler) { impl_->onActivate = std::move(handler); }

void TrayIcon::SetOnMenuItem(std::function<void(int id)> handler) { impl_->onItem = std::move(handler); }

void TrayIcon::Show() { impl_->Show(); }

void TrayIcon::Remove() { impl_->Hide(); }

TrayBackend TrayIcon::Backend() const { return impl_->backend; }

bool TrayIcon::IsShown() const { return impl_->Visible(); }

void TrayIcon::SetOnShownChanged(std::function<void(bool shown)> handler) {
  impl_->onShownChanged = std::move(handler);
}

std::string TrayIcon::BusName() const { return impl_->sni ? impl_->sni->BusName() : std::string(); }

}  // namespace platform
