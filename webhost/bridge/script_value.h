#pragma once
// A value as a page script passes it to a bridge method, before conversion to
// the method's declared parameter kind.
#include <string>

namespace webhost {

struct ScriptValue {
  enum class Type { Undefined, Null, Number, String, Boolean, Array, Object, Document };
  Type type = Type::Undefined;
  double number = 0;
  bool boolean = false;
  // String: the text. Array and Object: the script's own string form
  // (String(value)), so an array reads as its items joined with ",".
  std::string text;

  static ScriptValue Undefined() { return {}; }
  static ScriptValue Null() { return {Type::Null}; }
  static ScriptValue Number(double n) { return {Type::Number, n}; }
  static ScriptValue String(std::string s) { return {Type::String, 0, false, std::move(s)}; }
  static ScriptValue Boolean(bool b) { return {Type::Boolean, 0, b}; }
  static ScriptValue Array(std::string joined) { return {Type::Array, 0, false, std::move(joined)}; }
  static ScriptValue Object(std::string text) { return {Type::Object, 0, false, std::move(text)}; }
  static ScriptValue Document() { return {Type::Document, 0, false, "[object HTMLDocument]"}; }
};

}  // namespace webhost
