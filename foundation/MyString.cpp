/*
 * Matches file names against wildcard masks and holds the small text helpers for trimming,
 * searching, splitting, HTML hints and e-mail shape. A mask is folded to lower case and compiled
 * once into tokens; each name is then folded unit by unit and run through a row of state bits,
 * with the tokens that take a character looked up in a cache. Mask matching works on UTF-16 units
 * and folds Latin, Greek and Cyrillic, while the NoCase helpers work on bytes and fold ASCII
 * letters only.
 */
#include "foundation/MyString.h"

#include "foundation/MyFilePath.h"
#include "foundation/Utf16.h"

#include <optional>

namespace vm {

namespace {

// Simple lower-case folding of the Latin, Greek and Cyrillic letters; other
// characters stay as they are.
char16_t FoldCase(char16_t c) {
  if (c < 0x80)
    return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return static_cast<char16_t>(c + 32);
  // In these blocks a capital is even and its small letter is the next code. 0x130 and 0x131, the
  // dotted and dotless i, do not form such a pair and are left out.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
  // Here the pairs start on odd codes, so the parity test is the other way round.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
  if (c == 0x178)
    return 0xFF;
  // 0x3A2 is an unassigned gap in the Greek capitals.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
    return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F)
    return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F)
    return static_cast<char16_t>(c + 80);
  return c;
}

struct TMaskToken {
  enum TKind { Literal, AnyOne, AnyRun, Set } Kind = Literal;
  char16_t Char = 0;
  bool Negate = false;
  std::u16string Ranges; // pairs of first and last character
  bool Matches(char16_t c) const {
    switch (Kind) {
    case Literal:
      return c == Char;
    case AnyOne:
      return true;
    case Set: {
      bool inside = false;
      for (size_t i = 0; i + 1 < Ranges.size(); i += 2)
        inside = inside || (c >= Ranges[i] && c <= Ranges[i + 1]);
      return inside != Negate;
    }
    // A "*" never takes a character through here; its staying in place is handled by StarBits in
    // Check.
    default:
      return false;
    }
  }
};

// Gives no value for a malformed set, which differs from an empty token list: an empty mask
// compiles and matches only an empty name.
std::optional<std::vector<TMaskToken>> CompileMask(const std::u16string &mask) {
  std::vector<TMaskToken> tokens;
  for (size_t i = 0; i < mask.size(); ++i) {
    TMaskToken token;
    char16_t c = mask[i];
    if (c == u'*') {
      token.Kind = TMaskToken::AnyRun;
      if (!tokens.empty() && tokens.back().Kind == TMaskToken::AnyRun)
        continue;
    } else if (c == u'?') {
      token.Kind = TMaskToken::AnyOne;
    } else if (c == u'[') {
      token.Kind = TMaskToken::Set;
      // A "]" straight after "[" or "[!" closes the set, so "[]" and "[!]" are empty and refused.
      size_t j = i + 1;
      if (j < mask.size() && mask[j] == u'!')
        token.Negate = true, ++j;
      bool closed = false;
      for (; j < mask.size(); ++j) {
        if (mask[j] == u']') {
          closed = true;
          break;
        }
        char16_t first = mask[j];
        char16_t last = first;
        // "a-z" is stored as the pair a, z. In "[a-]" the character after "-" is the closing
        // bracket, so "a" and "-" are stored as single characters, each as a pair with itself.
        if (j + 2 < mask.size() && mask[j + 1] == u'-' && mask[j + 2] != u']') {
          last = mask[j + 2];
          j += 2;
        }
        token.Ranges += first;
        token.Ranges += last;
      }
      if (!closed || token.Ranges.empty())
        return std::nullopt;
      // Leaves i on the closing bracket; the loop's own step then passes it.
      i = j;
    } else {
      token.Char = c;
    }
    tokens.push_back(token);
  }
  return tokens;
}

} // namespace

// ---- the compiled mask ------------------------------------------------------------
//
// The mask is a row of tokens; "state i" means the first i tokens have
// matched what was read of the name. Every state lives in one bit, so a
// character of the name moves all states at once: a "*" keeps its state
// and lets the next one through, any other token moves its state on when
// it takes the character. Runs of "*" are one token, so one step of
// letting through is enough. The time is the name's length times the
// words of the state row, never more: no input makes it go back.

struct TMaskMatcher::TCompiled {
  std::vector<TMaskToken> Tokens;
  size_t Words = 0;
  // Bit i is set when token i is a "*", in the same layout as the state row, so the two can be
  // combined word by word.
  std::vector<uint64_t> StarBits;
};

namespace {

// Moves every state on by one token, carrying the top bit of a word into the next. The carry out
// of the last word is always 0 for the rows used here, since Words has room for the state after
// the last token.
void ShiftOne(std::vector<uint64_t> &Bits) {
  uint64_t carry = 0;
  for (uint64_t &word : Bits) {
    const uint64_t next = word >> 63;
    word = (word << 1) | carry;
    carry = next;
  }
}

} // namespace

TMaskMatcher::TMaskMatcher(std::string_view MaskStr) {
  std::u16string mask = MyUtf16::FromUtf8(MaskStr);
  // Folding comes before compiling so that the ends of a set are folded too: "[A-Z]" becomes
  // "[a-z]" and fits the folded names.
  for (char16_t &c : mask)
    c = FoldCase(c);
  std::optional<std::vector<TMaskToken>> tokens = CompileMask(mask);
  // Compiled stays null for a malformed mask, and Check then refuses every name.
  if (!tokens)
    return;
  auto compiled = std::make_shared<TCompiled>();
  compiled->Tokens = std::move(*tokens);
  // n tokens have n + 1 states, rounded up to whole words: 63 tokens fit in one word, 64 need two.
  compiled->Words = (compiled->Tokens.size() + 1 + 63) / 64;
  compiled->StarBits.assign(compiled->Words, 0);
  for (size_t i = 0; i < compiled->Tokens.size(); ++i)
    if (compiled->Tokens[i].Kind == TMaskToken::AnyRun)
      compiled->StarBits[i / 64] |= uint64_t(1) << (i % 64);
  Compiled = std::move(compiled);
}

TMaskMatcher::~TMaskMatcher() = default;

// Gives the tokens that take c, which must be folded already; Compiled must not be null. The
// reference points into the cache, and a later call may clear it, so use it before asking for
// another character.
const std::vector<uint64_t> &TMaskMatcher::CharBits(char16_t c) {
  auto found = CharBitsCache.find(c);
  if (found != CharBitsCache.end())
    return found->second;
  // Names of many scripts could fill it without end.
  if (CharBitsCache.size() >= CharBitsCacheLimit)
    CharBitsCache.clear();
  std::vector<uint64_t> bits(Compiled->Words, 0);
  for (size_t i = 0; i < Compiled->Tokens.size(); ++i)
    if (Compiled->Tokens[i].Matches(c))
      bits[i / 64] |= uint64_t(1) << (i % 64);
  return CharBitsCache.emplace(c, std::move(bits)).first->second;
}

// Mask "a*b" on "axb", bits written highest first: the start is 0001, "a" gives 0010 and the "*"
// lets through to 0110, "x" keeps the "*" and again gives 0110, "b" ends at 1110. Bit 3 is set, so
// all three tokens have matched.
bool TMaskMatcher::Check(std::string_view FileName) {
  if (!Compiled)
    return false;
  const size_t words = Compiled->Words;
  const std::vector<uint64_t> &stars = Compiled->StarBits;
  std::vector<uint64_t> states(words, 0), through(words, 0);
  auto letThrough = [&](std::vector<uint64_t> &Bits) {
    for (size_t w = 0; w < words; ++w)
      through[w] = Bits[w] & stars[w];
    ShiftOne(through);
    for (size_t w = 0; w < words; ++w)
      Bits[w] |= through[w];
  };
  states[0] = 1;
  // A leading "*" may match nothing, so the state after it is open before any character is read.
  letThrough(states);
  std::vector<uint64_t> moved(words, 0);
  for (char16_t c : MyUtf16::FromUtf8(FileName)) {
    const std::vector<uint64_t> &takes = CharBits(FoldCase(c));
    bool any = false;
    for (size_t w = 0; w < words; ++w)
      moved[w] = states[w] & takes[w];
    ShiftOne(moved);
    for (size_t w = 0; w < words; ++w) {
      // A state survives only by moving on or by standing at a "*". The moved row must be complete
      // before this, as the old states are overwritten here.
      states[w] = moved[w] | (states[w] & stars[w]);
      any = any || states[w] != 0;
    }
    if (!any)
      return false;
    letThrough(states);
  }
  const size_t last = Compiled->Tokens.size();
  // The whole name must be used up by the whole mask; reaching the last state earlier does not
  // count unless it is still set at the end.
  return (states[last / 64] >> (last % 64)) & 1;
}

// Compiles the mask on each call; to test many names against one mask, keep a TMaskMatcher.
bool MyMatchMask::Check(std::string_view FileName, std::string_view MaskStr) {
  return TMaskMatcher(MaskStr).Check(FileName);
}

bool MyMatchMask::IsValid(std::string_view MaskStr) {
  if (MyString::Trim(MaskStr).empty())
    return false;
  // Folding is not needed here: it changes letters only, never the mask signs, so the answer is
  // the same as in the TMaskMatcher constructor.
  return CompileMask(MyUtf16::FromUtf8(MaskStr)).has_value();
}

bool MyMatchMask::CheckChild(std::string_view ChildPath, std::string_view ParentPath) {
  std::string parent = MyFilePath::getPath(ParentPath);
  // An empty parent would be a prefix of every path, so it is refused. The comparison is byte for
  // byte and case-sensitive.
  return !parent.empty() && ChildPath.substr(0, parent.size()) == parent;
}

bool MyMatchMask::CheckEqualsOrChild(std::string_view ChildPath, std::string_view ParentPath) {
  return ChildPath == ParentPath || CheckChild(ChildPath, ParentPath);
}

// Gives a view into the caller's text, which must outlive it. CR and LF stay, unlike in TrimSpace.
std::string_view MyString::Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
    Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
    Text.remove_suffix(1);
  return Text;
}

std::string MyString::FormatStr(std::string_view Text, std::string_view Value) {
  std::string out(Text);
  // Only the first "%s" is replaced, and a "%s" inside Value is not looked at again. Without a
  // mark the text comes back unchanged.
  if (const auto mark = out.find("%s"); mark != std::string::npos)
    out.replace(mark, 2, Value);
  return out;
}

std::string_view MyString::TrimSpace(std::string_view Text) {
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
  // trimmed as blanks.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!Text.empty() && isSpace(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && isSpace(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

namespace {

// Bytes of multi-byte UTF-8 characters are outside A to Z and pass unchanged, whatever the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string MyString::LowerCase(std::string_view Text) {
  std::string lower(Text);
  for (char &c : lower)
    c = LowerAscii(c);
  return lower;
}

bool MyString::SameTextNoCase(std::string_view A, std::string_view B) {
  // With equal lengths, a matching start is a match of the whole.
  return A.size() == B.size() && StartsWithNoCase(A, B);
}

bool MyString::StartsWithNoCase(std::string_view Text, std::string_view Start) {
  if (Text.size() < Start.size())
    return false;
  for (size_t i = 0; i < Start.size(); ++i)
    if (LowerAscii(Text[i]) != LowerAscii(Start[i]))
      return false;
  return true;
}

// The result counts from the start of Text, not from From. An empty What is found at From as long
// as that is within the text.
size_t MyString::FindNoCase(std::string_view Text, std::string_view What, size_t From) {
  for (size_t at = From; at + What.size() <= Text.size(); ++at)
    if (StartsWithNoCase(Text.substr(at), What))
      return at;
  return std::string_view::npos;
}

std::string MyString::CutStartStr(std::string_view CutStr, std::string_view SourceStr) {
  if (SourceStr.substr(0, CutStr.size()) == CutStr)
    return std::string(SourceStr.substr(CutStr.size()));
  // When the start differs, as many UTF-16 units as CutStr has are dropped anyway: "abc" cut from
  // "xyz12" gives "12". Counting bytes could split a UTF-8 character.
  size_t count = MyUtf16::getUnitCount(CutStr);
  std::u16string source = MyUtf16::FromUtf8(SourceStr);
  if (count >= source.size())
    return {};
  return MyUtf16::ToUtf8(std::u16string_view(source).substr(count));
}

// An empty result means either that the separator is missing or that it stands at the very start.
std::string MyString::GetBeforeStr(std::string_view SplitStr, std::string_view SourceStr) {
  size_t at = SplitStr.empty() ? std::string_view::npos : SourceStr.find(SplitStr);
  if (at == std::string_view::npos)
    return {};
  return std::string(SourceStr.substr(0, at));
}

std::vector<std::string> MySplitStr::getList(std::string_view s, std::string_view SplitStr) {
  std::vector<std::string> pieces;
  if (SplitStr.empty()) {
    if (!s.empty())
      pieces.emplace_back(s);
    return pieces;
  }
  size_t start = 0;
  while (start <= s.size()) {
    size_t at = s.find(SplitStr, start);
    size_t end = at == std::string_view::npos ? s.size() : at;
    // Empty pieces are dropped: "a,,b," split at "," gives "a" and "b".
    if (end > start)
      pieces.emplace_back(s.substr(start, end - start));
    if (at == std::string_view::npos)
      break;
    start = at + SplitStr.size();
  }
  return pieces;
}

// Works in one pass, so the "&" of an inserted entity is not escaped again. Text that is already
// escaped would be escaped twice: "&lt;" becomes "&amp;lt;".
std::string MyHtmlHintShowStr::EscapeHtml(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string MyHtmlHintShowStr::getHintRow(std::string_view ShowType, std::string_view ShowValue) {
  return "<font color=\"#3568BB\"><b> " + EscapeHtml(ShowType) + " </b></font>: " +
         EscapeHtml(ShowValue);
}

std::string MyHtmlHintShowStr::getHintRowNext(std::string_view ShowType,
                                              std::string_view ShowValue) {
  return getHintRow(ShowType, ShowValue) + "<br />";
}

// Entries go in as they are, so rows from getHintRow keep their markup; plain text has to go
// through EscapeHtml first. The break stands between entries only.
std::string MyHtmlHintShowStr::getStrListHint(const std::vector<std::string> &StrList) {
  std::string out;
  for (size_t i = 0; i < StrList.size(); ++i) {
    if (i > 0)
      out += "<br />";
    out += StrList[i];
  }
  return out;
}

bool MyEmail::IsVaildEmailAddr(std::string_view EmailAddr) {
  size_t at = EmailAddr.find('@');
  if (EmailAddr.empty() || at == std::string_view::npos ||
      EmailAddr.find('@', at + 1) != std::string_view::npos)
    return false;
  if (at == 0 || at + 1 == EmailAddr.size())
    return false;
  std::string_view domain = EmailAddr.substr(at + 1);
  size_t dot = domain.find('.');
  return MyUtf16::getUnitCount(domain) >= 3 && dot != std::string_view::npos && dot != 0 &&
         dot + 1 != domain.size();
}

std::string MyEditionUtil::get() { return VAULTMOOR_VERSION_TEXT; }

} // namespace vm
