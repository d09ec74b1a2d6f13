// Writes the seed corpus of fuzz_wire: one frame payload of each message
// kind, as the two ends send them. The files are committed
// (tests/data/fuzz/wire/); run again only when the messages change:
//   cmake --build build --target make_wire_seeds && build/fuzz/make_wire_seeds tests/data/fuzz/wire
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "webhost/bridge/messages.h"

using namespace webhost::wire;

// Writes one file per message kind into an existing folder, replacing files of the same name; the
// folder itself is not created. Returns 2 for a wrong argument count and 1 when a socket pair or a
// frame write fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_wire_seeds FOLDER\n");
    return 2;
  }
  const char* folder = argv[1];
  const DocumentAddress to{7, 1};
  // The reply encoders below take the request they answer, so one is made up here and given
  // sequence number 3 by hand.
  Message request = Encode(CallRequest{"GetVersion", {}}, to);
  request.seq = 3;
  // Each entry pairs a file name with its message. The call seed holds one argument for each of
  // several value tags, and one left at its defaults, so that mutations start from many kinds of
  // value.
  const std::pair<const char*, Message> seeds[] = {
      {"hello", Encode(HelloRequest{std::string(64, 'a')})},
      {"document", Encode(DocumentRequest{"res://velto/104"}, to)},
      {"call", Encode(CallRequest{"DownloadFile",
                                  {{ValueTag::String, 0, "http://127.0.0.1/a.zip"},
                                   {ValueTag::EscapedString, 0, "%e6.zip"},
                                   {ValueTag::Number, -1, ""},
                                   {ValueTag::Boolean, 1, ""},
                                   {ValueTag::Null, 0, ""},
                                   {ValueTag::Array, 0, "1,2"},
                                   {ValueTag::Object, 0, "[object Object]"},
                                   {ValueTag::Document, 0, "[object HTMLDocument]"},
                                   {}}},
                      to)},
      {"dialog", Encode(DialogRequest{"prompt", "Name?", "Velto"}, to)},
      {"event", Encode(EventRequest{"header", "mousedown", 10, 20, 0}, to)},
      {"page_call",
       Encode(PageCallRequest{"OnDownloadProgress",
                              {int32_t{1}, PageText{"a", false}, PageText{"%e6", true}, std::monostate{}}},
              to)},
      {"document_reply", Encode(DocumentReply{{"GetVersion", "Close"}, {"header"}, {"ok"}}, request)},
      {"call_reply", Encode(CallReply{{ValueTag::Number, 3, ""}}, request)},
      {"dialog_reply", Encode(DialogReply{true, "typed"}, request)},
      {"page_call_reply", Encode(PageCallReply{true}, request)},
      {"error", Encode(ErrorReply{0x80004001, "not supported"}, request)},
  };
  for (const auto& [name, message] : seeds) {
    int fds[2];
    // Going through a real socket lets WriteFrame itself produce the bytes, so the seeds follow
    // its format without a second copy of it here.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
    // Small frames: the socket's buffer holds them whole.
    if (!WriteFrame(fds[1], message)) return 1;
    ::close(fds[1]);
    std::string frame;
    char buffer[4096];
    // Reading ends when read returns 0, which it does only because the writing end was closed
    // above; otherwise this loop would wait for ever.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      frame.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    // Drops the first eight bytes of the frame, as the fuzz target hands its input to DecodeFrame
    // as a payload without them.
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << frame.substr(sizeof(uint64_t));
  }
  return 0;
}
