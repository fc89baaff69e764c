#pragma once
// Texts are UTF-8 in memory. A few stored and wire forms count UTF-16 code
// units (the string cipher keeps the low byte of each unit, the MD5 text
// turns every unit above 0x7F into "?"); those rules convert with these
// functions and nowhere else. Code points are read and written one at a
// time here too.

#include <string>
#include <string_view>

namespace vm {

class MyUtf16 {
public:
  // Malformed UTF-8 (a stray continuation byte, a cut-off sequence, an
  // over-long form, an encoded surrogate) gives one U+FFFD per bad byte.
  static std::u16string FromUtf8(std::string_view text);
  // An unpaired surrogate gives U+FFFD.
  static std::string ToUtf8(std::u16string_view text);
  // The number of UTF-16 code units of a UTF-8 text.
  static size_t getUnitCount(std::string_view text);
  // The number of bytes that make up the first `units` code units of a
  // UTF-8 text; npos when it has fewer, or when a character would be cut.
  static size_t getByteLengthOfUnits(std::string_view text, size_t units);

  // Reads one code point at text[pos] and moves pos past it; a malformed
  // sequence gives U+FFFD and moves one byte on. pos < text.size().
  static char32_t NextCodePoint(std::string_view text, size_t &pos);
  // Appends the UTF-8 form of a code point (at most U+10FFFF).
  static void AppendUtf8(std::string &out, char32_t value);
};

} // namespace vm
