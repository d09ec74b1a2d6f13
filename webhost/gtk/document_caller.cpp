#include "webhost/gtk/document_caller.h"

#include "webhost/bridge/messages.h"
#include "webhost/gtk/ui_thread.h"

namespace webhost {

bool DocumentCaller::CallPageFunction(const std::string& name, const std::vector<common::PageArg>& args) {
  if (OnUiThread()) return CallOnUiThread(connection_, page_, serial_, name, args);
  // Copies, not this: the slot may have moved on to another document (and
  // this one be gone) by the time the UI thread runs the call.
  PostToUiThread([connection = connection_, page = page_, serial = serial_, name, args] {
    CallOnUiThread(connection, page, serial, name, args);
  });
  return true;
}

bool DocumentCaller::CallOnUiThread(const std::weak_ptr<BridgeConnection>& weakConnection, uint64_t page,
                                    uint32_t serial, const std::string& name,
                                    const std::vector<common::PageArg>& args) {
  auto connection = weakConnection.lock();
  if (!connection || !connection->trusted) return false;
  wire::PageCallRequest call{name, {}};
  for (const auto& a : args) {
    if (auto* i = std::get_if<int32_t>(&a)) {
      call.args.emplace_back(*i);
    } else if (const auto& s = std::get<std::string>(a); wire::IsUtf8(s)) {
      call.args.emplace_back(wire::PageText{s, false});
    } else {
      // Bytes that are not UTF-8 (a legacy path): escaped, for the page to
      // see them as lone surrogates (wire::EscapeBytes).
      call.args.emplace_back(wire::PageText{wire::EscapeBytes(s), true});
    }
  }
  wire::PageCallReply reply;
  return wire::Decode(connection->channel.Request(wire::Encode(call, {page, serial})), reply) && reply.called;
}

}  // namespace webhost
