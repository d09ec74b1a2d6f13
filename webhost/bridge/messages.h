#pragma once
// The bridge's messages, one typed struct per kind, with one Encode and one
// Decode each: the only place that knows which argument of a frame means
// what. Both ends (the UI side and the web extension) use these.
//
//   Request (extension -> UI)                      Answer
//   HelloRequest     name = token                  Reply, no arguments
//   DocumentRequest  name = address                DocumentReply [as, as, as]
//   CallRequest      name = method, args (yds)...  CallReply [(yds)]
//   DialogRequest    name = kind, [s, s]           DialogReply [b, s]
//   EventRequest     name = element id, [s,i,i,i]  Reply, no arguments
//   Request (UI -> extension)
//   PageCallRequest  name = function, [i|s|(s)]... PageCallReply [b]
//   Any request may be answered with an ErrorReply [u code, s text].
//
//   wire::Message m = wire::Encode(wire::DialogRequest{"alert", text, ""}, {page, serial});
//   wire::DialogReply reply;
//   if (wire::Decode(channel.Request(m), reply) && reply.ok) ...
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "webhost/bridge/wire.h"

namespace webhost::wire {

// The document a request speaks for: web page id and document serial.
struct DocumentAddress {
  uint64_t page = 0;
  uint32_t serial = 0;
};

struct HelloRequest {
  std::string token;
};

struct DocumentRequest {
  std::string address;
};
// The bridge the document gets: method names and the ids whose mouse-down
// and click events are forwarded (all empty: no bridge).
struct DocumentReply {
  std::vector<std::string> methods;
  std::vector<std::string> mouseDownIds;
  std::vector<std::string> clickIds;
};

struct CallRequest {
  std::string method;
  std::vector<Tagged> args;
};
struct CallReply {
  Tagged result;
};

struct DialogRequest {
  std::string kind;  // "alert", "confirm" or "prompt"
  std::string text;
  std::string defaultText;  // prompt's
};
struct DialogReply {
  bool ok = false;
  std::string value;  // what prompt returns
};

struct EventRequest {
  std::string elementId;
  std::string type;  // "mousedown" or "click"
  int32_t screenX = 0;
  int32_t screenY = 0;
  int32_t button = 0;
};

// A page function's argument: a number, a text (escaped: bytes that are not
// UTF-8, see EscapeBytes) or, from a newer peer, something else (undefined).
struct PageText {
  std::string text;
  bool escaped = false;
};
using PageCallArg = std::variant<std::monostate, int32_t, PageText>;
struct PageCallRequest {
  std::string function;
  std::vector<PageCallArg> args;
};
struct PageCallReply {
  bool called = false;  // the function existed and did not throw
};

struct ErrorReply {
  uint32_t code = 0;
  std::string text;
};

// Requests, addressed to a document (the channel fills in the sequence).
Message Encode(const HelloRequest& request);
Message Encode(const DocumentRequest& request, DocumentAddress to);
Message Encode(const CallRequest& request, DocumentAddress to);
Message Encode(const DialogRequest& request, DocumentAddress to);
Message Encode(const EventRequest& request, DocumentAddress to);
Message Encode(const PageCallRequest& request, DocumentAddress to);
// Answers to `request`.
Message Encode(const DocumentReply& reply, const Message& request);
Message Encode(const CallReply& reply, const Message& request);
Message Encode(const DialogReply& reply, const Message& request);
Message Encode(const PageCallReply& reply, const Message& request);
Message Encode(const ErrorReply& reply, const Message& request);
// A Reply without arguments (hello, events).
Message EmptyReply(const Message& request);

// False when m is not of that kind; arguments that are missing or of
// another type read as their zero values.
bool Decode(const Message& m, HelloRequest& out);
bool Decode(const Message& m, DocumentRequest& out);
bool Decode(const Message& m, CallRequest& out);
bool Decode(const Message& m, DialogRequest& out);
bool Decode(const Message& m, EventRequest& out);
bool Decode(const Message& m, PageCallRequest& out);
bool Decode(const Message& m, DocumentReply& out);
bool Decode(const Message& m, CallReply& out);
bool Decode(const Message& m, DialogReply& out);
bool Decode(const Message& m, PageCallReply& out);
bool Decode(const Message& m, ErrorReply& out);

}  // namespace webhost::wire
