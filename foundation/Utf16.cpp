/*
 * Converts between UTF-8 and UTF-16 and measures UTF-8 text in UTF-16 units without building the
 * converted text. Everything that reads UTF-8 steps through NextCodePoint, so conversion and
 * counting agree on malformed input too: each bad byte counts as one unit. Code points from
 * 0x10000 up take two units, which is the test the counting functions share with FromUtf8.
 */
#include "foundation/Utf16.h"

namespace vm {

namespace {

constexpr char32_t Replacement = 0xFFFD;

} // namespace

char32_t MyUtf16::NextCodePoint(std::string_view text, size_t &pos) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t length = 0;
  char32_t value = 0;
  // The smallest value that needs this many bytes. It exposes over-long forms: C0 80 decodes to 0,
  // which is below 0x80.
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    ++pos;
    return Replacement;
  }
  if (pos + length > text.size()) {
    ++pos;
    return Replacement;
  }
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: E2 41
      // gives U+FFFD and then "A".
      ++pos;
      return Replacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return Replacement;
  }
  pos += length;
  return value;
}

void MyUtf16::AppendUtf8(std::string &out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

std::u16string MyUtf16::FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence gives more units than it has bytes.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t value = NextCodePoint(text, pos);
    if (value < 0x10000) {
      out += static_cast<char16_t>(value);
    } else {
      // The 20 bits left are split over two surrogates: U+1F600 leaves 0xF600, giving D83D and
      // DE00.
      value -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (value >> 10));
      out += static_cast<char16_t>(0xDC00 | (value & 0x3FF));
    }
  }
  return out;
}

std::string MyUtf16::ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Moving i here consumes the low half, which would otherwise be met again as an unpaired
      // surrogate.
      char32_t low = text[++i];
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, Replacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

size_t MyUtf16::getUnitCount(std::string_view text) {
  size_t count = 0;
  size_t pos = 0;
  while (pos < text.size())
    count += NextCodePoint(text, pos) < 0x10000 ? 1 : 2;
  return count;
}

size_t MyUtf16::getByteLengthOfUnits(std::string_view text, size_t units) {
  size_t count = 0;
  size_t pos = 0;
  while (count < units && pos < text.size())
    count += NextCodePoint(text, pos) < 0x10000 ? 1 : 2;
  // A count past units means the limit fell inside a pair: one unit of a text starting with
  // U+1F600 counts 2 and gives npos.
  return count == units ? pos : std::string_view::npos;
}

} // namespace vm
