#include "webhost/gtk/document_caller.h"

#include "webhost/gtk/ui_thread.h"

namespace webhost {

bool DocumentCaller::CallPageFunction(const std::string& name,
                                      const std::vector<common::PageArg>& args) {
  return RunOnUiThread([&] { return CallOnUiThread(name, args); });
}

bool DocumentCaller::CallOnUiThread(const std::string& name, const std::vector<common::PageArg>& args) {
  auto connection = connection_.lock();
  if (!connection || !connection->trusted) return false;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("av"));
  for (const auto& a : args) {
    if (auto* i = std::get_if<int32_t>(&a)) {
      g_variant_builder_add(&b, "v", g_variant_new_int32(*i));
    } else if (const auto& s = std::get<std::string>(a); wire::IsUtf8(s)) {
      g_variant_builder_add(&b, "v", wire::Text(s));
    } else {
      // Bytes that are not UTF-8 (a legacy path): escaped, for the page to
      // see them as lone surrogates (wire::EscapeBytes).
      GVariant* escaped = wire::Text(wire::EscapeBytes(s));
      g_variant_builder_add(&b, "v", g_variant_new_tuple(&escaped, 1));
    }
  }
  wire::Message answer = connection->channel.Request(
      wire::Message(wire::Kind::PageCall, 0, page_, serial_, name, g_variant_builder_end(&b)));
  return answer.kind == wire::Kind::Reply && answer.BoolArg(0);
}

}  // namespace webhost
