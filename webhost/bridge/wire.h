#pragma once
// Frames between the web extension and the UI process on the private bridge
// socket: an 8-byte length, then one GVariant of type (yuutsav):
//   kind, sequence number, document serial, web page id, name, arguments.
// The receiver reads every payload into a fresh g_malloc buffer, so the
// GVariant data is always 8-byte aligned.
#include <glib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace webhost::wire {

enum class Kind : uint8_t {
  Hello = 'H',     // extension -> UI: name = token
  Document = 'D',  // extension -> UI: a main-frame document appeared; name = address
  Call = 'C',      // extension -> UI: bridge call; name = method, args = (yds) values
  Dialog = 'M',    // extension -> UI: alert/confirm/prompt; name = kind, args = texts
  Event = 'V',     // extension -> UI: element event; name = element id
  PageCall = 'P',  // UI -> extension: page function call; args = i or s values
  Reply = 'R',     // answer to the request with the same sequence number
  Error = 'E',     // failed answer: args = [u code, s message]
  Broken = 'X',    // local only: the connection failed
};

inline constexpr uint64_t kMaxFrame = 64u << 20;

class Message {
 public:
  Message() = default;
  Message(Kind kind, uint32_t seq, uint64_t page, uint32_t serial, std::string name, GVariant* args);
  Message(const Message& other);
  Message(Message&& other) noexcept;
  Message& operator=(Message other) noexcept;
  ~Message();

  Kind kind = Kind::Broken;
  uint32_t seq = 0;
  uint64_t page = 0;
  uint32_t serial = 0;
  std::string name;
  // An array of variants ("av"), never null after construction.
  GVariant* Args() const { return args_; }
  size_t ArgCount() const { return args_ ? g_variant_n_children(args_) : 0; }
  // The i-th argument's inner value (new reference), nullptr when missing.
  GVariant* Arg(size_t i) const;
  // The i-th argument as a value of that type; the type's zero value when it
  // is missing or of another type.
  std::string StringArg(size_t i) const;
  int32_t IntArg(size_t i) const;
  uint32_t UintArg(size_t i) const;
  bool BoolArg(size_t i) const;

  static bool IsRequest(Kind k) { return k != Kind::Reply && k != Kind::Error && k != Kind::Broken; }

 private:
  GVariant* args_ = nullptr;
};

// Builds an "av" from variants (each consumed if floating).
GVariant* Args(std::initializer_list<GVariant*> items);
GVariant* NoArgs();
// A string variant; invalid UTF-8 is repaired rather than rejected.
GVariant* Text(const std::string& s);

// Bytes that are not UTF-8 (a path in a legacy code page) cross the bridge
// unchanged: in the page each such byte b is the lone surrogate U+DC00+b,
// and on the wire, whose strings are UTF-8, a string holding them travels
// escaped: each such byte as "%xx", "%" itself as "%25", everything else as
// it is. EscapeBytes(UnescapeBytes(x)) == x for every escaped text, and
// UnescapeBytes(EscapeBytes(b)) == b for all bytes b without NUL.
std::string EscapeBytes(std::string_view raw);
std::string UnescapeBytes(std::string_view escaped);
bool IsUtf8(std::string_view text);

// What a script value on the wire is; the byte of its "(yds)" form.
enum class ValueTag : char {
  Undefined = 'u',
  Null = 'n',
  Number = 'd',
  Boolean = 'b',  // the number is 0 or 1
  String = 's',
  EscapedString = 'e',  // text escaped as above
  Array = 'a',          // the text is the value's string form
  Object = 'o',         // likewise
  Document = 'D',
};

// A script value on the wire: "(yds)", the tag, the number and the text.
// ToVariant sends a String that is not UTF-8 as an EscapedString.
struct Tagged {
  ValueTag tag = ValueTag::Undefined;
  double number = 0;
  std::string text;
  bool operator==(const Tagged&) const = default;
};
// Whether `byte` names a ValueTag: the one list of them, which the fuzz
// target checks decoded values against too.
bool IsValueTag(char byte);
GVariant* ToVariant(const Tagged& value);
Tagged FromVariant(GVariant* value);  // Undefined for anything else

// Whole-frame I/O on a blocking socket. A frame over kMaxFrame is not sent
// at all (false, errno EMSGSIZE): the connection stays usable. timeoutMs is
// one deadline for the whole frame; < 0 waits without limit.
bool WriteFrame(int fd, const Message& m);
bool ReadFrame(int fd, Message& out, int timeoutMs = -1);
// A frame's payload (after its 8-byte length) as a message; takes the
// g_malloc'ed buffer.
bool DecodeFrame(void* payload, uint64_t size, Message& out);

}  // namespace webhost::wire
