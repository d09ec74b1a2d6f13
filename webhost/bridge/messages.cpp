/*
 * Converts typed structs to wire messages and back in matched pairs: the position where an Encode
 * puts an argument is the one its Decode reads, so both must change together. Requests carry their
 * document's page and serial, with a sequence of 0 that the channel replaces. Answers copy page,
 * serial and sequence from the request, which lets the waiting side match them. A Decode tests the
 * kind before it writes, so a mismatch leaves `out` untouched.
 */
#include "webhost/bridge/messages.h"

namespace webhost::wire {
namespace {

// The builder is given its type up front, so an empty list still ends as a valid empty string
// array.
GVariant* Strings(const std::vector<std::string>& items) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& s : items) g_variant_builder_add_value(&b, Text(s));
  return g_variant_builder_end(&b);
}

std::vector<std::string> StringsArg(const Message& m, size_t i) {
  std::vector<std::string> out;
  g_autoptr(GVariant) v = m.Arg(i);
  // g_variant_get_strv accepts only a string array, so a missing argument or one of another type
  // ends here as an empty list.
  if (!v || !g_variant_is_of_type(v, G_VARIANT_TYPE_STRING_ARRAY)) return out;
  gsize n = 0;
  // Only the pointer array is freed here. The strings belong to `v` and are copied into `out`
  // while it is still held.
  g_autofree const gchar** items = g_variant_get_strv(v, &n);
  for (gsize k = 0; k < n; ++k) out.emplace_back(items[k]);
  return out;
}

// Each item is boxed as a variant, which lets one array mix numbers, texts and tuples. The
// explicit "av" type also covers a call without arguments.
GVariant* ArgsOf(const std::vector<GVariant*>& items) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("av"));
  for (GVariant* v : items) g_variant_builder_add(&b, "v", v);
  return g_variant_builder_end(&b);
}

Message Request(Kind kind, DocumentAddress to, const std::string& name, GVariant* args) {
  return Message(kind, 0, to.page, to.serial, name, args);
}

Message Answer(const Message& request, GVariant* args) {
  return Message(Kind::Reply, request.seq, request.page, request.serial, "", args);
}

}  // namespace

// Hello speaks for no document, so page and serial stay 0, and the token travels in the name
// field.
Message Encode(const HelloRequest& request) { return Message(Kind::Hello, 0, 0, 0, request.token, nullptr); }

Message Encode(const DocumentRequest& request, DocumentAddress to) {
  return Request(Kind::Document, to, request.address, nullptr);
}

Message Encode(const CallRequest& request, DocumentAddress to) {
  std::vector<GVariant*> args;
  args.reserve(request.args.size());
  for (const Tagged& a : request.args) args.push_back(ToVariant(a));
  return Request(Kind::Call, to, request.method, ArgsOf(args));
}

Message Encode(const DialogRequest& request, DocumentAddress to) {
  return Request(Kind::Dialog, to, request.kind, Args({Text(request.text), Text(request.defaultText)}));
}

Message Encode(const EventRequest& request, DocumentAddress to) {
  return Request(Kind::Event, to, request.elementId,
                 Args({Text(request.type), g_variant_new_int32(request.screenX),
                       g_variant_new_int32(request.screenY), g_variant_new_int32(request.button)}));
}

// Arguments keep their order and show their kind by their type alone: the number 5, a plain text
// and an escaped text go out as int32, string and one-string tuple.
Message Encode(const PageCallRequest& request, DocumentAddress to) {
  std::vector<GVariant*> args;
  args.reserve(request.args.size());
  for (const PageCallArg& a : request.args) {
    if (const auto* i = std::get_if<int32_t>(&a)) {
      args.push_back(g_variant_new_int32(*i));
    } else if (const auto* t = std::get_if<PageText>(&a)) {
      // Escaped text travels wrapped in a tuple, so the peer can tell.
      GVariant* text = Text(t->text);
      args.push_back(t->escaped ? g_variant_new_tuple(&text, 1) : text);
    } else {
      // An empty tuple matches none of the types the decoder tests for, so it comes out as
      // monostate again.
      args.push_back(g_variant_new_tuple(nullptr, 0));  // read as undefined
    }
  }
  return Request(Kind::PageCall, to, request.function, ArgsOf(args));
}

Message Encode(const DocumentReply& reply, const Message& request) {
  return Answer(request,
                Args({Strings(reply.methods), Strings(reply.mouseDownIds), Strings(reply.clickIds)}));
}

Message Encode(const CallReply& reply, const Message& request) {
  return Answer(request, Args({ToVariant(reply.result)}));
}

Message Encode(const DialogReply& reply, const Message& request) {
  return Answer(request, Args({g_variant_new_boolean(reply.ok), Text(reply.value)}));
}

Message Encode(const PageCallReply& reply, const Message& request) {
  return Answer(request, Args({g_variant_new_boolean(reply.called)}));
}

Message Encode(const ErrorReply& reply, const Message& request) {
  // The failed request's sequence is kept, so an error ends the same wait that a Reply would.
  return Message(Kind::Error, request.seq, request.page, request.serial, "",
                 Args({g_variant_new_uint32(reply.code), Text(reply.text)}));
}

Message EmptyReply(const Message& request) { return Answer(request, nullptr); }

bool Decode(const Message& m, HelloRequest& out) {
  if (m.kind != Kind::Hello) return false;
  out.token = m.name;
  return true;
}

bool Decode(const Message& m, DocumentRequest& out) {
  if (m.kind != Kind::Document) return false;
  out.address = m.name;
  return true;
}

// `args` is cleared first, so a struct used for an earlier call doesn't keep old arguments.
bool Decode(const Message& m, CallRequest& out) {
  if (m.kind != Kind::Call) return false;
  out.method = m.name;
  out.args.clear();
  out.args.reserve(m.ArgCount());
  for (size_t i = 0; i < m.ArgCount(); ++i) {
    g_autoptr(GVariant) a = m.Arg(i);
    out.args.push_back(FromVariant(a));
  }
  return true;
}

bool Decode(const Message& m, DialogRequest& out) {
  if (m.kind != Kind::Dialog) return false;
  out.kind = m.name;
  out.text = m.StringArg(0);
  out.defaultText = m.StringArg(1);
  return true;
}

bool Decode(const Message& m, EventRequest& out) {
  if (m.kind != Kind::Event) return false;
  out.elementId = m.name;
  out.type = m.StringArg(0);
  out.screenX = m.IntArg(1);
  out.screenY = m.IntArg(2);
  out.button = m.IntArg(3);
  return true;
}

// Recovers each argument's kind from its variant type, the reverse of the PageCallRequest encoder.
bool Decode(const Message& m, PageCallRequest& out) {
  if (m.kind != Kind::PageCall) return false;
  out.function = m.name;
  out.args.clear();
  for (size_t i = 0; i < m.ArgCount(); ++i) {
    g_autoptr(GVariant) a = m.Arg(i);
    if (g_variant_is_of_type(a, G_VARIANT_TYPE_INT32)) {
      out.args.emplace_back(g_variant_get_int32(a));
    } else if (g_variant_is_of_type(a, G_VARIANT_TYPE_STRING)) {
      out.args.emplace_back(PageText{g_variant_get_string(a, nullptr), false});
    } else if (g_variant_is_of_type(a, G_VARIANT_TYPE("(s)"))) {
      const char* text = nullptr;
      // "&s" lends a pointer into `a`, so the text has to be copied into PageText before `a` is
      // released at the end of this pass.
      g_variant_get(a, "(&s)", &text);
      out.args.emplace_back(PageText{text, true});
    } else {
      // An unknown type still takes up a place so that later arguments don't shift: 7, a double
      // and "x" decode as 7, undefined and "x".
      out.args.emplace_back(std::monostate{});
    }
  }
  return true;
}

// The answer structs share Kind::Reply, so the kind can't tell them apart and the caller must
// decode the one that fits its request. A DialogReply read here would return true with empty
// lists.
bool Decode(const Message& m, DocumentReply& out) {
  if (m.kind != Kind::Reply) return false;
  out.methods = StringsArg(m, 0);
  out.mouseDownIds = StringsArg(m, 1);
  out.clickIds = StringsArg(m, 2);
  return true;
}

bool Decode(const Message& m, CallReply& out) {
  if (m.kind != Kind::Reply) return false;
  g_autoptr(GVariant) result = m.Arg(0);
  out.result = FromVariant(result);
  return true;
}

bool Decode(const Message& m, DialogReply& out) {
  if (m.kind != Kind::Reply) return false;
  out.ok = m.BoolArg(0);
  out.value = m.StringArg(1);
  return true;
}

bool Decode(const Message& m, PageCallReply& out) {
  if (m.kind != Kind::Reply) return false;
  out.called = m.BoolArg(0);
  return true;
}

// Errors have a kind of their own, so the Reply decoders return false for them; a caller that
// wants the code and text must decode the same message again as an ErrorReply.
bool Decode(const Message& m, ErrorReply& out) {
  if (m.kind != Kind::Error) return false;
  out.code = m.UintArg(0);
  out.text = m.StringArg(1);
  return true;
}

}  // namespace webhost::wire
