/*
 * Takes a script call by name through lookup, argument count, argument conversion, handler and
 * result conversion. The Add variants wrap handlers with plain return types into one common
 * signature, so Invoke treats them alike. Invoke reports failures, including whatever a handler
 * throws, in the CallOutcome it returns. Entries live in one vector: its order gives the dispatch
 * ids, and a name that occurs twice resolves to the earlier entry.
 */
#include "webhost/bridge/method_table.h"

#include <cctype>
#include <cstdio>

#include "platform/text.h"
#include "webhost/bridge/value_conversion.h"

namespace webhost {
namespace {

// Call this with a real error only: None would come out as TypeMismatch.
CallError FromConversion(ConversionError e) {
  return e == ConversionError::Overflow ? CallError::Overflow : CallError::TypeMismatch;
}

// Converts one argument; error != None when it cannot be.
CallError Convert(const ScriptValue& v, ArgKind kind, ArgValue& out) {
  switch (kind) {
    case ArgKind::Int: {
      auto c = ToInt32(v);
      if (c.error != ConversionError::None) return FromConversion(c.error);
      out = c.value;
      return CallError::None;
    }
    case ArgKind::String: {
      auto c = ToText(v);
      if (c.error != ConversionError::None) return FromConversion(c.error);
      out = std::move(c.value);
      return CallError::None;
    }
    case ArgKind::Bool: {
      auto c = ToBool(v);
      if (c.error != ConversionError::None) return FromConversion(c.error);
      out = c.value;
      return CallError::None;
    }
    case ArgKind::Object: {
      using T = ScriptValue::Type;
      // Arrays and the document count as objects here; null, undefined and plain values do not.
      if (v.type != T::Object && v.type != T::Array && v.type != T::Document) return CallError::TypeMismatch;
      out = ObjectArg{v.type == T::Document, v.text};
      return CallError::None;
    }
  }
  return CallError::TypeMismatch;
}

// The declared result kind decides what the script receives, whatever the
// handler produced.
MethodResult Normalise(ResultKind kind, MethodResult r) {
  switch (kind) {
    case ResultKind::None: return std::monostate{};
    case ResultKind::Int:
      if (auto* i = std::get_if<int32_t>(&r)) return *i;
      // A handler's true becomes 1 here, whereas a script's true passed for an Int argument
      // becomes -1 in ToInt32.
      if (auto* b = std::get_if<bool>(&r)) return int32_t{*b ? 1 : 0};
      return int32_t{0};
    case ResultKind::String:
      if (auto* s = std::get_if<std::string>(&r)) return std::move(*s);
      // Numbers and booleans are not formatted as text: an integer from a handler declared String
      // reaches the script as an empty string.
      return std::string();
    case ResultKind::Bool:
      if (auto* b = std::get_if<bool>(&r)) return *b;
      if (auto* i = std::get_if<int32_t>(&r)) return *i != 0;
      return false;
  }
  return std::monostate{};
}

}  // namespace

std::string DescribeCallError(CallError error) {
  switch (error) {
    case CallError::None: return "";
    case CallError::UnknownName: return "Unknown name.";
    case CallError::TypeMismatch: return "Type mismatch.";
    case CallError::Overflow: return "Overflow.";
    case CallError::BadParamCount: return "Invalid number of parameters.";
    case CallError::ParamNotOptional: return "Parameter not optional.";
    case CallError::Exception: return "Exception occurred.";
  }
  return "Error.";
}

MethodTable& MethodTable::Add(std::string name, std::vector<ArgKind> params, ResultKind result,
                              MethodHandler handler) {
  // Growing the vector can move the entries, so a pointer from Find or a reference from Entries
  // must not be kept across an Add.
  entries_.push_back({std::move(name), std::move(params), result, std::move(handler)});
  return *this;
}

MethodTable& MethodTable::AddInt(std::string name, std::vector<ArgKind> params,
                                 std::function<int32_t(const CallArgs&)> handler) {
  return Add(std::move(name), std::move(params), ResultKind::Int,
             [h = std::move(handler)](const CallArgs& a) -> MethodResult { return h(a); });
}

MethodTable& MethodTable::AddString(std::string name, std::vector<ArgKind> params,
                                    std::function<std::string(const CallArgs&)> handler) {
  return Add(std::move(name), std::move(params), ResultKind::String,
             [h = std::move(handler)](const CallArgs& a) -> MethodResult { return h(a); });
}

MethodTable& MethodTable::AddBool(std::string name, std::vector<ArgKind> params,
                                  std::function<bool(const CallArgs&)> handler) {
  return Add(std::move(name), std::move(params), ResultKind::Bool,
             [h = std::move(handler)](const CallArgs& a) -> MethodResult { return h(a); });
}

MethodTable& MethodTable::AddVoid(std::string name, std::vector<ArgKind> params,
                                  std::function<void(const CallArgs&)> handler) {
  // The void handler gets a monostate result, which the script sees as undefined.
  return Add(std::move(name), std::move(params), ResultKind::None,
             [h = std::move(handler)](const CallArgs& a) -> MethodResult {
               h(a);
               return std::monostate{};
             });
}

const MethodEntry* MethodTable::Find(std::string_view name) const {
  for (const auto& e : entries_)
    if (platform::EqualsIgnoreCase(e.name, name)) return &e;
  return nullptr;
}

bool MethodTable::Wrap(std::string_view name, HandlerWrapper wrapper) {
  for (auto& e : entries_) {
    if (!platform::EqualsIgnoreCase(e.name, name)) continue;
    // The old handler moves into the closure before the new one is assigned to the same slot.
    // Wrapping twice nests: after Wrap with A and then B, B runs first and its inner is A. A
    // wrapper that does not call inner keeps the old handler from running, and its result still
    // passes through Normalise, so false for an Int method becomes 0.
    e.handler = [inner = std::move(e.handler), w = std::move(wrapper)](const CallArgs& a) {
      return w(a, inner);
    };
    return true;
  }
  return false;
}

int MethodTable::DispatchId(std::string_view name) const {
  // Position 0 gives id 1, and the first match wins as in Find, so both agree on the entry.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (platform::EqualsIgnoreCase(entries_[i].name, name)) return static_cast<int>(i + 1);
  return -1;
}

std::vector<std::string> MethodTable::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

CallOutcome MethodTable::Invoke(std::string_view name, const std::vector<ScriptValue>& args,
                                const CallContext& context) const {
  CallOutcome out;
  const MethodEntry* entry = Find(name);
  if (!entry) {
    out.error = CallError::UnknownName;
    out.message = "Unknown name: " + std::string(name);
    return out;
  }
  // With two declared parameters, three arguments give BadParamCount and one gives
  // ParamNotOptional; argIndex stays -1 in both cases. An undefined argument that was passed
  // counts.
  if (args.size() != entry->params.size()) {
    out.error = args.size() > entry->params.size() ? CallError::BadParamCount : CallError::ParamNotOptional;
    out.message = DescribeCallError(out.error) + " (" + entry->name + ")";
    return out;
  }
  // All arguments are converted before the handler starts, so a bad last argument leaves no
  // half-done work.
  std::vector<ArgValue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    CallError e = Convert(args[i], entry->params[i], values[i]);
    if (e != CallError::None) {
      out.error = e;
      // The index counts from 0 and the message from 1: a bad second argument gives argIndex 1 and
      // "argument 2".
      out.argIndex = static_cast<int>(i);
      out.message = DescribeCallError(e) + " (" + entry->name + ", argument " + std::to_string(i + 1) + ")";
      return out;
    }
  }
  try {
    // CallArgs only refers to values and context, so a handler must copy whatever it needs after
    // it returns. An entry with an empty handler throws std::bad_function_call, which ends up
    // below as an Exception outcome.
    out.result = Normalise(entry->result, entry->handler(CallArgs(values, context)));
  } catch (const std::exception& e) {
    out.error = CallError::Exception;
    out.message = e.what();
    out.result = std::monostate{};
  } catch (...) {
    // A thrown object that is not a std::exception carries no readable text, so the general
    // description stands in.
    out.error = CallError::Exception;
    out.message = DescribeCallError(CallError::Exception);
    out.result = std::monostate{};
  }
  return out;
}

}  // namespace webhost
