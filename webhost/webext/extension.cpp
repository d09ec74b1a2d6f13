// The web-process side of the bridge. Loaded by every web process of the
// program; connects to the UI process's private socket, gives each main-frame
// document that the UI admits a window.external object, routes the main
// frame's alert, confirm and prompt to the host (frames get silent ones),
// forwards the host's element events, and runs page functions on the UI's
// behalf.
#define G_LOG_DOMAIN "Velto-Bridge"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "webhost/bridge/channel.h"
#include "webhost/bridge/messages.h"
#include "webhost/res/kit_resources.h"

namespace {

using webhost::Channel;
using webhost::wire::Kind;
using webhost::wire::Message;
using webhost::wire::ValueTag;
namespace wire = webhost::wire;

struct PageState {
  uint32_t serial = 0;
  JSCContext* context = nullptr;  // main frame, current document
  std::vector<std::string> methods;
  std::map<std::string, JSCValue*> functions;  // canonical name -> function
  // The kit's scripts compiled in `context`, by file name (ContextFunction).
  std::map<std::string, JSCValue*> kitFunctions;

  void Reset(JSCContext* newContext) {
    for (auto& f : functions) g_object_unref(f.second);
    functions.clear();
    for (auto& f : kitFunctions) g_object_unref(f.second);
    kitFunctions.clear();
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

// Strings with bytes that are not UTF-8 (webhost::wire::EscapeBytes): in
// the page each such byte b is the lone surrogate U+DC00+b, on the wire the
// text "%xx". The engine's own UTF-8 conversion cuts a string at its first
// lone surrogate, so both directions go through two script functions
// (res/kit/escape_bytes.js, unescape_bytes.js), compiled once per page
// context. Other lone surrogates become U+FFFD.
const std::string& KitScript(const char* name) {
  static std::map<std::string, std::string> scripts;
  auto it = scripts.find(name);
  if (it == scripts.end()) it = scripts.emplace(name, webhost::KitText(name)).first;
  return it->second;
}

// A new reference. Cached in the state of the page whose document `ctx` is,
// never on the context itself: a value holds its context, so a context
// holding a value would keep itself, its document and all its script heap
// for the life of the process.
JSCValue* ContextFunction(JSCContext* ctx, const char* scriptName) {
  PageState* owner = nullptr;
  for (auto& [id, page] : g_pages)
    if (page.context == ctx) owner = &page;
  if (owner) {
    auto cached = owner->kitFunctions.find(scriptName);
    if (cached != owner->kitFunctions.end()) return JSC_VALUE(g_object_ref(cached->second));
  }
  JSCValue* fn = jsc_context_evaluate(ctx, KitScript(scriptName).c_str(), -1);
  if (owner && fn) owner->kitFunctions[scriptName] = JSC_VALUE(g_object_ref(fn));
  return fn;
}

// The wire text of a script string: a String with its UTF-8, or an
// EscapedString.
wire::Tagged StringToWire(JSCValue* v) {
  JSCContext* ctx = jsc_value_get_context(v);
  g_autoptr(JSCValue) escape = ContextFunction(ctx, "escape_bytes.js");
  g_autoptr(JSCValue) escaped =
      escape ? jsc_value_function_call(escape, JSC_TYPE_VALUE, v, G_TYPE_NONE) : nullptr;
  const bool plain = !escaped || !jsc_value_is_string(escaped);
  g_autofree char* text = jsc_value_to_string(plain ? v : escaped);
  return {plain ? ValueTag::String : ValueTag::EscapedString, 0, text ? text : ""};
}

// A script string from escaped wire text.
JSCValue* StringFromEscaped(JSCContext* ctx, const std::string& escaped) {
  g_autoptr(JSCValue) text = jsc_value_new_string(ctx, escaped.c_str());
  g_autoptr(JSCValue) unescape = ContextFunction(ctx, "unescape_bytes.js");
  JSCValue* out = unescape ? jsc_value_function_call(unescape, JSC_TYPE_VALUE, text, G_TYPE_NONE) : nullptr;
  return out ? out : jsc_value_new_string(ctx, "");
}

wire::Tagged ScriptToWire(JSCValue* v) {
  if (jsc_value_is_undefined(v)) return {ValueTag::Undefined, 0, ""};
  if (jsc_value_is_null(v)) return {ValueTag::Null, 0, ""};
  if (jsc_value_is_number(v)) return {ValueTag::Number, jsc_value_to_double(v), ""};
  if (jsc_value_is_boolean(v)) return {ValueTag::Boolean, jsc_value_to_boolean(v) ? 1.0 : 0.0, ""};
  if (jsc_value_is_string(v)) return StringToWire(v);
  const ValueTag tag = jsc_value_is_array(v)                            ? ValueTag::Array
                       : jsc_value_object_is_instance_of(v, "Document") ? ValueTag::Document
                                                                        : ValueTag::Object;
  g_autofree char* text = jsc_value_to_string(v);
  return {tag, 0, text ? text : ""};
}

JSCValue* WireToScript(JSCContext* ctx, const wire::Tagged& v) {
  switch (v.tag) {
    case ValueTag::Number: return jsc_value_new_number(ctx, v.number);
    case ValueTag::Boolean: return jsc_value_new_boolean(ctx, v.number != 0);
    case ValueTag::String: return jsc_value_new_string(ctx, v.text.c_str());
    case ValueTag::EscapedString: return StringFromEscaped(ctx, v.text);
    default: return jsc_value_new_undefined(ctx);
  }
}

void ThrowError(JSCContext* ctx, const Message& answer) {
  std::string text = "The bridge is not available.";
  if (wire::ErrorReply error; wire::Decode(answer, error)) {
    char hex[16];
    g_snprintf(hex, sizeof hex, "0x%08X", error.code);
    text = error.text + " (" + hex + ")";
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
  wire::CallRequest call{target->name, {}};
  for (guint i = 0; args && i < args->len; ++i)
    call.args.push_back(ScriptToWire(static_cast<JSCValue*>(g_ptr_array_index(args, i))));
  Message answer = g_channel->Request(wire::Encode(call, {target->page, page->serial}));
  wire::CallReply reply;
  if (!wire::Decode(answer, reply)) {
    ThrowError(ctx, answer);
    return jsc_value_new_undefined(ctx);
  }
  return WireToScript(ctx, reply.result);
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

JSCClassVTable kExternalVTable = {
    ExternalGetProperty, ExternalSetProperty, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void InstallExternal(JSCContext* ctx, uint64_t pageId) {
  auto* klass = static_cast<JSCClass*>(g_object_get_data(G_OBJECT(ctx), "velto-external-class"));
  if (!klass) {
    klass = jsc_context_register_class(ctx, "VeltoExternal", nullptr, &kExternalVTable, g_free);
    g_object_set_data(G_OBJECT(ctx), "velto-external-class", klass);
  }
  auto* instance = static_cast<uint64_t*>(g_malloc(sizeof(uint64_t)));
  *instance = pageId;
  g_autoptr(JSCValue) external = jsc_value_new_object(ctx, instance, klass);
  g_autoptr(JSCValue) global = jsc_context_get_global_object(ctx);
  // Neither writable nor configurable: the page cannot replace it.
  jsc_value_object_define_property_data(global, "external", JSC_VALUE_PROPERTY_ENUMERABLE, external);
}

// ---- alert, confirm, prompt ------------------------------------------------

JSCValue* OnDialog(GPtrArray* args, gpointer data) {
  auto* target = static_cast<NativeTarget*>(data);
  JSCContext* ctx = jsc_context_get_current();
  auto text = [&](guint i) -> std::string {
    if (!args || i >= args->len) return "";
    g_autofree char* s = jsc_value_to_string(static_cast<JSCValue*>(g_ptr_array_index(args, i)));
    return std::string(s ? s : "");
  };
  PageState* page = FindPage(target->page);
  wire::DialogReply reply;  // not ok when there is no answer
  if (g_channel && page)
    wire::Decode(g_channel->Request(wire::Encode(wire::DialogRequest{target->name, text(0), text(1)},
                                                 {target->page, page->serial})),
                 reply);
  if (target->name == "confirm") return jsc_value_new_boolean(ctx, reply.ok);
  if (target->name == "prompt")
    return reply.ok ? jsc_value_new_string(ctx, reply.value.c_str()) : jsc_value_new_null(ctx);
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
  g_autoptr(JSCValue) global = jsc_context_get_global_object(ctx);
  for (const char* kind : {"alert", "confirm", "prompt"}) {
    g_autoptr(JSCValue) fn = jsc_value_new_function_variadic(
        ctx, kind, G_CALLBACK(OnFrameDialog), const_cast<char*>(kind), nullptr, JSC_TYPE_VALUE);
    jsc_value_object_set_property(global, kind, fn);
  }
}

void InstallDialogs(JSCContext* ctx, uint64_t pageId) {
  g_autoptr(JSCValue) global = jsc_context_get_global_object(ctx);
  for (const char* kind : {"alert", "confirm", "prompt"}) {
    g_autoptr(JSCValue) fn = jsc_value_new_function_variadic(
        ctx, kind, G_CALLBACK(OnDialog), new NativeTarget{pageId, kind},
        [](gpointer d) { delete static_cast<NativeTarget*>(d); }, JSC_TYPE_VALUE);
    jsc_value_object_set_property(global, kind, fn);
  }
}

// ---- element events ----------------------------------------------------------

JSCValue* OnElementEvent(GPtrArray* args, gpointer data) {
  uint64_t pageId = GPOINTER_TO_SIZE(data);
  JSCContext* ctx = jsc_context_get_current();
  PageState* page = FindPage(pageId);
  if (g_channel && page && args && args->len == 5) {
    auto arg = [&](guint i) { return static_cast<JSCValue*>(g_ptr_array_index(args, i)); };
    g_autofree char* id = jsc_value_to_string(arg(0));
    g_autofree char* type = jsc_value_to_string(arg(1));
    g_channel->Request(
        wire::Encode(wire::EventRequest{id ? id : "", type ? type : "", jsc_value_to_int32(arg(2)),
                                        jsc_value_to_int32(arg(3)), jsc_value_to_int32(arg(4))},
                     {pageId, page->serial}));
  }
  return jsc_value_new_undefined(ctx);
}

JSCValue* StringArray(JSCContext* ctx, const std::vector<std::string>& items) {
  std::vector<const char*> ptrs;
  for (const auto& s : items) ptrs.push_back(s.c_str());
  ptrs.push_back(nullptr);
  return jsc_value_new_array_from_strv(ctx, ptrs.data());
}

void InstallElementEvents(JSCContext* ctx, uint64_t pageId, const std::vector<std::string>& down,
                          const std::vector<std::string>& click) {
  // res/kit/event_installer.js: capture-phase listeners on the window.
  g_autoptr(JSCValue) installer = jsc_context_evaluate(ctx, KitScript("event_installer.js").c_str(), -1);
  g_autoptr(JSCValue) notify = jsc_value_new_function_variadic(
      ctx, nullptr, G_CALLBACK(OnElementEvent), GSIZE_TO_POINTER(pageId), nullptr, JSC_TYPE_VALUE);
  g_autoptr(JSCValue) downs = StringArray(ctx, down);
  g_autoptr(JSCValue) clicks = StringArray(ctx, click);
  JSCValue* argv[] = {notify, downs, clicks};
  g_autoptr(JSCValue) r = jsc_value_function_callv(installer, 3, argv);
}

// ---- documents ----------------------------------------------------------------

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* webPage, WebKitFrame* frame, gpointer) {
  g_autoptr(JSCContext) ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!webkit_frame_is_main_frame(frame)) {
    InstallFrameDialogs(ctx);
    return;
  }
  if (!g_channel || g_channel->Broken()) return;
  uint64_t pageId = webkit_web_page_get_id(webPage);
  InstallDialogs(ctx, pageId);
  PageState& page = g_pages[pageId];
  page.Reset(JSC_CONTEXT(g_object_ref(ctx)));  // the page state holds the document's context
  page.serial++;
  const char* uri = webkit_frame_get_uri(frame);
  wire::DocumentReply bridge;
  if (!wire::Decode(
          g_channel->Request(wire::Encode(wire::DocumentRequest{uri ? uri : ""}, {pageId, page.serial})),
          bridge))
    return;
  page.methods = std::move(bridge.methods);
  if (!page.methods.empty()) InstallExternal(ctx, pageId);
  if (!bridge.mouseDownIds.empty() || !bridge.clickIds.empty())
    InstallElementEvents(ctx, pageId, bridge.mouseDownIds, bridge.clickIds);
}

// ---- page calls from the UI ---------------------------------------------------

Message RunPageFunction(const Message& m, const wire::PageCallRequest& call) {
  auto answer = [&](bool called) { return wire::Encode(wire::PageCallReply{called}, m); };
  PageState* page = FindPage(m.page);
  if (!page || !page->context || page->serial != m.serial) return answer(false);
  JSCContext* ctx = page->context;
  g_autoptr(JSCValue) fn = jsc_context_get_value(ctx, call.function.c_str());
  if (!jsc_value_is_function(fn)) return answer(false);
  g_autoptr(GPtrArray) argv = g_ptr_array_new_with_free_func(g_object_unref);
  for (const wire::PageCallArg& a : call.args) {
    if (const auto* i = std::get_if<int32_t>(&a)) g_ptr_array_add(argv, jsc_value_new_number(ctx, *i));
    else if (const auto* t = std::get_if<wire::PageText>(&a))
      g_ptr_array_add(
          argv, t->escaped ? StringFromEscaped(ctx, t->text) : jsc_value_new_string(ctx, t->text.c_str()));
    else g_ptr_array_add(argv, jsc_value_new_undefined(ctx));
  }
  // The function may navigate the page away: the context lives on until here.
  g_autoptr(JSCContext) held = JSC_CONTEXT(g_object_ref(ctx));
  jsc_context_clear_exception(held);
  g_autoptr(JSCValue) result =
      jsc_value_function_callv(fn, argv->len, reinterpret_cast<JSCValue**>(argv->pdata));
  bool threw = jsc_context_get_exception(held) != nullptr;
  jsc_context_clear_exception(held);
  return answer(!threw);
}

Message HandleRequest(const Message& m) {
  if (wire::PageCallRequest call; wire::Decode(m, call)) return RunPageFunction(m, call);
  return wire::Encode(wire::ErrorReply{0x80004001, "not supported"}, m);
}

gboolean OnSocketReadable(gint, GIOCondition condition, gpointer) {
  if (!g_channel) return G_SOURCE_REMOVE;
  if ((condition & (G_IO_HUP | G_IO_ERR)) && !(condition & G_IO_IN)) return G_SOURCE_REMOVE;
  // A wait on the stack reads the socket itself.
  if (g_channel->Depth() > 0) return G_SOURCE_CONTINUE;
  return g_channel->ServeOne() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_object_weak_ref(
      G_OBJECT(page), [](gpointer id, GObject*) { g_pages.erase(GPOINTER_TO_SIZE(id)); },
      GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

platform::Result<int> Connect(const char* path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof addr.sun_path)
    return platform::Failure(std::string(path) + " is too long for a socket address");
  g_strlcpy(addr.sun_path, path, sizeof addr.sun_path);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return platform::Failure::FromErrno("socket");
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int error = errno;
    ::close(fd);
    return platform::Failure::FromErrno(std::string("connect to ") + path, error);
  }
  return fd;
}

// Connects to the UI process and proves this process with the token.
platform::Result<void> ConnectBridge(GVariant* data) {
  const char* socketPath = nullptr;
  const char* token = nullptr;
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT))
    return platform::Failure("no start-up data from the UI process");
  g_variant_lookup(data, "socket", "&s", &socketPath);
  g_variant_lookup(data, "token", "&s", &token);
  if (!socketPath || !token) return platform::Failure("the start-up data names no socket or token");
  VELTO_TRY_ASSIGN(const int fd, Connect(socketPath));
  g_channel = std::make_unique<Channel>(fd);
  g_channel->SetHandler(HandleRequest);
  Message hello = g_channel->Request(wire::Encode(wire::HelloRequest{token}));
  if (hello.kind != Kind::Reply) {
    g_channel.reset();
    wire::ErrorReply refused;
    return platform::Failure(wire::Decode(hello, refused) ? "the UI refused the hello: " + refused.text
                                                          : std::string("no answer to the hello"));
  }
  return {};
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* userData) {
  auto* data = const_cast<GVariant*>(userData);
  gboolean verbose = FALSE;
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT) &&
      g_variant_lookup(data, "verbose", "b", &verbose) && verbose)
    g_log_set_debug_enabled(TRUE);  // the UI process runs with --verbose
  gboolean fail = FALSE;
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT) &&
      g_variant_lookup(data, "test-fail", "b", &fail) && fail)
    ::abort();  // the tests' web process that cannot start in the sandbox
  if (auto connected = ConnectBridge(data); !connected) {
    g_warning("no bridge in this web process (its pages get no window.external): %s",
              connected.reason().c_str());
    return;
  }
  g_debug("bridge connected");
  g_autoptr(GSource) source =
      g_unix_fd_source_new(g_channel->Fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(source, G_SOURCE_FUNC(OnSocketReadable), nullptr, nullptr);
  g_source_attach(source, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
