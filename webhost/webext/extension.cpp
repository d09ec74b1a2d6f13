// The web-process side of the bridge. Loaded by every web process of the
// program; connects to the UI process's private socket, gives each main-frame
// document that the UI admits a window.external object, routes the main
// frame's alert, confirm and prompt to the host (frames get silent ones),
// forwards the host's element events, and runs page functions on the UI's
// behalf.
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webhost/bridge/channel.h"

namespace {

using webhost::Channel;
using webhost::wire::Kind;
using webhost::wire::Message;

struct PageState {
  uint32_t serial = 0;
  JSCContext* context = nullptr;  // main frame, current document
  std::vector<std::string> methods;
  std::map<std::string, JSCValue*> functions;  // canonical name -> function

  void Reset(JSCContext* newContext) {
    for (auto& f : functions) g_object_unref(f.second);
    functions.clear();
    methods.clear();
    if (context) g_object_unref(context);
    context = newContext;
  }
  ~PageState() { Reset(nullptr); }
};

std::unique_ptr<Channel> g_channel;
std::map<uint64_t, PageState> g_pages;

PageState* FindPage(uint64_t id) {
  auto it = g_pages.find(id);
  return it == g_pages.end() ? nullptr : &it->second;
}

// ---- values between script and wire -------------------------------------

GVariant* Tagged(char tag, double number, const char* text) {
  return webhost::wire::ToVariant({tag, number, text ? text : ""});
}

// Strings with bytes that are not UTF-8 (webhost::wire::EscapeBytes): in
// the page each such byte b is the lone surrogate U+DC00+b, on the wire the
// text "%xx". The engine's own UTF-8 conversion cuts a string at its first
// lone surrogate, so both directions go through these two script functions,
// compiled once per page context. Other lone surrogates become U+FFFD.
constexpr char kEscapeScript[] = R"JS((function (s) {
  if (!/[\ud800-\udfff]/u.test(s)) return null;
  return s.replace(/%|[\ud800-\udfff]/gu, function (c) {
    if (c === "%") return "%25";
    var u = c.charCodeAt(0);
    return u >= 0xdc80 && u <= 0xdcff ? "%" + (u - 0xdc00).toString(16) : "\ufffd";
  });
}))JS";
constexpr char kUnescapeScript[] = R"JS((function (s) {
  return s.replace(/%(25|[89a-f][0-9a-f])/g, function (m, h) {
    return h === "25" ? "%" : String.fromCharCode(0xdc00 + parseInt(h, 16));
  });
}))JS";

JSCValue* ContextFunction(JSCContext* ctx, const char* key, const char* script) {
  auto* fn = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(ctx), key));
  if (!fn) {
    fn = jsc_context_evaluate(ctx, script, -1);
    g_object_set_data_full(G_OBJECT(ctx), key, fn, g_object_unref);
  }
  return fn;
}

// The wire text of a script string: tag 's' with its UTF-8, or 'e' escaped.
GVariant* StringToWire(JSCValue* v) {
  JSCContext* ctx = jsc_value_get_context(v);
  JSCValue* escaped = jsc_value_function_call(
      ContextFunction(ctx, "velto-escape", kEscapeScript), JSC_TYPE_VALUE, v, G_TYPE_NONE);
  const bool plain = !escaped || !jsc_value_is_string(escaped);
  char* text = jsc_value_to_string(plain ? v : escaped);
  GVariant* out = webhost::wire::ToVariant({plain ? 's' : 'e', 0, text ? text : ""});
  g_free(text);
  if (escaped) g_object_unref(escaped);
  return out;
}

// A script string from escaped wire text.
JSCValue* StringFromEscaped(JSCContext* ctx, const std::string& escaped) {
  JSCValue* text = jsc_value_new_string(ctx, escaped.c_str());
  JSCValue* out = jsc_value_function_call(ContextFunction(ctx, "velto-unescape", kUnescapeScript),
                                          JSC_TYPE_VALUE, text, G_TYPE_NONE);
  g_object_unref(text);
  return out ? out : jsc_value_new_string(ctx, "");
}

GVariant* ScriptToWire(JSCValue* v) {
  if (jsc_value_is_undefined(v)) return Tagged('u', 0, nullptr);
  if (jsc_value_is_null(v)) return Tagged('n', 0, nullptr);
  if (jsc_value_is_number(v)) return Tagged('d', jsc_value_to_double(v), nullptr);
  if (jsc_value_is_boolean(v)) return Tagged('b', jsc_value_to_boolean(v) ? 1 : 0, nullptr);
  if (jsc_value_is_string(v)) return StringToWire(v);
  char tag = jsc_value_is_string(v) ? 's'
             : jsc_value_is_array(v) ? 'a'
             : jsc_value_object_is_instance_of(v, "Document") ? 'D'
                                                              : 'o';
  char* text = jsc_value_to_string(v);
  GVariant* out = Tagged(tag, 0, text);
  g_free(text);
  return out;
}

JSCValue* WireToScript(JSCContext* ctx, GVariant* tagged) {
  webhost::wire::Tagged v = webhost::wire::FromVariant(tagged);
  switch (v.tag) {
    case 'd': return jsc_value_new_number(ctx, v.number);
    case 'b': return jsc_value_new_boolean(ctx, v.number != 0);
    case 's': return jsc_value_new_string(ctx, v.text.c_str());
    case 'e': return StringFromEscaped(ctx, v.text);
    default: return jsc_value_new_undefined(ctx);
  }
}

void ThrowError(JSCContext* ctx, const Message& answer) {
  std::string text = "The bridge is not available.";
  if (answer.kind == Kind::Error) {
    char hex[16];
    g_snprintf(hex, sizeof hex, "0x%08X", answer.UintArg(0));
    text = answer.StringArg(1) + " (" + hex + ")";
  }
  jsc_context_throw_with_name(ctx, "Error", text.c_str());
}

// ---- window.external ------------------------------------------------------

// What a native function installed in a page acts for: the page and the
// bridge method or dialog kind.
struct NativeTarget {
  uint64_t page;
  std::string name;
};

JSCValue* OnBridgeCall(GPtrArray* args, gpointer data) {
  auto* target = static_cast<NativeTarget*>(data);
  JSCContext* ctx = jsc_context_get_current();
  PageState* page = FindPage(target->page);
  if (!g_channel || !page) {
    ThrowError(ctx, Message());
    return jsc_value_new_undefined(ctx);
  }
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("av"));
  for (guint i = 0; args && i < args->len; ++i)
    g_variant_builder_add(&b, "v", ScriptToWire(static_cast<JSCValue*>(g_ptr_array_index(args, i))));
  Message answer = g_channel->Request(Message(Kind::Call, 0, target->page, page->serial,
                                              target->name, g_variant_builder_end(&b)));
  if (answer.kind != Kind::Reply) {
    ThrowError(ctx, answer);
    return jsc_value_new_undefined(ctx);
  }
  GVariant* result = answer.Arg(0);
  JSCValue* value = WireToScript(ctx, result);
  if (result) g_variant_unref(result);
  return value;
}

const std::string* MatchMethod(const PageState& page, const char* name) {
  for (const auto& m : page.methods)
    if (g_ascii_strcasecmp(m.c_str(), name) == 0) return &m;
  return nullptr;
}

JSCValue* ExternalGetProperty(JSCClass*, JSCContext* ctx, gpointer instance, const char* name) {
  uint64_t pageId = *static_cast<uint64_t*>(instance);
  PageState* page = FindPage(pageId);
  if (!page) return nullptr;
  const std::string* method = MatchMethod(*page, name);
  if (!method) return nullptr;  // unknown: undefined, calling it is a TypeError
  auto cached = page->functions.find(*method);
  if (cached != page->functions.end()) return JSC_VALUE(g_object_ref(cached->second));
  JSCValue* fn = jsc_value_new_function_variadic(
      ctx, method->c_str(), G_CALLBACK(OnBridgeCall), new NativeTarget{pageId, *method},
      [](gpointer d) { delete static_cast<NativeTarget*>(d); }, JSC_TYPE_VALUE);
  page->functions[*method] = JSC_VALUE(g_object_ref(fn));
  return fn;
}

gboolean ExternalSetProperty(JSCClass*, JSCContext*, gpointer, const char*, JSCValue*) {
  return TRUE;  // the bridge's members cannot be replaced
}

JSCClassVTable kExternalVTable = {ExternalGetProperty, ExternalSetProperty, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void InstallExternal(JSCContext* ctx, uint64_t pageId) {
  auto* klass = static_cast<JSCClass*>(g_object_get_data(G_OBJECT(ctx), "velto-external-class"));
  if (!klass) {
    klass = jsc_context_register_class(ctx, "VeltoExternal", nullptr, &kExternalVTable, g_free);
    g_object_set_data(G_OBJECT(ctx), "velto-external-class", klass);
  }
  auto* instance = static_cast<uint64_t*>(g_malloc(sizeof(uint64_t)));
  *instance = pageId;
  JSCValue* external = jsc_value_new_object(ctx, instance, klass);
  JSCValue* global = jsc_context_get_global_object(ctx);
  // Neither writable nor configurable: the page cannot replace it.
  jsc_value_object_define_property_data(global, "external", JSC_VALUE_PROPERTY_ENUMERABLE, external);
  g_object_unref(global);
  g_object_unref(external);
}

// ---- alert, confirm, prompt ------------------------------------------------

JSCValue* OnDialog(GPtrArray* args, gpointer data) {
  auto* target = static_cast<NativeTarget*>(data);
  JSCContext* ctx = jsc_context_get_current();
  auto text = [&](guint i) -> std::string {
    if (!args || i >= args->len) return "";
    char* s = jsc_value_to_string(static_cast<JSCValue*>(g_ptr_array_index(args, i)));
    std::string out = s ? s : "";
    g_free(s);
    return out;
  };
  PageState* page = FindPage(target->page);
  Message answer;
  if (g_channel && page)
    answer = g_channel->Request(Message(Kind::Dialog, 0, target->page, page->serial, target->name,
                                        webhost::wire::Args({g_variant_new_string(text(0).c_str()),
                                                             g_variant_new_string(text(1).c_str())})));
  bool ok = answer.kind == Kind::Reply && answer.BoolArg(0);
  std::string value = answer.kind == Kind::Reply ? answer.StringArg(1) : "";
  if (target->name == "confirm") return jsc_value_new_boolean(ctx, ok);
  if (target->name == "prompt")
    return ok ? jsc_value_new_string(ctx, value.c_str()) : jsc_value_new_null(ctx);
  return jsc_value_new_undefined(ctx);
}

// A frame's dialogs answer at once as a dismissed box would (alert nothing,
// confirm false, prompt null) and never reach the host: the program's
// message box is for its own page only.
JSCValue* OnFrameDialog(GPtrArray*, gpointer data) {
  JSCContext* ctx = jsc_context_get_current();
  const std::string kind = static_cast<const char*>(data);
  if (kind == "confirm") return jsc_value_new_boolean(ctx, FALSE);
  if (kind == "prompt") return jsc_value_new_null(ctx);
  return jsc_value_new_undefined(ctx);
}

void InstallFrameDialogs(JSCContext* ctx) {
  JSCValue* global = jsc_context_get_global_object(ctx);
  for (const char* kind : {"alert", "confirm", "prompt"}) {
    JSCValue* fn = jsc_value_new_function_variadic(ctx, kind, G_CALLBACK(OnFrameDialog),
                                                   const_cast<char*>(kind), nullptr, JSC_TYPE_VALUE);
    jsc_value_object_set_property(global, kind, fn);
    g_object_unref(fn);
  }
  g_object_unref(global);
}

void InstallDialogs(JSCContext* ctx, uint64_t pageId) {
  JSCValue* global = jsc_context_get_global_object(ctx);
  for (const char* kind : {"alert", "confirm", "prompt"}) {
    JSCValue* fn = jsc_value_new_function_variadic(
        ctx, kind, G_CALLBACK(OnDialog), new NativeTarget{pageId, kind},
        [](gpointer d) { delete static_cast<NativeTarget*>(d); }, JSC_TYPE_VALUE);
    jsc_value_object_set_property(global, kind, fn);
    g_object_unref(fn);
  }
  g_object_unref(global);
}

// ---- element events ----------------------------------------------------------

JSCValue* OnElementEvent(GPtrArray* args, gpointer data) {
  uint64_t pageId = GPOINTER_TO_SIZE(data);
  JSCContext* ctx = jsc_context_get_current();
  PageState* page = FindPage(pageId);
  if (g_channel && page && args && args->len == 5) {
    auto arg = [&](guint i) { return static_cast<JSCValue*>(g_ptr_array_index(args, i)); };
    char* id = jsc_value_to_string(arg(0));
    char* type = jsc_value_to_string(arg(1));
    g_channel->Request(Message(Kind::Event, 0, pageId, page->serial, id,
                               webhost::wire::Args({g_variant_new_string(type),
                                                    g_variant_new_int32(jsc_value_to_int32(arg(2))),
                                                    g_variant_new_int32(jsc_value_to_int32(arg(3))),
                                                    g_variant_new_int32(jsc_value_to_int32(arg(4)))})));
    g_free(id);
    g_free(type);
  }
  return jsc_value_new_undefined(ctx);
}

// Listens in the capture phase on the window, so the page's own handlers
// cannot hide the events. An entry applies only when the event's own target
// (the innermost element under the pointer) bears the id: a press on an
// element inside it does not count.
constexpr const char* kEventInstaller = R"JS((function (notify, downIds, clickIds) {
  function forward(type, ids) {
    return function (e) {
      var n = e.target;
      if (n && n.id && ids.indexOf(n.id) >= 0) notify(n.id, type, e.screenX, e.screenY, e.button);
    };
  }
  if (downIds.length) window.addEventListener('mousedown', forward('mousedown', downIds), true);
  if (clickIds.length) window.addEventListener('click', forward('click', clickIds), true);
}))JS";

std::vector<std::string> StringsOf(GVariant* v) {
  std::vector<std::string> out;
  if (!v || !g_variant_is_of_type(v, G_VARIANT_TYPE_STRING_ARRAY)) return out;
  gsize n = 0;
  const gchar** items = g_variant_get_strv(v, &n);
  for (gsize i = 0; i < n; ++i) out.emplace_back(items[i]);
  g_free(items);
  return out;
}

JSCValue* StringArray(JSCContext* ctx, const std::vector<std::string>& items) {
  std::vector<const char*> ptrs;
  for (const auto& s : items) ptrs.push_back(s.c_str());
  ptrs.push_back(nullptr);
  return jsc_value_new_array_from_strv(ctx, ptrs.data());
}

void InstallElementEvents(JSCContext* ctx, uint64_t pageId, const std::vector<std::string>& down,
                          const std::vector<std::string>& click) {
  JSCValue* installer = jsc_context_evaluate(ctx, kEventInstaller, -1);
  JSCValue* notify = jsc_value_new_function_variadic(ctx, nullptr, G_CALLBACK(OnElementEvent),
                                                     GSIZE_TO_POINTER(pageId), nullptr, JSC_TYPE_VALUE);
  JSCValue* downs = StringArray(ctx, down);
  JSCValue* clicks = StringArray(ctx, click);
  JSCValue* argv[] = {notify, downs, clicks};
  JSCValue* r = jsc_value_function_callv(installer, 3, argv);
  g_object_unref(r);
  for (JSCValue* v : argv) g_object_unref(v);
  g_object_unref(installer);
}

// ---- documents ----------------------------------------------------------------

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* webPage, WebKitFrame* frame,
                           gpointer) {
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!webkit_frame_is_main_frame(frame)) {
    InstallFrameDialogs(ctx);
    g_object_unref(ctx);
    return;
  }
  if (!g_channel || g_channel->broken()) {
    g_object_unref(ctx);
    return;
  }
  uint64_t pageId = webkit_web_page_get_id(webPage);
  InstallDialogs(ctx, pageId);
  PageState& page = g_pages[pageId];
  page.Reset(ctx);
  page.serial++;
  const char* uri = webkit_frame_get_uri(frame);
  Message answer = g_channel->Request(
      Message(Kind::Document, 0, pageId, page.serial, uri ? uri : "", nullptr));
  if (answer.kind != Kind::Reply) return;
  GVariant* methods = answer.Arg(0);
  GVariant* down = answer.Arg(1);
  GVariant* click = answer.Arg(2);
  page.methods = StringsOf(methods);
  auto downIds = StringsOf(down), clickIds = StringsOf(click);
  for (GVariant* v : {methods, down, click})
    if (v) g_variant_unref(v);
  if (!page.methods.empty()) InstallExternal(ctx, pageId);
  if (!downIds.empty() || !clickIds.empty()) InstallElementEvents(ctx, pageId, downIds, clickIds);
}

// ---- page calls from the UI ---------------------------------------------------

Message RunPageFunction(const Message& m) {
  auto answer = [&](bool called) {
    return Message(Kind::Reply, m.seq, m.page, m.serial, "",
                   webhost::wire::Args({g_variant_new_boolean(called)}));
  };
  PageState* page = FindPage(m.page);
  if (!page || !page->context || page->serial != m.serial) return answer(false);
  JSCContext* ctx = page->context;
  JSCValue* fn = jsc_context_get_value(ctx, m.name.c_str());
  if (!jsc_value_is_function(fn)) {
    g_object_unref(fn);
    return answer(false);
  }
  std::vector<JSCValue*> argv;
  for (size_t i = 0; i < m.ArgCount(); ++i) {
    GVariant* a = m.Arg(i);
    if (g_variant_is_of_type(a, G_VARIANT_TYPE_INT32))
      argv.push_back(jsc_value_new_number(ctx, g_variant_get_int32(a)));
    else if (g_variant_is_of_type(a, G_VARIANT_TYPE_STRING))
      argv.push_back(jsc_value_new_string(ctx, g_variant_get_string(a, nullptr)));
    else if (g_variant_is_of_type(a, G_VARIANT_TYPE("(s)")))  // escaped bytes
      argv.push_back(StringFromEscaped(ctx, [&] {
        const char* text = nullptr;
        g_variant_get(a, "(&s)", &text);
        return std::string(text);
      }()));
    else
      argv.push_back(jsc_value_new_undefined(ctx));
    g_variant_unref(a);
  }
  g_object_ref(ctx);  // the function may navigate the page away
  jsc_context_clear_exception(ctx);
  JSCValue* result = jsc_value_function_callv(fn, static_cast<guint>(argv.size()), argv.data());
  bool threw = jsc_context_get_exception(ctx) != nullptr;
  jsc_context_clear_exception(ctx);
  g_object_unref(ctx);
  if (result) g_object_unref(result);
  for (JSCValue* v : argv) g_object_unref(v);
  g_object_unref(fn);
  return answer(!threw);
}

Message HandleRequest(const Message& m) {
  if (m.kind == Kind::PageCall) return RunPageFunction(m);
  return Message(Kind::Error, m.seq, m.page, m.serial, "",
                 webhost::wire::Args({g_variant_new_uint32(0x80004001), g_variant_new_string("not supported")}));
}

gboolean OnSocketReadable(gint, GIOCondition condition, gpointer) {
  if (!g_channel) return G_SOURCE_REMOVE;
  if ((condition & (G_IO_HUP | G_IO_ERR)) && !(condition & G_IO_IN)) return G_SOURCE_REMOVE;
  // A wait on the stack reads the socket itself.
  if (g_channel->depth() > 0) return G_SOURCE_CONTINUE;
  return g_channel->ServeOne() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_weak_ref(
      G_OBJECT(page),
      [](gpointer id, GObject*) { g_pages.erase(GPOINTER_TO_SIZE(id)); },
      GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

int Connect(const char* path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof addr.sun_path ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr),
                (g_strlcpy(addr.sun_path, path, sizeof addr.sun_path), sizeof addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  const char* socketPath = nullptr;
  const char* token = nullptr;
  auto* data = const_cast<GVariant*>(userData);
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT)) return;
  g_variant_lookup(data, "socket", "&s", &socketPath);
  g_variant_lookup(data, "token", "&s", &token);
  if (!socketPath || !token) return;
  int fd = Connect(socketPath);
  if (fd < 0) return;
  g_channel = std::make_unique<Channel>(fd);
  g_channel->SetHandler(HandleRequest);
  Message hello = g_channel->Request(Message(Kind::Hello, 0, 0, 0, token, nullptr));
  if (hello.kind != Kind::Reply) {
    g_channel.reset();
    return;
  }
  GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(source, G_SOURCE_FUNC(OnSocketReadable), nullptr, nullptr);
  g_source_attach(source, nullptr);
  g_source_unref(source);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
