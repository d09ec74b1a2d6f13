#include "webhost/gtk/document_caller.h"

#include "webhost/bridge/messages.h"
#include "webhost/gtk/ui_thread.h"

namespace webhost {

bool DocumentCaller::CallPageFunction(const std::string& name, const std::vector<common::PageArg>& args) {
  return RunOnUiThread([&] { return CallOnUiThread(name, args); });
}

bool DocumentCaller::CallOnUiThread(const std::string& name, const std::vector<common::PageArg>& args) {
  auto connection = connection_.lock();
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
  return wire::Decode(connection->channel.Request(wire::Encode(call, {page_, serial_})), reply) &&
         reply.called;
}

}  // namespace webhost
