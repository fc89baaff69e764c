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
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return static_cast<char16_t>(c + 32);
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
  if (c == 0x178)
    return 0xFF;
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
    default:
      return false;
    }
  }
};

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
        if (j + 2 < mask.size() && mask[j + 1] == u'-' && mask[j + 2] != u']') {
          last = mask[j + 2];
          j += 2;
        }
        token.Ranges += first;
        token.Ranges += last;
      }
      if (!closed || token.Ranges.empty())
        return std::nullopt;
      i = j;
    } else {
      token.Char = c;
    }
    tokens.push_back(token);
  }
  return tokens;
}

} // namespace

bool MyMatchMask::Check(std::string_view FileName, std::string_view MaskStr) {
  std::u16string name = MyUtf16::FromUtf8(FileName);
  std::u16string mask = MyUtf16::FromUtf8(MaskStr);
  for (char16_t &c : name)
    c = FoldCase(c);
  for (char16_t &c : mask)
    c = FoldCase(c);
  std::optional<std::vector<TMaskToken>> compiled = CompileMask(mask);
  if (!compiled)
    return false;
  const std::vector<TMaskToken> &tokens = *compiled;
  // Every token but "*" takes exactly one character, so going back to the
  // last "*" is enough.
  size_t t = 0;
  size_t n = 0;
  size_t starToken = std::u16string::npos;
  size_t starName = 0;
  while (n < name.size()) {
    if (t < tokens.size() && tokens[t].Kind == TMaskToken::AnyRun) {
      starToken = t++;
      starName = n;
    } else if (t < tokens.size() && tokens[t].Matches(name[n])) {
      ++t, ++n;
    } else if (starToken != std::u16string::npos) {
      t = starToken + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].Kind == TMaskToken::AnyRun)
    ++t;
  return t == tokens.size();
}

bool MyMatchMask::IsValid(std::string_view MaskStr) {
  if (MyString::Trim(MaskStr).empty())
    return false;
  return CompileMask(MyUtf16::FromUtf8(MaskStr)).has_value();
}

bool MyMatchMask::CheckChild(std::string_view ChildPath, std::string_view ParentPath) {
  std::string parent = MyFilePath::getPath(ParentPath);
  return !parent.empty() && ChildPath.substr(0, parent.size()) == parent;
}

bool MyMatchMask::CheckEqualsOrChild(std::string_view ChildPath, std::string_view ParentPath) {
  return ChildPath == ParentPath || CheckChild(ChildPath, ParentPath);
}

std::string_view MyString::Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
    Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
    Text.remove_suffix(1);
  return Text;
}

std::string MyString::FormatStr(std::string_view Text, std::string_view Value) {
  std::string out(Text);
  if (const auto mark = out.find("%s"); mark != std::string::npos)
    out.replace(mark, 2, Value);
  return out;
}

std::string_view MyString::TrimSpace(std::string_view Text) {
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!Text.empty() && isSpace(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && isSpace(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string MyString::LowerCase(std::string_view Text) {
  std::string lower(Text);
  for (char &c : lower)
    c = LowerAscii(c);
  return lower;
}

bool MyString::SameTextNoCase(std::string_view A, std::string_view B) {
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

size_t MyString::FindNoCase(std::string_view Text, std::string_view What, size_t From) {
  for (size_t at = From; at + What.size() <= Text.size(); ++at)
    if (StartsWithNoCase(Text.substr(at), What))
      return at;
  return std::string_view::npos;
}

std::string MyString::CutStartStr(std::string_view CutStr, std::string_view SourceStr) {
  if (SourceStr.substr(0, CutStr.size()) == CutStr)
    return std::string(SourceStr.substr(CutStr.size()));
  size_t count = MyUtf16::getUnitCount(CutStr);
  std::u16string source = MyUtf16::FromUtf8(SourceStr);
  if (count >= source.size())
    return {};
  return MyUtf16::ToUtf8(std::u16string_view(source).substr(count));
}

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
    if (end > start)
      pieces.emplace_back(s.substr(start, end - start));
    if (at == std::string_view::npos)
      break;
    start = at + SplitStr.size();
  }
  return pieces;
}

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
