/*
 * Moves messages over a socket as frames: an 8-byte length, then a serialised GVariant. WriteFrame
 * builds and sends one; ReadFrame checks the length, reads the payload and hands it to
 * DecodeFrame. Arguments travel as an array of boxed variants that Message keeps by reference and
 * opens through its typed accessors. Script values travel as a tag, a number and a text, and
 * strings that are not UTF-8 are escaped on the way. The length is in the machine's own byte
 * order, so both ends must share it.
 */
#include "webhost/bridge/wire.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace webhost::wire {
namespace {

// Kind, seq, serial, page, name and arguments, in this order; the format strings in WriteFrame and
// DecodeFrame must match it.
constexpr const char* kFrameType = "(yuutsav)";

// Waits until fd is readable or the deadline (g_get_monotonic_time) has
// passed; a deadline below 0 waits without limit.
bool WaitReadable(int fd, gint64 deadline) {
  // The blocking is left to the read that follows.
  if (deadline < 0) return true;
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    // Microseconds become whole milliseconds, so less than one millisecond left counts as expired.
    const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
    if (left <= 0) return false;
    // Each poll is capped at a minute to fit an int; a poll that times out loops and checks the
    // deadline again.
    r = ::poll(&p, 1, static_cast<int>(std::min<gint64>(left, 60000)));
  } while (r == 0 || (r < 0 && errno == EINTR));
  // A hang-up or socket error also counts as readable, and the read then reports it.
  return r > 0;
}

// Loops because a read may return fewer bytes than asked. Bytes taken before a failure are gone,
// so after false the stream may stand in the middle of a frame.
bool ReadAll(int fd, void* buffer, size_t size, gint64 deadline) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    if (!WaitReadable(fd, deadline)) return false;
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Sinking takes over a floating variant and adds a reference to any other, so a caller holding its
// own reference still has to release it.
Message::Message(Kind k, uint32_t s, uint64_t pg, uint32_t ser, std::string n, GVariant* a)
    : kind(k),
      seq(s),
      page(pg),
      serial(ser),
      name(std::move(n)),
      args_(g_variant_ref_sink(a ? a : NoArgs())) {}

// The copies share one variant, which is immutable, so only its reference count changes.
Message::Message(const Message& o)
    : kind(o.kind),
      seq(o.seq),
      page(o.page),
      serial(o.serial),
      name(o.name),
      args_(o.args_ ? g_variant_ref(o.args_) : nullptr) {}

// The source is left with null arguments, which Arg, WriteFrame and the destructor allow for.
Message::Message(Message&& o) noexcept
    : kind(o.kind),
      seq(o.seq),
      page(o.page),
      serial(o.serial),
      name(std::move(o.name)),
      args_(std::exchange(o.args_, nullptr)) {}

// The parameter is already a copy or a moved value, so one operator serves both assignments. The
// swap hands the old arguments to it, and its destructor releases them.
Message& Message::operator=(Message o) noexcept {
  kind = o.kind;
  seq = o.seq;
  page = o.page;
  serial = o.serial;
  name = std::move(o.name);
  std::swap(args_, o.args_);
  return *this;
}

Message::~Message() {
  if (args_) g_variant_unref(args_);
}

// Returns a new reference that the caller must release, or null when there is no such argument.
// The array's items are boxes, so the value is unwrapped once more.
GVariant* Message::Arg(size_t i) const {
  if (!args_ || i >= g_variant_n_children(args_)) return nullptr;
  g_autoptr(GVariant) boxed = g_variant_get_child_value(args_, i);
  return g_variant_get_variant(boxed);
}

namespace {

// Calls read(value) when argument i exists and has the given type.
template <typename T, typename Read>
T TypedArg(const Message& m, size_t i, const GVariantType* type, Read read) {
  g_autoptr(GVariant) v = m.Arg(i);
  // A missing argument or one of another type gives an empty string, 0 or false, which a caller
  // can't tell from a real value of that kind.
  T out{};
  if (v && g_variant_is_of_type(v, type)) out = read(v);
  return out;
}

}  // namespace

std::string Message::StringArg(size_t i) const {
  return TypedArg<std::string>(*this, i, G_VARIANT_TYPE_STRING,
                               [](GVariant* v) { return std::string(g_variant_get_string(v, nullptr)); });
}
int32_t Message::IntArg(size_t i) const {
  return TypedArg<int32_t>(*this, i, G_VARIANT_TYPE_INT32, g_variant_get_int32);
}
uint32_t Message::UintArg(size_t i) const {
  return TypedArg<uint32_t>(*this, i, G_VARIANT_TYPE_UINT32, g_variant_get_uint32);
}
bool Message::BoolArg(size_t i) const {
  return TypedArg<bool>(*this, i, G_VARIANT_TYPE_BOOLEAN,
                        [](GVariant* v) { return g_variant_get_boolean(v) != FALSE; });
}

// With an explicit length GLib also rejects a zero byte inside the text.
bool IsUtf8(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Turns arbitrary bytes into valid UTF-8 that UnescapeBytes can reverse, up to the first zero
// byte. The bytes 'a', '%', 0xff become "a%25%ff": the percent sign is escaped too, or it could be
// taken for the start of an escape.
std::string EscapeBytes(std::string_view raw) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(raw.size() + raw.size() / 8);
  while (!raw.empty()) {
    const gchar* end = nullptr;
    g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), &end);
    // Validation stops at the first bad byte; the valid run before it is copied and that one byte
    // is escaped.
    const size_t valid = static_cast<size_t>(end - raw.data());
    for (char c : raw.substr(0, valid)) {
      if (c == '%') out += "%25";
      else out += c;
    }
    raw.remove_prefix(valid);
    if (raw.empty()) break;
    const auto b = static_cast<unsigned char>(raw.front());
    if (b == 0) break;  // a C string ends here
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
    raw.remove_prefix(1);
  }
  return out;
}

std::string UnescapeBytes(std::string_view escaped) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      const int hi = digit(escaped[i + 1]), lo = digit(escaped[i + 2]);
      // Accepts just what EscapeBytes writes: the percent sign and bytes from 0x80 up, in
      // lower-case hex. "%41" therefore stays as it is.
      if (hi >= 0 && lo >= 0 && (hi * 16 + lo == '%' || hi >= 8)) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += escaped[i];
  }
  return out;
}

GVariant* ToVariant(const Tagged& value) {
  // The recursion goes one level deep, as the new tag differs and the escaped text is valid. Other
  // tags have bad bytes replaced by Text and lose them.
  if (value.tag == ValueTag::String && !IsUtf8(value.text))
    return ToVariant({ValueTag::EscapedString, value.number, EscapeBytes(value.text)});
  g_autoptr(GVariant) text = g_variant_ref_sink(Text(value.text));
  return g_variant_new("(yds)", static_cast<guchar>(static_cast<char>(value.tag)), value.number,
                       g_variant_get_string(text, nullptr));
}

namespace {

// The tag of a byte from the wire; a byte that names none reads as
// Undefined, as a newer peer's kind of value would.
ValueTag TagOf(guchar byte) {
  return IsValueTag(static_cast<char>(byte)) ? static_cast<ValueTag>(byte) : ValueTag::Undefined;
}

}  // namespace

// A tag must be listed here to be received; FromVariant reads any other byte as Undefined.
bool IsValueTag(char byte) {
  switch (static_cast<ValueTag>(byte)) {
    case ValueTag::Undefined:
    case ValueTag::Null:
    case ValueTag::Number:
    case ValueTag::Boolean:
    case ValueTag::String:
    case ValueTag::EscapedString:
    case ValueTag::Array:
    case ValueTag::Object:
    case ValueTag::Document: return true;
  }
  return false;
}

Tagged FromVariant(GVariant* value) {
  Tagged out;
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE("(yds)"))) return out;
  guchar tag;
  const char* text;
  // The text is borrowed from the variant, so it is copied into the result before the caller can
  // release it.
  g_variant_get(value, "(yd&s)", &tag, &out.number, &text);
  out.tag = TagOf(tag);
  // An unknown tag drops its number and text as well. Escaped strings keep their tag and are not
  // unescaped here.
  if (out.tag == ValueTag::Undefined) return Tagged{};
  out.text = text;
  return out;
}

// Floating items are taken over by the builder, and the result is itself floating. The fixed array
// type lets an empty list work.
GVariant* Args(std::initializer_list<GVariant*> items) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("av"));
  for (GVariant* v : items) g_variant_builder_add(&b, "v", v);
  return g_variant_builder_end(&b);
}

GVariant* Text(const std::string& s) {
  if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr))
    return g_variant_new_string(s.c_str());
  // Bad bytes become replacement characters, which can't be undone, unlike with EscapeBytes.
  g_autofree gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  return g_variant_new_string(valid);
}

GVariant* NoArgs() { return g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0); }

bool WriteFrame(int fd, const Message& m) {
  g_autoptr(GVariant) frame = g_variant_ref_sink(
      g_variant_new("(yuuts@av)", static_cast<guchar>(m.kind), m.seq, m.serial, static_cast<guint64>(m.page),
                    m.name.c_str(), m.Args() ? m.Args() : NoArgs()));
  uint64_t size = g_variant_get_size(frame);
  if (size > kMaxFrame) {
    // The peer would refuse it and drop the connection: nothing is sent.
    errno = EMSGSIZE;
    return false;
  }
  // g_variant_store into our own (malloc-aligned) buffer rather than relying
  // on the alignment of the variant's internal data.
  g_autofree char* buffer = static_cast<char*>(g_malloc(sizeof size + size));
  // The length counts the payload only, without these eight bytes.
  memcpy(buffer, &size, sizeof size);
  g_variant_store(frame, buffer + sizeof size);

  const char* p = buffer;
  size_t left = sizeof size + size;
  bool ok = true;
  while (left > 0) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end the
    // process. A send may take part of the buffer, so threads sharing a socket have to take turns
    // over whole frames.
    ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ok;
}

bool DecodeFrame(void* payload, uint64_t size, Message& out) {
  // Takes ownership of the payload, which must come from g_malloc and is freed with the last
  // reference to its data. FALSE makes GLib check the data as it is read, and malformed parts read
  // as default values.
  g_autoptr(GVariant) frame = g_variant_ref_sink(
      g_variant_new_from_data(G_VARIANT_TYPE(kFrameType), payload, size, FALSE, g_free, payload));
  guchar kind;
  guint32 seq, serial;
  guint64 page;
  const char* name;
  g_autoptr(GVariant) args = nullptr;
  // The name points into the frame and is copied by Message, which also takes its own reference to
  // the arguments.
  g_variant_get(frame, "(yuut&s@av)", &kind, &seq, &serial, &page, &name, &args);
  out = Message(static_cast<Kind>(kind), seq, page, serial, name, args);
  return true;
}

bool ReadFrame(int fd, Message& out, int timeoutMs) {
  // One deadline for the whole frame: a peer that trickles bytes gains
  // nothing by each one.
  const gint64 deadline = timeoutMs < 0 ? -1 : g_get_monotonic_time() + gint64{timeoutMs} * 1000;
  // A timeout of 0 fails at once even with data waiting, because the time left is tested before
  // the poll.
  uint64_t size = 0;
  // The length is checked before it is used to allocate. After a refusal the payload is still
  // unread, so the next read would not start at a frame.
  if (!ReadAll(fd, &size, sizeof size, deadline) || size == 0 || size > kMaxFrame) return false;
  g_autofree void* buffer = g_malloc(size);
  if (!ReadAll(fd, buffer, size, deadline)) return false;
  // Stealing the pointer leaves the local one null, so the buffer is not freed twice.
  return DecodeFrame(g_steal_pointer(&buffer), size, out);
}

}  // namespace webhost::wire
