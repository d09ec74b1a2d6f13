/*
 * Follows a script's call through the method table: the name is looked up, the arguments are
 * counted and converted to their declared kinds, the handler runs, and a CallOutcome carries the
 * result or the error. The table tests share one sample table, built anew for each test or case,
 * whose handlers count their runs in a Recorder, so a refused call can be told from one that ran.
 * An exception from a handler also ends up as an error in the outcome. The last test checks the
 * number formatting and parsing on their own.
 */
#include "webhost/bridge/method_table.h"

#include <gtest/gtest.h>

#include "webhost/bridge/value_conversion.h"

namespace webhost {
namespace {

using SV = ScriptValue;

struct Recorder {
  int calls = 0;
  std::vector<ArgValue> last;
};

// The handlers hold rec by reference, so the Recorder must outlive the table; the tests declare it
// first for that reason. The order of the Add calls fixes the dispatch ids, which count from 1.
MethodTable SampleTable(Recorder& rec) {
  MethodTable t;
  t.AddInt("GetVersion", {}, [&](const CallArgs&) {
    ++rec.calls;
    return 1;
  });
  t.AddInt("SendMessage", {ArgKind::Int, ArgKind::Int, ArgKind::Int, ArgKind::Int}, [&](const CallArgs& a) {
    ++rec.calls;
    return a.Int(0) + a.Int(1) + a.Int(2) + a.Int(3);
  });
  t.AddString("Echo", {ArgKind::String}, [&](const CallArgs& a) {
    ++rec.calls;
    return a.Str(0);
  });
  t.AddBool("Flag", {ArgKind::Bool}, [&](const CallArgs& a) {
    ++rec.calls;
    return a.Bool(0);
  });
  t.AddVoid("Nothing", {}, [&](const CallArgs&) { ++rec.calls; });
  // Two different answers let a test see whether the page's document or some other object arrived.
  t.AddInt("SetCallBack", {ArgKind::Object}, [&](const CallArgs& a) {
    ++rec.calls;
    return a.Object(0).isDocument ? 7 : 3;
  });
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  t.AddString("Split", {ArgKind::String}, [&](const CallArgs&) -> std::string {
    ++rec.calls;
    throw std::invalid_argument("no folder in path");
  });
  return t;
}

TEST(MethodTable, NamesAreFoundWithoutRegardToCase) {
  Recorder rec;
  MethodTable t = SampleTable(rec);
  for (const char* name : {"GetVersion", "getversion", "GETVERSION", "gEtVeRsIoN"}) {
    CallOutcome out = t.Invoke(name, {}, {});
    ASSERT_TRUE(out.Ok()) << name;
    EXPECT_EQ(std::get<int32_t>(out.result), 1);
  }
  // SendMessage was added second. A name that is merely the beginning of another, like GetVersio,
  // does not match and gives -1.
  EXPECT_EQ(t.DispatchId("sendmessage"), 2);
  EXPECT_EQ(t.DispatchId("GetVersio"), -1);
  CallOutcome unknown = t.Invoke("GetAppName", {}, {});
  EXPECT_EQ(unknown.error, CallError::UnknownName);
}

TEST(MethodTable, ArgumentCountMustMatchExactly) {
  Recorder rec;
  MethodTable t = SampleTable(rec);
  auto n = SV::Number(1);
  // Too many and too few arguments are different errors: five for four is BadParamCount, three for
  // four is ParamNotOptional.
  EXPECT_EQ(t.Invoke("SendMessage", {n, n, n, n, n}, {}).error, CallError::BadParamCount);
  EXPECT_EQ(t.Invoke("SendMessage", {n, n, n}, {}).error, CallError::ParamNotOptional);
  EXPECT_EQ(t.Invoke("GetVersion", {n}, {}).error, CallError::BadParamCount);
  EXPECT_EQ(rec.calls, 0) << "the handler must not run on a failed call";
  EXPECT_EQ(std::get<int32_t>(t.Invoke("SendMessage", {n, n, n, n}, {}).result), 4);
}

TEST(MethodTable, ArgumentsConvertToTheDeclaredKind) {
  struct Case {
    const char* method;
    SV arg;
    CallError error;
    MethodResult result;
  };
  // True becomes "-1", the number automation uses for it. Undefined reads as empty text while null
  // is refused. For a Bool, any of the usual numbers but 0 would do, here 2, but of the words
  // tried "false" converts and "yes" does not.
  const Case cases[] = {
      {"Echo", SV::Number(42), CallError::None, std::string("42")},
      {"Echo", SV::Number(-2.5), CallError::None, std::string("-2.5")},
      {"Echo", SV::Array("a,b,c"), CallError::None, std::string("a,b,c")},
      {"Echo", SV::Boolean(true), CallError::None, std::string("-1")},
      {"Echo", SV::Undefined(), CallError::None, std::string("")},
      {"Echo", SV::Null(), CallError::TypeMismatch, {}},
      {"Flag", SV::Number(2), CallError::None, true},
      {"Flag", SV::String("false"), CallError::None, false},
      {"Flag", SV::String("yes"), CallError::TypeMismatch, {}},
      {"SetCallBack", SV::Document(), CallError::None, int32_t{7}},
      {"SetCallBack", SV::Object("[object Object]"), CallError::None, int32_t{3}},
      {"SetCallBack", SV::Number(1), CallError::TypeMismatch, {}},
  };
  for (const auto& c : cases) {
    Recorder rec;
    MethodTable t = SampleTable(rec);
    CallOutcome out = t.Invoke(c.method, {c.arg}, {});
    EXPECT_EQ(out.error, c.error) << c.method << " " << c.arg.text << c.arg.number;
    if (c.error == CallError::None) EXPECT_EQ(out.result, c.result) << c.method;
    else EXPECT_EQ(out.argIndex, 0);
  }
}

TEST(MethodTable, IntegerConversionRules) {
  struct Case {
    SV arg;
    CallError error;
    int32_t value;
  };
  // Text may have spaces around it, a grouping comma or a &H prefix for hexadecimal, so "&H10" is
  // 16. What is no number at all is a TypeMismatch, while a number outside int32_t is an Overflow:
  // 2147483647 still fits and 2147483648 does not. NaN counts as an Overflow too. An array
  // converts through its text.
  const Case cases[] = {
      {SV::String("123"), CallError::None, 123},
      {SV::String("  -7 "), CallError::None, -7},
      {SV::String("1,000"), CallError::None, 1000},
      {SV::String("&H10"), CallError::None, 16},
      {SV::String("2.5"), CallError::None, 2},  // half to even
      {SV::String("3.5"), CallError::None, 4},
      {SV::String("abc"), CallError::TypeMismatch, 0},
      {SV::String(""), CallError::TypeMismatch, 0},
      {SV::String("12abc"), CallError::TypeMismatch, 0},
      {SV::Number(2147483647), CallError::None, 2147483647},
      {SV::Number(-2147483648.0), CallError::None, INT32_MIN},
      {SV::Number(2147483648.0), CallError::Overflow, 0},
      {SV::String("99999999999"), CallError::Overflow, 0},
      {SV::Number(0.0 / 0.0), CallError::Overflow, 0},
      {SV::Boolean(true), CallError::None, -1},
      {SV::Array("5"), CallError::None, 5},
      {SV::Null(), CallError::TypeMismatch, 0},
  };
  for (const auto& c : cases) {
    Recorder rec;
    MethodTable t = SampleTable(rec);
    // SendMessage adds its four arguments, so with zeros in the other places the sum is exactly
    // the converted third one, INT32_MIN included.
    SV ok = SV::Number(0);
    CallOutcome out = t.Invoke("SendMessage", {ok, ok, c.arg, ok}, {});
    EXPECT_EQ(out.error, c.error) << "'" << c.arg.text << "' " << c.arg.number;
    if (c.error == CallError::None) EXPECT_EQ(std::get<int32_t>(out.result), c.value);
    else {
      EXPECT_EQ(out.argIndex, 2) << "the failing argument's position";
      EXPECT_EQ(rec.calls, 0);
    }
  }
}

TEST(MethodTable, ResultsAndHandlerFailures) {
  Recorder rec;
  MethodTable t = SampleTable(rec);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(t.Invoke("Nothing", {}, {}).result));
  EXPECT_EQ(t.Invoke("Flag", {SV::Boolean(true)}, {}).result, MethodResult(true));

  // The handler's exception does not leave Invoke; its what() text becomes the outcome's message.
  CallOutcome thrown = t.Invoke("Split", {SV::String("nofolder")}, {});
  EXPECT_EQ(thrown.error, CallError::Exception);
  EXPECT_EQ(thrown.message, "no folder in path");
}

TEST(ValueConversion, NumbersAsAutomationWritesThem) {
  EXPECT_EQ(FormatAutomationNumber(0), "0");
  EXPECT_EQ(FormatAutomationNumber(-0.0), "0");
  // The exponent form has a capital E and an explicit sign.
  EXPECT_EQ(FormatAutomationNumber(1e15), "1E+15");
  EXPECT_EQ(FormatAutomationNumber(0.1), "0.1");
  EXPECT_EQ(FormatAutomationNumber(123456789), "123456789");
  // An exponent needs digits, and a comma may not come first, although "1,000" is accepted above.
  EXPECT_FALSE(ParseAutomationNumber("1e").has_value());
  EXPECT_FALSE(ParseAutomationNumber(",1").has_value());
  EXPECT_DOUBLE_EQ(*ParseAutomationNumber("1e3"), 1000);
}

}  // namespace
}  // namespace webhost
