// Bridges WebKitGTK's input-method interface and a GTK input context, so that text typed through
// an input method reaches a web view by way of its toplevel's window. Calls from the engine (keys,
// focus, caret place, surrounding text) arrive in the class's virtual methods and go on to the GTK
// context; that context's signals come back and are emitted again under the engine's signal names.
// FollowView keeps the client window in step with the view and runs before keys, focus-in and
// caret moves are passed on. The instance holds references to the GTK context and the client
// window, but only a weak pointer to the view.
#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/toplevel_input_method.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>

// The context: a GObject type of the engine's input-context class, which
// forwards to a GTK input context of the toolkit's choice.
struct VeltoToplevelIm {
  // Must stay the first member: GObject casts treat a pointer to the instance as a pointer to its
  // parent.
  WebKitInputMethodContext parent;
  GtkIMContext* im;
  GtkWidget* view;       // weak: the view owns this context
  GdkWindow* client;     // the toplevel's window given to `im`, a reference
  // A pointer because GObject allocates instances as zeroed memory and runs no C++ constructors;
  // made in init, deleted in finalize.
  std::string* around;   // the text around the caret, for the input method
  unsigned aroundCaret;  // byte offset of the caret in `around`
};

// Adds no virtual methods of its own, but G_DEFINE_TYPE needs the struct for the size of the
// class.
struct VeltoToplevelImClass {
  WebKitInputMethodContextClass parent_class;
};

G_DEFINE_TYPE(VeltoToplevelIm, velto_toplevel_im, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

namespace {

VeltoToplevelIm* Self(WebKitInputMethodContext* context) {
  return G_TYPE_CHECK_INSTANCE_CAST(context, velto_toplevel_im_get_type(), VeltoToplevelIm);
}

// The view's toplevel window (realized), or null while the view is in none.
GdkWindow* ToplevelWindowOf(GtkWidget* view) {
  if (!view || !gtk_widget_get_realized(view)) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(view);
  // gtk_widget_get_toplevel returns the topmost ancestor even when that is no window (the view
  // itself if it has no parent), hence the check.
  if (!gtk_widget_is_toplevel(top) || !gtk_widget_get_realized(top)) return nullptr;
  return gtk_widget_get_window(top);
}

// Gives the input method the toplevel's current window, or null when there is none. Cheap to call
// before every event, since an unchanged window returns at once. The old window's reference is
// dropped only after the input method has been given the new one, so it never holds a window
// already freed.
void FollowView(VeltoToplevelIm* self) {
  GdkWindow* client = ToplevelWindowOf(self->view);
  if (client == self->client) return;
  gtk_im_context_set_client_window(self->im, client);
  if (self->client) g_object_unref(self->client);
  self->client = client ? GDK_WINDOW(g_object_ref(client)) : nullptr;
}

GtkInputPurpose ToGtk(WebKitInputPurpose purpose) {
  switch (purpose) {
    case WEBKIT_INPUT_PURPOSE_DIGITS: return GTK_INPUT_PURPOSE_DIGITS;
    case WEBKIT_INPUT_PURPOSE_NUMBER: return GTK_INPUT_PURPOSE_NUMBER;
    case WEBKIT_INPUT_PURPOSE_PHONE: return GTK_INPUT_PURPOSE_PHONE;
    case WEBKIT_INPUT_PURPOSE_URL: return GTK_INPUT_PURPOSE_URL;
    case WEBKIT_INPUT_PURPOSE_EMAIL: return GTK_INPUT_PURPOSE_EMAIL;
    case WEBKIT_INPUT_PURPOSE_PASSWORD: return GTK_INPUT_PURPOSE_PASSWORD;
    case WEBKIT_INPUT_PURPOSE_FREE_FORM: break;
  }
  // Reached by free form and by any value not listed above.
  return GTK_INPUT_PURPOSE_FREE_FORM;
}

// Translates flag by flag, as the two enumerations are separate types; a hint not listed here is
// dropped.
GtkInputHints ToGtk(WebKitInputHints hints) {
  unsigned out = GTK_INPUT_HINT_NONE;
  if (hints & WEBKIT_INPUT_HINT_SPELLCHECK) out |= GTK_INPUT_HINT_SPELLCHECK;
  if (hints & WEBKIT_INPUT_HINT_LOWERCASE) out |= GTK_INPUT_HINT_LOWERCASE;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_CHARS) out |= GTK_INPUT_HINT_UPPERCASE_CHARS;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_WORDS) out |= GTK_INPUT_HINT_UPPERCASE_WORDS;
  if (hints & WEBKIT_INPUT_HINT_UPPERCASE_SENTENCES) out |= GTK_INPUT_HINT_UPPERCASE_SENTENCES;
  if (hints & WEBKIT_INPUT_HINT_INHIBIT_OSK) out |= GTK_INPUT_HINT_INHIBIT_OSK;
  return static_cast<GtkInputHints>(out);
}

void SetEnablePreedit(WebKitInputMethodContext* context, gboolean enabled) {
  gtk_im_context_set_use_preedit(Self(context)->im, enabled);
}

// The preedit's underlines, as the engine's own GTK context makes them:
// one per run of the input method's underline attribute, in characters.
GList* UnderlinesOf(const char* text, PangoAttrList* attrs) {
  // Pango's ranges are in bytes, the engine's in characters. For the six-byte text "你好" with one
  // underline over all of it, the range is clamped to 0..6 and becomes the offsets 0 and 2.
  GList* underlines = nullptr;
  const int bytes = static_cast<int>(strlen(text));
  PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
  do {
    auto* line = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE));
    // In a do-while, continue jumps to the condition, so the iterator still advances.
    if (!line || line->value == PANGO_UNDERLINE_NONE) continue;
    int start = 0, end = 0;
    pango_attr_iterator_range(it, &start, &end);
    // The last range of an attribute list may end at G_MAXINT; unclamped, the pointer arithmetic
    // below would run past the text.
    start = CLAMP(start, 0, bytes);
    end = CLAMP(end, start, bytes);
    WebKitInputMethodUnderline* underline =
        webkit_input_method_underline_new(static_cast<guint>(g_utf8_pointer_to_offset(text, text + start)),
                                          static_cast<guint>(g_utf8_pointer_to_offset(text, text + end)));
    if (auto* color =
            reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE_COLOR))) {
      // Pango's colour channels run from 0 to 65535, GdkRGBA's from 0 to 1; Pango's colour has no
      // alpha, so the line is opaque.
      const GdkRGBA rgba{color->color.red / 65535.0, color->color.green / 65535.0,
                         color->color.blue / 65535.0, 1.0};
      webkit_input_method_underline_set_color(underline, &rgba);
    }
    underlines = g_list_prepend(underlines, underline);
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return g_list_reverse(underlines);
}

// Each out parameter may be null. The text and the underline list become the caller's; a text not
// asked for is freed on return.
void GetPreedit(WebKitInputMethodContext* context, char** text, GList** underlines, guint* cursorOffset) {
  g_autofree char* preedit = nullptr;
  PangoAttrList* attrs = nullptr;
  int cursor = 0;
  gtk_im_context_get_preedit_string(Self(context)->im, &preedit, &attrs, &cursor);
  // Has to come before the text is handed over below, which leaves `preedit` null.
  if (underlines) *underlines = attrs ? UnderlinesOf(preedit, attrs) : nullptr;
  if (attrs) pango_attr_list_unref(attrs);
  if (cursorOffset) *cursorOffset = static_cast<guint>(MAX(cursor, 0));
  if (text) *text = g_steal_pointer(&preedit);
}

// Returns TRUE when the input method has used the key. A commit or preedit change may be signalled
// from within this call.
gboolean FilterKeyEvent(WebKitInputMethodContext* context, GdkEventKey* event) {
  VeltoToplevelIm* self = Self(context);
  FollowView(self);
  return gtk_im_context_filter_keypress(self->im, event);
}

void NotifyFocusIn(WebKitInputMethodContext* context) {
  VeltoToplevelIm* self = Self(context);
  FollowView(self);
  gtk_im_context_focus_in(self->im);
}

void NotifyFocusOut(WebKitInputMethodContext* context) { gtk_im_context_focus_out(Self(context)->im); }

// The engine tells the caret's place in the view; the input method wants it
// in its client window, the toplevel's.
void NotifyCursorArea(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  VeltoToplevelIm* self = Self(context);
  FollowView(self);
  // A client window set by FollowView also means that the view is alive and inside a realized
  // toplevel, so the calls below can rely on both.
  if (!self->client) return;
  GtkWidget* top = gtk_widget_get_toplevel(self->view);
  // With the view 40 pixels below the toplevel's top edge, a caret at 10,20 is reported at 10,60;
  // its size stays the same.
  int tx = x, ty = y;
  if (!gtk_widget_translate_coordinates(self->view, top, x, y, &tx, &ty)) return;
  const GdkRectangle area{tx, ty, width, height};
  gtk_im_context_set_cursor_location(self->im, &area);
}

// Keeps a copy, because the input method may ask for the text later through
// "retrieve-surrounding". A null text counts as empty, and a caret beyond the end is moved to the
// end: 9 in a text of 5 bytes becomes 5.
void NotifySurrounding(WebKitInputMethodContext* context, const char* text, guint length, guint cursor,
                       guint /*selection*/) {
  VeltoToplevelIm* self = Self(context);
  self->around->assign(text ? text : "", text ? length : 0);
  self->aroundCaret = MIN(cursor, static_cast<guint>(self->around->size()));
  gtk_im_context_set_surrounding(self->im, self->around->c_str(), static_cast<int>(self->around->size()),
                                 static_cast<int>(self->aroundCaret));
}

void Reset(WebKitInputMethodContext* context) { gtk_im_context_reset(Self(context)->im); }

// Sets both properties whichever one changed, reading the current values back from the engine's
// side of the context.
void SyncPurpose(VeltoToplevelIm* self) {
  auto* context = reinterpret_cast<WebKitInputMethodContext*>(self);
  g_object_set(self->im, "input-purpose", ToGtk(webkit_input_method_context_get_input_purpose(context)),
               "input-hints", ToGtk(webkit_input_method_context_get_input_hints(context)), nullptr);
}

// The handlers hold `self` as a plain pointer without a reference, so dispose must disconnect them
// before the instance goes.
void ConnectInputMethod(VeltoToplevelIm* self) {
  g_signal_connect_swapped(
      self->im, "preedit-start",
      G_CALLBACK(+[](VeltoToplevelIm* s) { g_signal_emit_by_name(s, "preedit-started"); }), self);
  g_signal_connect_swapped(
      self->im, "preedit-changed",
      G_CALLBACK(+[](VeltoToplevelIm* s) { g_signal_emit_by_name(s, "preedit-changed"); }), self);
  g_signal_connect_swapped(
      self->im, "preedit-end",
      G_CALLBACK(+[](VeltoToplevelIm* s) { g_signal_emit_by_name(s, "preedit-finished"); }), self);
  g_signal_connect(self->im, "commit", G_CALLBACK(+[](GtkIMContext*, const char* text, VeltoToplevelIm* s) {
                     g_signal_emit_by_name(s, "committed", text);
                   }),
                   self);
  // Answered from the copy NotifySurrounding saved, without asking the engine; TRUE tells the
  // input method that the text was supplied.
  g_signal_connect(self->im, "retrieve-surrounding", G_CALLBACK(+[](GtkIMContext* im, VeltoToplevelIm* s) {
                     gtk_im_context_set_surrounding(im, s->around->c_str(),
                                                    static_cast<int>(s->around->size()),
                                                    static_cast<int>(s->aroundCaret));
                     return gboolean{TRUE};
                   }),
                   self);
  g_signal_connect(self->im, "delete-surrounding",
                   G_CALLBACK(+[](GtkIMContext*, int offset, int chars, VeltoToplevelIm* s) {
                     // The offset counts from the caret and may be negative: -1 with a count of 1
                     // removes the character before it. The count is unsigned for the engine, so a
                     // negative one becomes 0 instead of wrapping to a huge number.
                     g_signal_emit_by_name(s, "delete-surrounding", offset,
                                           static_cast<guint>(MAX(chars, 0)));
                     return gboolean{TRUE};
                   }),
                   self);
}

}  // namespace

static void velto_toplevel_im_init(VeltoToplevelIm* self) {
  // GTK's choice of input method, as for any GTK text field (GTK_IM_MODULE,
  // the gtk-im-module setting, the locale).
  self->im = gtk_im_multicontext_new();
  self->view = nullptr;
  self->client = nullptr;
  self->around = new std::string();
  self->aroundCaret = 0;
  ConnectInputMethod(self);
  g_signal_connect(self, "notify::input-purpose",
                   G_CALLBACK(+[](VeltoToplevelIm* s, GParamSpec*, gpointer) { SyncPurpose(s); }), nullptr);
  g_signal_connect(self, "notify::input-hints",
                   G_CALLBACK(+[](VeltoToplevelIm* s, GParamSpec*, gpointer) { SyncPurpose(s); }), nullptr);
}

// GObject may run dispose more than once, so each member is checked and cleared. Signals are
// disconnected first, so that nothing the input method emits while losing its window reaches a
// half-disposed instance.
static void velto_toplevel_im_dispose(GObject* object) {
  auto* self = reinterpret_cast<VeltoToplevelIm*>(object);
  if (self->im) {
    g_signal_handlers_disconnect_by_data(self->im, self);
    gtk_im_context_set_client_window(self->im, nullptr);
    g_clear_object(&self->im);
  }
  g_clear_object(&self->client);
  // The weak pointer writes null into this instance when the view goes; left registered, it would
  // write into freed memory.
  if (self->view)
    g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
  self->view = nullptr;
  G_OBJECT_CLASS(velto_toplevel_im_parent_class)->dispose(object);
}

static void velto_toplevel_im_finalize(GObject* object) {
  delete reinterpret_cast<VeltoToplevelIm*>(object)->around;
  G_OBJECT_CLASS(velto_toplevel_im_parent_class)->finalize(object);
}

static void velto_toplevel_im_class_init(VeltoToplevelImClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->dispose = velto_toplevel_im_dispose;
  object->finalize = velto_toplevel_im_finalize;
  WebKitInputMethodContextClass* context = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
  context->set_enable_preedit = SetEnablePreedit;
  context->get_preedit = GetPreedit;
  context->filter_key_event = FilterKeyEvent;
  context->notify_focus_in = NotifyFocusIn;
  context->notify_focus_out = NotifyFocusOut;
  context->notify_cursor_area = NotifyCursorArea;
  context->notify_surrounding = NotifySurrounding;
  context->reset = Reset;
}

namespace webhost {

void UseToplevelInputMethod(WebKitWebView* view) {
  auto* self = static_cast<VeltoToplevelIm*>(g_object_new(velto_toplevel_im_get_type(), nullptr));
  self->view = GTK_WIDGET(view);
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
  // Realized in a window, or taken out of one (shelved, destroyed): the
  // input method follows before the view's next key or focus.
  auto follow = G_CALLBACK(+[](GtkWidget*, VeltoToplevelIm* s) { FollowView(s); });
  // Connected after the default handlers, so that FollowView sees the view's new realized state.
  // Tied to `self`, the handlers go when the context does, even if the view lives on.
  g_signal_connect_object(view, "realize", follow, self, G_CONNECT_AFTER);
  g_signal_connect_object(view, "unrealize", follow, self, G_CONNECT_AFTER);
  webkit_web_view_set_input_method_context(view, WEBKIT_INPUT_METHOD_CONTEXT(self));
  // The view holds its own reference by now; dropping this one leaves the context's lifetime to
  // the view.
  g_object_unref(self);
}

}  // namespace webhost
