/*
 * Converts a script value by switching on its type and returns the result with an error code; a
 * failed conversion carries a zero, false or empty value. Text meant as a number goes through
 * ParseAutomationNumber to a double first, and integers then share one rounding and range check.
 * Undefined converts to the empty value of each kind, while null is a mismatch for all three.
 */
#include "webhost/bridge/value_conversion.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace webhost {
namespace {

// Round half to even, then check the 32-bit range.
IntConversion DoubleToInt32(double d) {
  // The bounds follow the rounding: -2147483648.5 rounds to the even -2147483648 and fits, while
  // 2147483647.5 would round up to 2147483648. NaN needs its own test because comparisons with it
  // are false.
  if (std::isnan(d) || d < -2147483648.5 || d >= 2147483647.5) return {0, ConversionError::Overflow};
  double rounded = std::nearbyint(d);  // default rounding mode: half to even
  // Under another rounding mode 2147483647.4 could still round up out of range, and casting such a
  // double is undefined.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return {0, ConversionError::Overflow};
  return {static_cast<int32_t>(rounded), ConversionError::None};
}

std::optional<double> ParseRadix(const std::string& digits, int radix) {
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  double value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    if (d >= radix) return std::nullopt;
    // For "1F" in radix 16 this gives 1, then 1 * 16 + 15 = 31. The value stays positive, so
    // "&HFFFFFFFF" is 4294967295 and ToInt32 reports an overflow, not -1.
    value = value * radix + d;
  }
  return value;
}

}  // namespace

std::optional<double> ParseAutomationNumber(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string s = text.substr(begin, end - begin);
  if (s.empty()) return std::nullopt;

  // A bare "&H" is too short for this branch and fails below for want of digits.
  if (s.size() > 2 && s[0] == '&') {  // &H1F hexadecimal, &O17 octal
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
    if (kind == 'H') return ParseRadix(s.substr(2), 16);
    if (kind == 'O') return ParseRadix(s.substr(2), 8);
    return std::nullopt;
  }

  // Sign, digits with thousands separators, fraction, exponent.
  std::string plain;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') plain += s[i++];
  bool digits = false;
  // A comma is skipped anywhere after the first digit and group lengths are not checked. An array
  // with the text "1,2,3" therefore reads as 123.
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == ',' && digits))) {
    if (s[i] != ',') plain += s[i];
    digits = true;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    plain += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      plain += s[i++];
      digits = true;
    }
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "." and "-" do not.
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    bool expDigits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      plain += s[i++];
      expDigits = true;
    }
    if (!expDigits) return std::nullopt;
  }
  // Anything left over, as in "12px", makes the whole text not a number.
  if (i != s.size()) return std::nullopt;
  // A huge exponent such as "1e999" yields infinity, which ToInt32 turns into an overflow.
  return std::strtod(plain.c_str(), nullptr);
}

std::string FormatAutomationNumber(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  // Whole numbers below 1e15 print in full; 1e15 itself takes the general format and becomes
  // "1E+15".
  if (n == std::trunc(n) && std::fabs(n) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", n);
    // Negative zero prints as "-0" and is written without its sign.
    return std::string(buf) == "-0" ? "0" : buf;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", n);
  return buf;
}

IntConversion ToInt32(const ScriptValue& v) {
  using T = ScriptValue::Type;
  switch (v.type) {
    case T::Undefined: return {0, ConversionError::None};
    case T::Null: return {0, ConversionError::TypeMismatch};
    case T::Number: return DoubleToInt32(v.number);
    // Automation's true is -1, all bits set; ToText writes the same value.
    case T::Boolean: return {v.boolean ? -1 : 0, ConversionError::None};
    case T::String:
    case T::Array:
    case T::Object: {
      auto n = ParseAutomationNumber(v.text);
      if (!n) return {0, ConversionError::TypeMismatch};
      return DoubleToInt32(*n);
    }
    case T::Document: return {0, ConversionError::TypeMismatch};
  }
  return {0, ConversionError::TypeMismatch};
}

StringConversion ToText(const ScriptValue& v) {
  using T = ScriptValue::Type;
  switch (v.type) {
    case T::Undefined: return {"", ConversionError::None};
    case T::Null: return {"", ConversionError::TypeMismatch};
    case T::Number: return {FormatAutomationNumber(v.number), ConversionError::None};
    case T::Boolean: return {v.boolean ? "-1" : "0", ConversionError::None};
    case T::String:
    case T::Array:
    case T::Object:
    case T::Document: return {v.text, ConversionError::None};
  }
  return {"", ConversionError::TypeMismatch};
}

BoolConversion ToBool(const ScriptValue& v) {
  using T = ScriptValue::Type;
  switch (v.type) {
    case T::Undefined: return {false, ConversionError::None};
    case T::Null: return {false, ConversionError::TypeMismatch};
    // NaN differs from 0, so it has to be excluded to count as false.
    case T::Number: return {v.number != 0 && !std::isnan(v.number), ConversionError::None};
    case T::Boolean: return {v.boolean, ConversionError::None};
    case T::String:
    case T::Array:
    case T::Object: {
      // The words are tried before numbers, so "TRUE" and "#true#" work as well as "2"; text that
      // is neither is a mismatch.
      if (platform::EqualsIgnoreCase(v.text, "true") || platform::EqualsIgnoreCase(v.text, "#true#"))
        return {true, ConversionError::None};
      if (platform::EqualsIgnoreCase(v.text, "false") || platform::EqualsIgnoreCase(v.text, "#false#"))
        return {false, ConversionError::None};
      auto n = ParseAutomationNumber(v.text);
      if (!n) return {false, ConversionError::TypeMismatch};
      return {*n != 0, ConversionError::None};
    }
    case T::Document: return {false, ConversionError::TypeMismatch};
  }
  return {false, ConversionError::TypeMismatch};
}

}  // namespace webhost
