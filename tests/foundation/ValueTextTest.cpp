/*
 * Pins the exact texts and readings of the small value helpers: booleans, numbers, sizes,
 * percentages, durations, name masks, path checks and string cutting. Most tests walk a table of
 * input and expected result, and the text streamed after an expectation tells which row failed.
 * The helpers are called without an object, except TMaskMatcher, which takes its mask once and is
 * then asked about many names. Expected size texts pass through WithSeparator first, because the
 * decimal separator depends on the system.
 */
#include "foundation/MyDatetime.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"
#include "foundation/ValueText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vm {
namespace {

TEST(BooleanText, HasOneFormPerPlace) {
  EXPECT_EQ(MyBoolean::getStoreStr(true), "-1");
  EXPECT_EQ(MyBoolean::getStoreStr(false), "0");
  EXPECT_EQ(MyBoolean::getBodyStr(true), "True");
  EXPECT_EQ(MyBoolean::getBodyStr(false), "False");
  EXPECT_EQ(MyBoolean::getIniStr(true), "1");
  EXPECT_EQ(MyBoolean::getIniStr(false), "0");
  EXPECT_EQ(MyBoolean::getBooleanStr(true), "Yes");
  EXPECT_EQ(MyBoolean::getBooleanStr(false), "No");
}

// A number is true when it is not zero, even one too long for 64 bits, and "-0" is false. A blank
// in front or a letter behind makes the text unreadable.
TEST(BooleanText, ReadsNumbersAndWordsElseTheDefault) {
  struct {
    const char *Text;
    int Result; // 1 true, 0 false, -1 the default
  } cases[] = {{"-1", 1},   {"0", 0},     {"1", 1},      {"7", 1},     {"-0", 0},
               {"TRUE", 1}, {"true", 1},  {"fAlSe", 0},  {"", -1},     {"yes", -1},
               {"1x", -1},  {"-", -1},    {" 1", -1},    {"99999999999999999999999", 1}};
  for (const auto &c : cases) {
    // Both defaults are tried: a row marked -1 has to follow the default, and a row with a fixed
    // result has to ignore it.
    for (bool fallback : {false, true}) {
      bool want = c.Result < 0 ? fallback : c.Result == 1;
      EXPECT_EQ(MyBoolean::ReadBool(c.Text, fallback), want) << c.Text;
    }
  }
}

TEST(NumberText, ReadsWholeDecimalTextsOnly) {
  EXPECT_EQ(MyNumberStr::ReadInt64("-42"), -42);
  EXPECT_EQ(MyNumberStr::ReadInt64("42x", 7), 7);
  EXPECT_EQ(MyNumberStr::ReadInt64("", 7), 7);
  // Twenty nines exceed the largest 64-bit value, about 9.2e18, so the default comes back instead
  // of a clamped number.
  EXPECT_EQ(MyNumberStr::ReadInt64("99999999999999999999", 7), 7);
  // 3000000000 fits 64 bits but not 32, where the largest value is 2147483647.
  EXPECT_EQ(MyNumberStr::ReadInt32("3000000000", 7), 7);
  // The lowest 64-bit value is written as a subtraction because 9223372036854775808 itself does
  // not fit a signed 64-bit literal.
  EXPECT_EQ(MyNumberStr::getIntStr(-9223372036854775807 - 1), "-9223372036854775808");
  double value = 0;
  EXPECT_FALSE(MyNumberStr::ReadFloat("+-1", value));
  EXPECT_TRUE(MyNumberStr::ReadFloat("+1.5", value));
  EXPECT_EQ(value, 1.5);
}

// The two ends behave differently: 99999999999 is cut to the upper limit 999999, while -5 gives
// the default 5 and not the lower limit 0. Blanks around the number are accepted, a fraction is
// not.
TEST(NumberText, StoredNumbersOutsideTheirRangeNeverBecomeSmallerThanChosen) {
  // A keep count: default 5, range 0 to 999999.
  struct {
    const char *Text;
    int64_t Value;
  } cases[] = {{"3", 3},          {"0", 0},           {" 7 ", 7},        {"", 5},
               {"letters", 5},    {"-5", 5},          {"3.5", 5},        {"999999", 999999},
               {"99999999999", 999999}, {"99999999999999999999999", 999999},
               {"+12", 12},       {"-99999999999999999999", 5}};
  for (const auto &c : cases)
    EXPECT_EQ(MyNumberStr::ReadInRange(c.Text, 5, 0, 999999), c.Value) << c.Text;
}

TEST(NumberText, TheStoresReadWholeNumbersLenientlyAndKeepDoublesExactly) {
  struct {
    const char *Text;
    bool Read;
    int64_t Value;
  } cases[] = {{" +42\t", true, 42}, {"-7", true, -7},  {"+", false, 0},
               {"+-1", false, 0},     {"4 2", false, 0}, {"", false, 0}};
  for (const auto &c : cases) {
    // Set to zero again for each row, so a failed read also shows that it left nothing behind.
    int64_t value = 0;
    EXPECT_EQ(MyNumberStr::ReadWhole(c.Text, value), c.Read) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
  }
  // Starts at 5 and not 0, so that a value cleared on failure would be noticed.
  int32_t small = 5;
  EXPECT_FALSE(MyNumberStr::ReadWhole("3000000000", small));
  EXPECT_EQ(small, 5) << "untouched when it does not fit";

  // The text has to carry enough digits for the same double to come back, so the comparison is
  // exact and allows no tolerance. A text of fixed precision would lose 1.0 / 3.0.
  for (double exact : {0.1, 45678.2512345, 1.0 / 3.0, -2.5e-300}) {
    double back = 0;
    ASSERT_TRUE(MyNumberStr::ReadFloat(MyNumberStr::getExactFloatStr(exact), back));
    EXPECT_EQ(back, exact);
  }
  EXPECT_EQ(MyNumberStr::getExactFloatStr(45678.25), "45678.25");
  double value = 0;
  // The C library's own parser accepts these two words, so ReadFloat has to refuse them itself.
  EXPECT_FALSE(MyNumberStr::ReadFloat("inf", value));
  EXPECT_FALSE(MyNumberStr::ReadFloat("nan", value));
}

// Size texts use the system's decimal separator; the cases are written with ".".
std::string WithSeparator(std::string text) {
  // A text without a dot, such as "1023 B", passes through unchanged.
  std::replace(text.begin(), text.end(), '.', MyRegionUtil::getDecimalSeparator());
  return text;
}

TEST(SizeText, KeepsThreeDigitsWithoutRoundingUp) {
  struct {
    int64_t Size;
    const char *Text;
  } cases[] = {{-5, "0 B"},
               {0, "0 B"},
               {1023, "1023 B"},
               {1024, "1 KB"},
               {1536, "1.5 KB"},
               {1048575, "1023 KB"},
               {11520000, "10.9 MB"},
               {999999999, "953 MB"},
               {1073741823, "1023 MB"},
               {1073741824, "1 GB"},
               {1127, "1.1 KB"},
               {5LL * 1024 * 1024 * 1024 * 1024, "5120 GB"}};
  for (const auto &c : cases)
    EXPECT_EQ(MySize::getFileSizeStr(c.Size), WithSeparator(c.Text)) << c.Size;
  EXPECT_EQ(MySize::getSpeedStr(1536), WithSeparator("1.5 KB/s"));
  // No size shows as 1024 of a unit.
  for (int64_t size = 1048000; size < 1048576; ++size)
    ASSERT_EQ(MySize::getFileSizeStr(size), "1023 KB") << size;
}

TEST(SizeText, UnitsMultiply) {
  EXPECT_EQ(MySize::getSpaceValue(3, "B"), 3);
  EXPECT_EQ(MySize::getSpaceValue(3, "KB"), 3072);
  EXPECT_EQ(MySize::getSpaceValue(3, "MB"), 3145728);
  EXPECT_EQ(MySize::getSpaceValue(3, "GB"), 3221225472);
  // A unit outside B, KB, MB and GB leaves the number as it is.
  EXPECT_EQ(MySize::getSpaceValue(3, "TB"), 3);
}

TEST(Percentages, AreCutAndClamped) {
  EXPECT_EQ(MyPercentage::getPercent(1, 3), 33);
  EXPECT_EQ(MyPercentage::getPercent(5, 3), 100);
  // A total of zero counts as finished and must not lead to a division by zero.
  EXPECT_EQ(MyPercentage::getPercent(5, 0), 100);
  // Multiplying 2^61 by 100 first would overflow 64 bits, so the percentage has to be worked out
  // another way for large values.
  EXPECT_EQ(MyPercentage::getPercent(int64_t(1) << 61, int64_t(1) << 62), 50);
  EXPECT_EQ(MyPercentage::getPercentageStr(150), "100 %");
  EXPECT_EQ(MyPercentage::getPercentageStr(-3), "0 %");
  EXPECT_EQ(MyPercentage::getPercentageStr(42), "42 %");
}

TEST(Counts, GroupThreeDigits) {
  EXPECT_EQ(MyCount::getCountStr(999), "999");
  EXPECT_EQ(MyCount::getCountStr(1000), "1,000");
  EXPECT_EQ(MyCount::getCountStr(1234567), "1,234,567");
  EXPECT_EQ(MyCount::getCountStr(0), "0");
  // The sign takes no part in the grouping, so no comma follows it directly.
  EXPECT_EQ(MyCount::getCountStr(-1234), "-1,234");
}

// The tenth is cut like the size digits: 3599 / 60 is 59.98 and shows as 59.9. A whole number
// shows no tenth, and the unit's name stays plural even for 1.
TEST(Durations, ShowWholeUnitsAndATenth) {
  struct {
    int64_t Seconds;
    const char *Text;
  } cases[] = {{0, "0 Seconds"},    {59, "59 Seconds"},  {60, "1 Minutes"},
               {90, "1.5 Minutes"}, {9000, "2.5 Hours"}, {3599, "59.9 Minutes"},
               {86400, "1 Days"},   {129600, "1.5 Days"}};
  for (const auto &c : cases)
    EXPECT_EQ(TimeTypeUtil::getSecondShowStr(c.Seconds), c.Text);
}

// Letters match in either case beyond ASCII too, as the accented row shows. A hyphen just before
// the closing bracket stands for itself, while an empty or unclosed set matches nothing. "*.*"
// needs a real dot, so it does not match "abc". In "abcbc" the star has to reach past the first
// "bc" to let the mask end with the name.
TEST(Masks, MatchWildcardsInEitherCase) {
  struct {
    const char *Name;
    const char *Mask;
    bool Match;
  } cases[] = {
      {"A.TXT", "*.txt", true},       {"a.txt", "*.TXT", true},    {"a.txt", "*.doc", false},
      {"report1.doc", "report?.doc", true}, {"report.doc", "report?.doc", false},
      {"b.txt", "[abc].txt", true},   {"d.txt", "[a-c].txt", false}, {"d.txt", "[!a-c].txt", true},
      {"B.txt", "[a-c]*", true},      {"-", "[a-]", true},         {"x", "*", true},
      {"", "*", true},                {"", "?", false},            {"abc", "a*b*c", true},
      {"abcbc", "a*bc", true},        {"ab", "a*b*c", false},
      {"\xC3\x89T\xC3\x89.txt", "\xC3\xa9t\xC3\xa9*", true},
      {"a.txt", "[a.txt", false},     {"a.txt", "[].txt", false},  {"a", "[!]", false},
      {"abc", "*.*", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyMatchMask::Check(c.Name, c.Mask), c.Match) << c.Name << " " << c.Mask;
}

TEST(Masks, ACompiledMaskMatchesManyNamesAsTheOneCallDoes) {
  TMaskMatcher matcher("*[0-9]?.TXT");
  EXPECT_TRUE(matcher.getIsValid());
  EXPECT_TRUE(matcher.Check("report12.txt"));
  EXPECT_FALSE(matcher.Check("report1.txt.d_1"));
  // The literal is split because a hex escape takes in every hex digit that follows, so "\xA95"
  // would be read as one escape.
  EXPECT_TRUE(matcher.Check("\xC3\x89t\xC3\xA9" "5x.txt"));
  EXPECT_FALSE(TMaskMatcher("[ab").getIsValid());
  EXPECT_FALSE(TMaskMatcher("[ab").Check("a"));
  // Longer than one word of states.
  const std::string longMask = "*" + std::string(150, '?') + "x*";
  // The mask needs 150 characters of any kind before an x. With 150 letters in front the x fits,
  // with 149 it comes one place too early.
  EXPECT_TRUE(TMaskMatcher(longMask).Check(std::string(150, 'a') + "x"));
  EXPECT_FALSE(TMaskMatcher(longMask).Check(std::string(149, 'a') + "x"));
  // A name of more different characters than the matcher keeps at once.
  auto utf8 = [](char32_t c) {
    // Builds the three-byte form, which is right only from U+0800 to U+FFFF. 0x4E00 gives E4 B8
    // 80.
    return std::string{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (c & 0x3F))};
  };
  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 5000; ++c)
    many += utf8(c);
  TMaskMatcher last("*" + utf8(0x4E00 + 4999));
  EXPECT_TRUE(last.Check(many));
  // The same question again: what the matcher kept from the first pass over 5000 different
  // characters must not change the answer.
  EXPECT_TRUE(last.Check(many));
  EXPECT_FALSE(last.Check(many + "x"));
}

// How fast a long name is read is measured by bench/mask_bench; here the
// answers on a long name and a long mask.
TEST(Masks, ALongNameAndALongMaskGiveTheRightAnswer) {
  const std::string name(1000000, 'a');
  const std::string mask = "*" + std::string(4000, 'a') + "b";
  // Trying each start in turn would take about 1000000 times 4000 comparisons before finding that
  // the name holds no b.
  EXPECT_FALSE(MyMatchMask::Check(name, mask));
  EXPECT_TRUE(MyMatchMask::Check(name + std::string(4000, 'a') + "b", mask));
}

// A mask of blanks counts as empty, and an empty or unclosed set makes the whole mask invalid.
TEST(MaskTest, AMaskIsValidWhenItCanMatchSomething) {
  struct {
    const char *Mask;
    bool Valid;
  } cases[] = {
      {"*.doc", true}, {"a?c", true},   {"[a-c]*", true}, {"[!x].txt", true},
      {"", false},     {"   ", false}, {"*.[ab", false}, {"[]", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyMatchMask::IsValid(c.Mask), c.Valid) << "'" << c.Mask << "'";
}

// The comparison is exact in case and stops at separators, so "C:\Database" is not below
// "C:\Data". A path is not below itself, a separator at the parent's end changes nothing, and an
// empty parent has nothing below it although "/" has.
TEST(ParentTest, ComparesWholeComponents) {
  struct {
    const char *Child;
    const char *Parent;
    bool Below;
  } cases[] = {
      {"C:\\Data\\x.txt", "C:\\Data", true},   {"C:\\Database\\x", "C:\\Data", false},
      {"C:\\data\\x", "C:\\Data", false},      {"C:\\Data\\x", "C:\\Data\\", true},
      {"/home/ann/a", "/home/ann", true},      {"/home/anna/a", "/home/ann", false},
      {"/home/ann", "/home/ann", false},       {"/x/home/ann/a", "/home/ann", false},
      {"/a", "/", true},                       {"/a", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyMatchMask::CheckChild(c.Child, c.Parent), c.Below) << c.Child << " " << c.Parent;
  EXPECT_TRUE(MyMatchMask::CheckEqualsOrChild("/home/ann", "/home/ann"));
  EXPECT_TRUE(MyMatchMask::CheckEqualsOrChild("/home/ann/x", "/home/ann"));
  EXPECT_FALSE(MyMatchMask::CheckEqualsOrChild("/home/anna", "/home/ann"));
}

TEST(Texts, CutSplitAndFind) {
  EXPECT_EQ(MyString::CutStartStr("/home/", "/home/ann"), "ann");
  // The first text is not compared: only its length in characters counts, so three characters go
  // from "abcdef".
  EXPECT_EQ(MyString::CutStartStr("xyz", "abcdef"), "def");
  EXPECT_EQ(MyString::CutStartStr("\xC3\xA9", "abc"), "bc"); // one character, two bytes
  EXPECT_EQ(MyString::CutStartStr("abcdef", "abc"), "");
  EXPECT_EQ(MyString::GetBeforeStr("<Split>", "a<Split>b<Split>c"), "a");
  // Without the separator the result is empty, whereas getList below returns the whole text as its
  // one entry.
  EXPECT_EQ(MyString::GetBeforeStr("<Split>", "abc"), "");
  // Empty pieces are dropped, both between two separators in a row and at either end.
  EXPECT_EQ(MySplitStr::getList("<f>a<f><f>b<f>", "<f>"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(MySplitStr::getList("a", "<f>"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(MySplitStr::getList("", "<f>").empty());
  EXPECT_TRUE(MySplitStr::getList("<f><f>", "<f>").empty());
}

TEST(Texts, TrimAndCompareAsciiLettersInEitherCase) {
  EXPECT_EQ(MyString::TrimSpace(" \t\r\n a b \r\n"), "a b");
  EXPECT_EQ(MyString::TrimSpace("\r\n"), "");
  // Only ASCII letters change, so the two bytes of the accented capital stay, unlike in the masks,
  // which fold it.
  EXPECT_EQ(MyString::LowerCase("UPnP:RootDevice \xC3\x89"), "upnp:rootdevice \xC3\x89");
  EXPECT_TRUE(MyString::SameTextNoCase("Location", "LOCATION"));
  EXPECT_FALSE(MyString::SameTextNoCase("LOCATIONS", "LOCATION"));
  EXPECT_TRUE(MyString::StartsWithNoCase("http/1.1 200", "HTTP/"));
  EXPECT_FALSE(MyString::StartsWithNoCase("HTTP", "HTTP/"));
  EXPECT_EQ(MyString::FindNoCase("a<DeviceType>b<devicetype>", "<deviceType>"), 1u);
  // The search starts at 2, past the match at 1, and finds the second one after "a", twelve
  // characters of tag and "b".
  EXPECT_EQ(MyString::FindNoCase("a<DeviceType>b<devicetype>", "<deviceType>", 2), 14u);
  EXPECT_EQ(MyString::FindNoCase("abc", "abcd"), std::string::npos);
  // A start beyond the end means not found and raises nothing.
  EXPECT_EQ(MyString::FindNoCase("abc", "c", 9), std::string::npos);
}

TEST(HintRows, EscapeTheirTexts) {
  EXPECT_EQ(MyHtmlHintShowStr::getHintRow("Storage", "D:\\Box"),
            "<font color=\"#3568BB\"><b> Storage </b></font>: D:\\Box");
  EXPECT_EQ(MyHtmlHintShowStr::getHintRowNext("Name", "<b>a & \"b\" 'c'</b>"),
            "<font color=\"#3568BB\"><b> Name </b></font>: "
            "&lt;b&gt;a &amp; &quot;b&quot; &#39;c&#39;&lt;/b&gt;<br />");
  // List entries go in as the markup they are, unlike a row's text, with a break between them but
  // none after the last.
  EXPECT_EQ(MyHtmlHintShowStr::getStrListHint({"<b>a</b>", "b"}), "<b>a</b><br />b");
  EXPECT_EQ(MyHtmlHintShowStr::getStrListHint({}), "");
}

TEST(EmailAddresses, NeedOneAtAndADottedDomain) {
  struct {
    const char *Address;
    bool Valid;
  } cases[] = {{"ann@example.com", true}, {"a@b.c", true},         {"", false},
               {"ann.example.com", false}, {"a@b@c.com", false},   {"@example.com", false},
               {"ann@", false},            {"ann@example.", false}, {"ann@.com", false},
               {"ann@b.", false},          {"ann@bc", false},      {"ann@a.b.", true}};
  for (const auto &c : cases)
    EXPECT_EQ(MyEmail::IsVaildEmailAddr(c.Address), c.Valid) << c.Address;
}

TEST(Edition, IsTheProgramVersion) {
  // Only the shape is checked, so a new version number needs no change here.
  std::string edition = MyEditionUtil::get();
  EXPECT_FALSE(edition.empty());
  EXPECT_NE(edition.find('.'), std::string::npos);
}

} // namespace
} // namespace vm
