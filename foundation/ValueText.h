#pragma once
// How values become texts and back, the same on every computer and in
// every locale: numbers go through std::to_chars / std::from_chars only.
//
// Booleans have one form per place they are kept:
//   "-1" / "0"        XML store values, lines between computers
//   "True" / "False"  peer message bodies
//   "1" / "0"         INI files
//   "Yes" / "No"      hints shown to the user

#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

class MyBoolean {
public:
  // "Yes" or "No".
  static std::string getBooleanStr(bool b);
  // "-1" or "0".
  static std::string getStoreStr(bool b);
  // "True" or "False".
  static std::string getBodyStr(bool b);
  // "1" or "0".
  static std::string getIniStr(bool b);
  // "-1" or any other non-zero whole number, or "True" in any letter case,
  // is true; "0" or "False" in any letter case is false; anything else
  // (the empty text too) gives Default.
  static bool ReadBool(std::string_view Text, bool Default);
};

class MyNumberStr {
public:
  static std::string getIntStr(int64_t Value);
  // A decimal whole number (an optional "-", digits, nothing else); Default
  // otherwise, also when it does not fit.
  static int64_t ReadInt64(std::string_view Text, int64_t Default = 0);
  static int32_t ReadInt32(std::string_view Text, int32_t Default = 0);
  // The lenient form of the stores: blanks around the number and a leading
  // "+" are accepted too. False (Value untouched) for anything else and
  // when it does not fit.
  static bool ReadWhole(std::string_view Text, int64_t &Value);
  static bool ReadWhole(std::string_view Text, int32_t &Value);
  // A stored number that must lie in [Min, Max], in the lenient form:
  // a missing or unreadable text and one below Min give Default, one above
  // Max (also one too large for 64 bits) gives Max. So a damaged value can
  // never turn into a smaller one that deletes or runs more than chosen.
  static int64_t ReadInRange(std::string_view Text, int64_t Default, int64_t Min, int64_t Max);
  // The general decimal form with up to 15 significant digits, "." as the
  // decimal separator, no trailing zeros and never an exponent
  // (42534.5123456789, 0.5, 3).
  static std::string getFloatStr(double Value);
  // The shortest text that reads back as the same double, "." as the
  // decimal separator (an exponent where that is shorter): how the stores
  // keep numbers.
  static std::string getExactFloatStr(double Value);
  // A decimal number with "." or "," as its separator (an exponent is
  // accepted); blanks around it are ignored. False for anything else and
  // for infinities and NaN.
  static bool ReadFloat(std::string_view Text, double &Value);
};

} // namespace vm
