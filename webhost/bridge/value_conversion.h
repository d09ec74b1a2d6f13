#pragma once
// Conversion of script values to the kinds that bridge methods declare, with
// the rules of automation's VariantChangeType: a number given for a string is
// its decimal text, numeric text given for an integer is that number (rounded
// half to even), text that is not a number is a type mismatch, a number
// outside the 32-bit range is an overflow.
#include <cstdint>
#include <optional>
#include <string>

#include "webhost/bridge/script_value.h"

namespace webhost {

enum class ConversionError { None, TypeMismatch, Overflow };

struct IntConversion {
  int32_t value = 0;
  ConversionError error = ConversionError::None;
};
struct StringConversion {
  std::string value;
  ConversionError error = ConversionError::None;
};
struct BoolConversion {
  bool value = false;
  ConversionError error = ConversionError::None;
};

IntConversion ToInt32(const ScriptValue& v);
StringConversion ToText(const ScriptValue& v);
BoolConversion ToBool(const ScriptValue& v);

// Numeric text as automation reads it ("  -12", "1,000", "2.5", "1e3",
// "&H1F"); nullopt when the text is not a number.
std::optional<double> ParseAutomationNumber(const std::string& text);
// Decimal text of a double as automation writes it: integers without a
// fraction, otherwise up to 15 significant digits.
std::string FormatAutomationNumber(double n);

}  // namespace webhost
