/*
 * Turns booleans, whole numbers and floats into text and back. The readers differ in strictness:
 * ReadBool, ReadInt64 and ReadInt32 take the text exactly as it stands and fall back to a default,
 * while ReadWhole, ReadInRange and ReadFloat trim it first and accept a leading "+". ReadWhole and
 * ReadFloat report failure by their result and leave the caller's value untouched.
 */
#include "foundation/ValueText.h"

#include "foundation/MyString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vm {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size())
    return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char a = text[i];
    char b = word[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z')
      b = static_cast<char>(b - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

template <class TNumber> bool ReadWholeNumber(std::string_view text, TNumber &value) {
  text = MyString::Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes a minus, so without this check "+-5" would be read as -5 once the plus is
    // gone.
    if (!text.empty() && text.front() == '-')
      return false;
  }
  if (text.empty())
    return false;
  // Read into a local because from_chars takes 12 out of "12x" before the end check refuses the
  // text.
  TNumber read = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), read);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    return false;
  value = read;
  return true;
}

} // namespace

// ReadBool understands the other three forms below, but "Yes" and "No" give its default.
std::string MyBoolean::getBooleanStr(bool b) { return b ? "Yes" : "No"; }
std::string MyBoolean::getStoreStr(bool b) { return b ? "-1" : "0"; }
std::string MyBoolean::getBodyStr(bool b) { return b ? "True" : "False"; }
std::string MyBoolean::getIniStr(bool b) { return b ? "1" : "0"; }

bool MyBoolean::ReadBool(std::string_view Text, bool Default) {
  if (EqualsNoCase(Text, "true"))
    return true;
  if (EqualsNoCase(Text, "false"))
    return false;
  if (Text.empty())
    return Default;
  const char *first = Text.data();
  const char *last = first + Text.size();
  // Any whole number counts, however long: only zero or not matters.
  if (*first == '-')
    ++first;
  if (first == last)
    return Default;
  // "-1" is true and "-0" or "000" false; a lone "-" or a text like "1x" gives the default.
  bool zero = true;
  for (const char *p = first; p != last; ++p) {
    if (*p < '0' || *p > '9')
      return Default;
    zero = zero && *p == '0';
  }
  return !zero;
}

std::string MyNumberStr::getIntStr(int64_t Value) {
  // The longest 64-bit value takes 20 characters, sign included.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), Value);
  return std::string(buffer, result.ptr);
}

// Spaces, a leading "+", trailing characters and values beyond 64 bits all give the default.
int64_t MyNumberStr::ReadInt64(std::string_view Text, int64_t Default) {
  int64_t value = 0;
  const char *last = Text.data() + Text.size();
  auto result = std::from_chars(Text.data(), last, value);
  if (Text.empty() || result.ec != std::errc() || result.ptr != last)
    return Default;
  return value;
}

int32_t MyNumberStr::ReadInt32(std::string_view Text, int32_t Default) {
  int64_t value = ReadInt64(Text, int64_t(Default));
  // Checked before narrowing: "3000000000" fits 64 bits but would change its value in 32.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return Default;
  return static_cast<int32_t>(value);
}

// The two ends are treated differently: too small gives the default, too large is cut to Max. With
// default 10 and range 1 to 100, "0" gives 10 and "500" gives 100.
int64_t MyNumberStr::ReadInRange(std::string_view Text, int64_t Default, int64_t Min,
                                 int64_t Max) {
  int64_t value = 0;
  if (ReadWholeNumber(Text, value))
    return value < Min ? Default : std::min(value, Max);
  // Digits beyond 64 bits: above any range when positive.
  std::string_view digits = MyString::Trim(Text);
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
  const bool isDigits = !digits.empty() && digits.find_first_not_of("0123456789") == digits.npos;
  // An overlong negative number still has its "-" and so fails the digit test, giving the default
  // like any value below Min.
  return isDigits ? Max : Default;
}

bool MyNumberStr::ReadWhole(std::string_view Text, int64_t &Value) {
  return ReadWholeNumber(Text, Value);
}

bool MyNumberStr::ReadWhole(std::string_view Text, int32_t &Value) {
  return ReadWholeNumber(Text, Value);
}

std::string MyNumberStr::getExactFloatStr(double Value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), Value);
  return std::string(buffer, result.ptr);
}

std::string MyNumberStr::getFloatStr(double Value) {
  // Also catches negative zero, which would otherwise be written as "-0".
  if (!std::isfinite(Value) || Value == 0)
    return "0";
  // Room for the fixed form too: the largest double has 309 digits, and the smallest needs 338
  // decimals below.
  char buffer[400];
  auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), Value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  if (text.find('e') == std::string::npos)
    return text;
  // Very small or very large: write the same 15 digits without exponent.
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(Value))));
  // Decimals that reach the 15th significant digit: 1.5e-7 has exponent -7 and gets 21, and
  // trimming then leaves 0.00000015.
  int precision = exponent < 0 ? 14 - exponent : 0;
  result = std::to_chars(buffer, buffer + sizeof(buffer), Value, std::chars_format::fixed,
                         precision);
  text.assign(buffer, result.ptr);
  // Without a point the zeros at the end belong to the number, as in 1e20, and must stay.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0')
      text.pop_back();
    if (text.back() == '.')
      text.pop_back();
  }
  return text;
}

bool MyNumberStr::ReadFloat(std::string_view Text, double &Value) {
  std::string text(MyString::Trim(Text));
  if (text.empty())
    return false;
  // A decimal comma is read as a point, so "1,5" is 1.5; "1,234.5" ends up with two points and is
  // refused.
  for (char &c : text)
    if (c == ',')
      c = '.';
  const char *first = text.data();
  const char *last = first + text.size();
  // from_chars takes no leading "+", which the other readers of these
  // texts accept.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-')
      return false;
  }
  double value = 0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars accepts "inf" and "nan", so finiteness is tested separately.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
    return false;
  Value = value;
  return true;
}

} // namespace vm
