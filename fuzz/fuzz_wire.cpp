// Fuzz target: a bridge frame's payload as one side reads it from the other
// (the UI side from a web process, which may be compromised), then every
// typed reading of it. Aborts when a value comes out with a tag that names
// nothing; crashes and sanitizer reports are the other findings.
// Seeds: tests/data/fuzz/wire/, written by make_wire_seeds.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "webhost/bridge/messages.h"

namespace {

using namespace webhost::wire;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckTag(const Tagged& value) { Check(IsValueTag(static_cast<char>(value.tag))); }

template <typename T>
T Read(const Message& m) {
  T out;
  Decode(m, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxFrame) return 0;  // ReadFrame refuses these before decoding
  void* payload = g_malloc(size);
  std::memcpy(payload, data, size);
  Message m;
  if (!DecodeFrame(payload, size, m)) return 0;
  Read<HelloRequest>(m);
  Read<DocumentRequest>(m);
  for (const Tagged& value : Read<CallRequest>(m).args) CheckTag(value);
  Read<DialogRequest>(m);
  Read<EventRequest>(m);
  Read<PageCallRequest>(m);
  Read<DocumentReply>(m);
  CheckTag(Read<CallReply>(m).result);
  Read<DialogReply>(m);
  Read<PageCallReply>(m);
  Read<ErrorReply>(m);
  return 0;
}
