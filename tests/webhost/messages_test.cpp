// The bridge's typed messages: each kind crosses a real socket and reads back
// as it was sent, a frame of one kind never decodes as another, and values
// or arguments a peer got wrong read as their zero values.
#include "webhost/bridge/messages.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tuple>

namespace webhost::wire {

// Stands outside the unnamed namespace so that argument-dependent lookup finds it when two lists
// of PageCallArg are compared element by element, as EXPECT_EQ on page.args does.
bool operator==(const PageText& a, const PageText& b) { return a.text == b.text && a.escaped == b.escaped; }

namespace {

// Writes m to one end of a socketpair and reads it from the other.
Message OverSocket(const Message& m) {
  // One thread writes the whole frame and then reads it, so a test message has to be small enough
  // for the socket's buffer to hold it in full.
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_TRUE(WriteFrame(fds[0], m));
  Message got;
  EXPECT_TRUE(ReadFrame(fds[1], got, 5000));
  close(fds[0]);
  close(fds[1]);
  return got;
}

// Checks the kind on the received message before decoding it. T needs a default constructor, and
// since the checks are EXPECTs, a failed Decode still returns that default value to the caller.
template <typename T>
T RoundTrip(const Message& sent, Kind kind) {
  const Message got = OverSocket(sent);
  EXPECT_EQ(got.kind, kind);
  T out;
  EXPECT_TRUE(Decode(got, out));
  return out;
}

// The eight bytes of the page number all differ, so a value cut to 32 bits (0x55667788) or put
// together in another order would not compare equal.
constexpr DocumentAddress kDocument{0x1122334455667788ull, 42};

TEST(WireMessages, EveryRequestReadsBackAsSent) {
  EXPECT_EQ(RoundTrip<HelloRequest>(Encode(HelloRequest{"token"}), Kind::Hello).token, "token");
  EXPECT_EQ(
      RoundTrip<DocumentRequest>(Encode(DocumentRequest{"res://x/104"}, kDocument), Kind::Document).address,
      "res://x/104");

  // Number and Boolean travel in the numeric field, the kinds with text in the string. The bare
  // percent sign in the String must come back unchanged, and the EscapedString must come back as
  // the three characters %e6, not as the byte they stand for.
  const std::vector<Tagged> values = {{ValueTag::Undefined, 0, ""},
                                      {ValueTag::Null, 0, ""},
                                      {ValueTag::Number, -2.5, ""},
                                      {ValueTag::Boolean, 1, ""},
                                      {ValueTag::String, 0, "游戏 %"},
                                      {ValueTag::EscapedString, 0, "%e6"},
                                      {ValueTag::Array, 0, "1,2"},
                                      {ValueTag::Object, 0, "[object Object]"},
                                      {ValueTag::Document, 0, "[object HTMLDocument]"}};
  // The address is checked here on the encoded message because RoundTrip hands back only the
  // decoded request, which does not contain it.
  const Message call = Encode(CallRequest{"GetVersion", values}, kDocument);
  EXPECT_EQ(call.page, kDocument.page);
  EXPECT_EQ(call.serial, kDocument.serial);
  const CallRequest gotCall = RoundTrip<CallRequest>(call, Kind::Call);
  EXPECT_EQ(gotCall.method, "GetVersion");
  EXPECT_EQ(gotCall.args, values);

  const DialogRequest dialog =
      RoundTrip<DialogRequest>(Encode(DialogRequest{"prompt", "Name?", "Velto"}, kDocument), Kind::Dialog);
  EXPECT_EQ(std::tie(dialog.kind, dialog.text, dialog.defaultText),
            std::make_tuple(std::string("prompt"), std::string("Name?"), std::string("Velto")));

  // The three numbers differ and one is negative, so swapped coordinates or a lost sign would
  // show.
  const EventRequest event = RoundTrip<EventRequest>(
      Encode(EventRequest{"header", "mousedown", 10, -20, 2}, kDocument), Kind::Event);
  EXPECT_EQ(std::tie(event.elementId, event.type, event.screenX, event.screenY, event.button),
            std::make_tuple(std::string("header"), std::string("mousedown"), 10, -20, 2));

  // The two texts differ in their escaped flag as well, which operator== compares, so a flag lost
  // on the way fails the test. The monostate stands for an argument without a value.
  const std::vector<PageCallArg> args = {int32_t{-7}, PageText{"text", false}, PageText{"%e6", true},
                                         std::monostate{}};
  const PageCallRequest page = RoundTrip<PageCallRequest>(
      Encode(PageCallRequest{"OnDownloadProgress", args}, kDocument), Kind::PageCall);
  EXPECT_EQ(page.function, "OnDownloadProgress");
  EXPECT_EQ(page.args, args);
}

TEST(WireMessages, EveryAnswerReadsBackAsSentAndKeepsTheRequestsAddress) {
  Message request = Encode(DocumentRequest{"res://x/104"}, kDocument);
  // Set by hand after encoding, so the 9 found in the reply can only have been copied from the
  // request. The page and serial come over in the same way, which is why replies are encoded with
  // the request in place of an address.
  request.seq = 9;
  const Message reply = Encode(DocumentReply{{"GetVersion", "Close"}, {"header"}, {}}, request);
  EXPECT_EQ(std::make_tuple(reply.seq, reply.page, reply.serial),
            std::make_tuple(9u, kDocument.page, kDocument.serial));
  const DocumentReply document = RoundTrip<DocumentReply>(reply, Kind::Reply);
  EXPECT_EQ(document.methods, (std::vector<std::string>{"GetVersion", "Close"}));
  EXPECT_EQ(document.mouseDownIds, (std::vector<std::string>{"header"}));
  EXPECT_TRUE(document.clickIds.empty());

  EXPECT_EQ(RoundTrip<CallReply>(Encode(CallReply{{ValueTag::Number, 3, ""}}, request), Kind::Reply).result,
            (Tagged{ValueTag::Number, 3, ""}));
  const DialogReply dialog = RoundTrip<DialogReply>(Encode(DialogReply{true, "typed"}, request), Kind::Reply);
  EXPECT_TRUE(dialog.ok);
  EXPECT_EQ(dialog.value, "typed");
  EXPECT_TRUE(RoundTrip<PageCallReply>(Encode(PageCallReply{true}, request), Kind::Reply).called);
  const ErrorReply error =
      RoundTrip<ErrorReply>(Encode(ErrorReply{0x80004001, "not supported"}, request), Kind::Error);
  // The code has its top bit set, so it must stay an unsigned 32-bit number all the way.
  EXPECT_EQ(error.code, 0x80004001u);
  EXPECT_EQ(error.text, "not supported");
  EXPECT_EQ(EmptyReply(request).ArgCount(), 0u);
}

TEST(WireMessages, WrongKindsAndWrongValuesReadAsNothing) {
  // Serves twice: as a message of the wrong kind for two decoders, and as the request that the
  // PageCallReply below answers.
  const Message call = Encode(CallRequest{"F", {}}, kDocument);
  DocumentRequest document;
  PageCallReply reply;
  ErrorReply error;
  EXPECT_FALSE(Decode(call, document));
  EXPECT_FALSE(Decode(call, reply));
  EXPECT_FALSE(Decode(Encode(PageCallReply{true}, call), error)) << "a Reply is not an Error";

  // An event whose arguments have other types than agreed.
  const Message odd(Kind::Event, 0, 1, 1, "id", Args({g_variant_new_int32(5), Text("x")}));
  EventRequest event;
  // Decode succeeds because the kind is right; the damage stays in the single fields. Neither the
  // integer 5 nor the text "x" has the type expected at its place, so type reads as an empty
  // string and both coordinates as 0.
  ASSERT_TRUE(Decode(OverSocket(odd), event));
  EXPECT_EQ(std::tie(event.type, event.screenX, event.screenY), std::make_tuple(std::string(), 0, 0));

  // Value tags that name nothing, and values of another shape, are undefined.
  auto decoded = [](GVariant* v) {
    // g_variant_new returns a floating reference. Sinking it makes this lambda the owner, and
    // g_autoptr releases the variant on return.
    g_autoptr(GVariant) owned = g_variant_ref_sink(v);
    return FromVariant(owned);
  };
  // The first variant has the right shape, a byte, a double and a string, but an unknown tag; the
  // second is not such a tuple at all. Both give a default Tagged, and the 4.0 and "text" are
  // dropped.
  EXPECT_EQ(decoded(g_variant_new("(yds)", 'q', 4.0, "text")), Tagged{});
  EXPECT_EQ(decoded(g_variant_new_int32(1)), Tagged{});
  // The byte 0xff cannot occur in UTF-8, and a GVariant string must be UTF-8. ToVariant therefore
  // changes the tag to EscapedString and writes the byte as %ff.
  EXPECT_EQ(decoded(ToVariant({ValueTag::String, 0, "\xff"})), (Tagged{ValueTag::EscapedString, 0, "%ff"}))
      << "text that is not UTF-8 travels escaped";
}

}  // namespace
}  // namespace webhost::wire
