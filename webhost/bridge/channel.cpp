/*
 * Runs one end of a request-and-answer socket on which both sides may be waiting at once. Request
 * numbers its message and loops until the answer with that number turns up, from the socket or
 * from parked_, and passes requests that arrive meanwhile to the handler. A failed read or write
 * sets broken_ for good, while an oversized frame sets tooLarge_ and fails alone.
 */
#include "webhost/bridge/channel.h"

#include <unistd.h>

#include <cerrno>

#include "webhost/bridge/messages.h"

namespace webhost {

using wire::Kind;
using wire::Message;

Channel::Channel(int fd) : fd_(fd) {}

Channel::~Channel() {
  if (fd_ >= 0) ::close(fd_);
}

bool Channel::Send(const Message& m) {
  if (broken_) return false;
  tooLarge_ = false;
  if (wire::WriteFrame(fd_, m)) return true;
  if (errno == EMSGSIZE) {
    tooLarge_ = true;  // nothing was sent: only this message fails
    return false;
  }
  broken_ = true;
  return false;
}

namespace {

constexpr uint32_t kTooLargeCode = 0x8007000E;  // E_OUTOFMEMORY

Message TooLarge(const Message& m, const char* text) {
  return wire::Encode(wire::ErrorReply{kTooLargeCode, text}, m);
}

}  // namespace

bool Channel::ReadRaw(Message& out) {
  if (broken_) return false;
  if (!wire::ReadFrame(fd_, out, timeoutMs_)) broken_ = true;
  return !broken_;
}

bool Channel::Handle(const Message& m) {
  if (Message::IsRequest(m.kind)) {
    Message reply = handler_ ? handler_(m) : Message(Kind::Error, 0, m.page, m.serial, "no handler", nullptr);
    reply.seq = m.seq;
    if (Send(reply)) return true;
    // The small Error carries the same sequence number as the refused reply, so the peer's wait
    // still ends.
    return tooLarge_ && Send(TooLarge(reply, "The answer is too large for the bridge."));
  }
  // An answer that no wait on the stack is expecting yet: keep it for the
  // wait it belongs to.
  parked_.emplace(m.seq, m);
  return true;
}

bool Channel::ServeOne() {
  Message m;
  if (!ReadRaw(m)) return false;
  return Handle(m);
}

Message Channel::Request(Message request) {
  uint32_t seq = nextSeq_++;
  request.seq = seq;
  if (!Send(request)) {
    if (tooLarge_) return TooLarge(request, "The arguments are too large for the bridge.");
    return Message(Kind::Broken, seq, request.page, request.serial, "", nullptr);
  }
  ++depth_;
  Message answer;
  for (;;) {
    // Looked up before each read, because a nested Request run by the handler may already have
    // taken this answer off the socket. Reading again would then block for a frame that has
    // already come.
    auto parked = parked_.find(seq);
    if (parked != parked_.end()) {
      answer = std::move(parked->second);
      parked_.erase(parked);
      break;
    }
    if (waitReadable_) {
      bool ok = waitReadable_(fd_, [&] { return parked_.count(seq) > 0; });
      // The wait ended because the answer was parked, so go round to collect it instead of
      // reading.
      if (ok && parked_.count(seq)) continue;
      if (!ok) {
        answer = Message(Kind::Broken, seq, request.page, request.serial, "", nullptr);
        break;
      }
    }
    Message m;
    if (!ReadRaw(m)) {
      answer = Message(Kind::Broken, seq, request.page, request.serial, "", nullptr);
      break;
    }
    if (!Message::IsRequest(m.kind) && m.seq == seq) {
      answer = std::move(m);
      break;
    }
    if (!Handle(m)) {
      answer = Message(Kind::Broken, seq, request.page, request.serial, "", nullptr);
      break;
    }
  }
  --depth_;
  return answer;
}

}  // namespace webhost
