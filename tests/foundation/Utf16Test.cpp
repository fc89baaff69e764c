/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, the replacement of malformed
 * input, and the mapping of a unit count back to a byte length.
 */
#include "foundation/Utf16.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(Utf16, ConvertsEveryPlaneBothWays) {
  std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a, é, €, U+1F600
  std::u16string units = MyUtf16::FromUtf8(text);
  EXPECT_EQ(units, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(MyUtf16::ToUtf8(units), text);
  EXPECT_EQ(MyUtf16::getUnitCount(text), 5u);
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
  struct {
    std::string In;
    std::u16string Out;
  } cases[] = {
      {"\x80", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},         // over-long "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyUtf16::FromUtf8(c.In), c.Out);
  // A high surrogate without its partner has no UTF-8 form, so it becomes the three bytes of
  // U+FFFD and the x after it is kept.
  EXPECT_EQ(MyUtf16::ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(Utf16, ByteLengthOfUnitsNeverCutsACharacter) {
  EXPECT_EQ(MyUtf16::getByteLengthOfUnits("ab\xC3\xA9z", 3), 4u);
  EXPECT_EQ(MyUtf16::getByteLengthOfUnits("ab", 3), std::string_view::npos);
  // The last character takes two units, so two units would end inside it; three units cover 1 + 4
  // bytes.
  EXPECT_EQ(MyUtf16::getByteLengthOfUnits("a\xF0\x9F\x98\x80", 2), std::string_view::npos);
  EXPECT_EQ(MyUtf16::getByteLengthOfUnits("a\xF0\x9F\x98\x80", 3), 5u);
}

} // namespace
} // namespace vm
