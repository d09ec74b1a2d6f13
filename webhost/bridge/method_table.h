#pragma once
// The table of methods a page reaches through window.external, and the rules
// by which a script call finds a method and converts its arguments:
//   - names are found without regard to case ("getversion" finds "GetVersion");
//   - the call must pass exactly the declared number of arguments: more fails
//     with BadParamCount, fewer with ParamNotOptional;
//   - each argument is converted to its declared kind (see value_conversion.h);
//     a failed conversion fails the call and names the argument's position;
//   - on any of these failures the handler does not run and the script sees an
//     exception; so does a handler that throws (std::invalid_argument from a
//     path helper, for instance);
//   - the result is an integer, a string, a boolean or nothing (undefined).
// The table knows nothing of the web view; the kit's CHtmlCtrl serves it.
//
// Building a table (each program builds its own, in its own order):
//
//   webhost::MethodTable table;
//   table.AddInt("GetVersion", {}, [](const webhost::CallArgs&) { return 1; });
//   table.AddString("GetConfigString", {Arg::String, Arg::String, Arg::String},
//       [](const webhost::CallArgs& a) {
//         return ReadIniString(a.Str(0), a.Str(1), a.Str(2));
//       });
//   table.AddVoid("ShowPageWindow", {}, [](const webhost::CallArgs&) {});
//   webhost::AddKitMethods(table, {"MoveWindow", "SendMessage"});  // window_methods.h
//
// where `using Arg = webhost::ArgKind;`. Handlers run on the UI thread, one
// at a time; a string argument is valid for the call only.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "webhost/bridge/page_call.h"
#include "webhost/bridge/script_value.h"

namespace webhost {

enum class ArgKind { Int, String, Bool, Object };
enum class ResultKind { None, Int, String, Bool };

// An object argument: only the page's document means something to the kit.
struct ObjectArg {
  bool isDocument = false;
  std::string text;  // the script's string form of the object
};

using ArgValue = std::variant<int32_t, std::string, bool, ObjectArg>;
using MethodResult = std::variant<std::monostate, int32_t, std::string, bool>;

// Who is calling: the host window of the calling control and the calling
// document (the page that SetCallBack would register).
struct CallContext {
  int32_t parentWindow = 0;  // handle in the window table, 0 when none
  int32_t mainWindow = 0;    // the application's main window, 0 when none
  std::shared_ptr<common::PageCaller> document;
};

class CallArgs {
 public:
  CallArgs(const std::vector<ArgValue>& values, const CallContext& context)
      : values_(values), context_(context) {}
  size_t Size() const { return values_.size(); }
  int32_t Int(size_t i) const { return std::get<int32_t>(values_.at(i)); }
  const std::string& Str(size_t i) const { return std::get<std::string>(values_.at(i)); }
  bool Bool(size_t i) const { return std::get<bool>(values_.at(i)); }
  const ObjectArg& Object(size_t i) const { return std::get<ObjectArg>(values_.at(i)); }
  const CallContext& Context() const { return context_; }

 private:
  const std::vector<ArgValue>& values_;
  const CallContext& context_;
};

using MethodHandler = std::function<MethodResult(const CallArgs&)>;

// Automation error codes, as the script sees them in the exception's text.
enum class CallError : uint32_t {
  None = 0,
  UnknownName = 0x80020006,
  TypeMismatch = 0x80020005,
  Overflow = 0x8002000A,
  BadParamCount = 0x8002000E,
  ParamNotOptional = 0x8002000F,
  Exception = 0x80020009,  // the handler failed
};

struct CallOutcome {
  CallError error = CallError::None;
  int argIndex = -1;    // the failing argument (conversions), else -1
  std::string message;  // for the script's exception
  MethodResult result;  // valid when error == None
  bool Ok() const { return error == CallError::None; }
};

struct MethodEntry {
  std::string name;
  std::vector<ArgKind> params;
  ResultKind result = ResultKind::None;
  MethodHandler handler;
};

class MethodTable {
 public:
  // Adds an entry at the next position (dispatch id = position, from 1).
  MethodTable& Add(std::string name, std::vector<ArgKind> params, ResultKind result, MethodHandler handler);
  MethodTable& AddInt(std::string name, std::vector<ArgKind> params,
                      std::function<int32_t(const CallArgs&)> handler);
  MethodTable& AddString(std::string name, std::vector<ArgKind> params,
                         std::function<std::string(const CallArgs&)> handler);
  MethodTable& AddBool(std::string name, std::vector<ArgKind> params,
                       std::function<bool(const CallArgs&)> handler);
  MethodTable& AddVoid(std::string name, std::vector<ArgKind> params,
                       std::function<void(const CallArgs&)> handler);

  // The first entry whose name matches without regard to case; nullptr when
  // none does.
  const MethodEntry* Find(std::string_view name) const;
  // Puts `wrapper` in front of the handler of the entry named `name` (its
  // place, arguments and result stay); the wrapper gets the old handler.
  // False when no entry has that name. A program narrows a shared method:
  //   table.Wrap("RunExe", [](const CallArgs& a, const MethodHandler& inner) {
  //     return Allowed(a.Str(0)) ? inner(a) : MethodResult{false};
  //   });
  using HandlerWrapper = std::function<MethodResult(const CallArgs&, const MethodHandler& inner)>;
  bool Wrap(std::string_view name, HandlerWrapper wrapper);
  // Dispatch id (position from 1) of a name, -1 when unknown.
  int DispatchId(std::string_view name) const;

  // Checks count and kinds, converts, runs the handler, converts the result.
  CallOutcome Invoke(std::string_view name, const std::vector<ScriptValue>& args,
                     const CallContext& context) const;

  const std::vector<MethodEntry>& Entries() const { return entries_; }
  std::vector<std::string> Names() const;
  size_t Size() const { return entries_.size(); }

 private:
  std::vector<MethodEntry> entries_;
};

// Text of an error for the script, e.g. "Invalid number of parameters.".
std::string DescribeCallError(CallError error);

}  // namespace webhost
