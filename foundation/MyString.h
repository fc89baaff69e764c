#pragma once
// Wildcard masks, the parent test of paths, small text helpers, the rows of
// HTML hints, the e-mail address test and the program's version text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm {

// A wildcard mask (the rules of MyMatchMask::Check) made ready once for
// many names, as a search needs. A check takes time in proportion to the
// name's length (times the mask's length / 64): no mask and no name make
// it go back over what it has read. One thread at a time.
class TMaskMatcher {
public:
  explicit TMaskMatcher(std::string_view MaskStr);
  ~TMaskMatcher();
  TMaskMatcher(const TMaskMatcher &) = delete;
  TMaskMatcher &operator=(const TMaskMatcher &) = delete;
  // False for a malformed mask, which matches nothing.
  bool getIsValid() const { return Compiled != nullptr; }
  bool Check(std::string_view FileName);

private:
  struct TCompiled;
  const std::vector<uint64_t> &CharBits(char16_t c);
  std::shared_ptr<const TCompiled> Compiled;
  // The tokens each character of a name is taken by, once per character.
  static constexpr size_t CharBitsCacheLimit = 4096;
  std::unordered_map<char16_t, std::vector<uint64_t>> CharBitsCache;
};

class MyMatchMask {
public:
  // "*" any run of characters, "?" one character, "[abc]" one of a set with
  // ranges such as "[a-z]" and "[!...]" for none of it. Letters match in
  // either case. A malformed mask (an unclosed or empty set) matches
  // nothing.
  static bool Check(std::string_view FileName, std::string_view MaskStr);
  // A mask that can match something: not empty or blank, and every set
  // closed and not empty.
  static bool IsValid(std::string_view MaskStr);
  // True when ChildPath lies below ParentPath: ParentPath with its trailing
  // separator starts ChildPath, compared case-sensitively on whole
  // components (/data/x is below /data, /database/x is not).
  static bool CheckChild(std::string_view ChildPath, std::string_view ParentPath);
  // Equal texts, or CheckChild.
  static bool CheckEqualsOrChild(std::string_view ChildPath, std::string_view ParentPath);
};

class MyString {
public:
  // SourceStr without as many leading characters as CutStr has; the
  // characters themselves are not compared.
  static std::string CutStartStr(std::string_view CutStr, std::string_view SourceStr);
  // The text before the first SplitStr; empty when it does not occur.
  static std::string GetBeforeStr(std::string_view SplitStr, std::string_view SourceStr);
  // Text without the blanks and tabs at either end.
  static std::string_view Trim(std::string_view Text);
  // Text without blanks and control characters (line ends too) at either
  // end.
  static std::string_view TrimSpace(std::string_view Text);
  // Text with its first "%s" replaced by Value (a message of the program
  // and the name it shows).
  static std::string FormatStr(std::string_view Text, std::string_view Value);
  // ASCII letters only; other bytes stay as they are.
  static std::string LowerCase(std::string_view Text);
  static bool SameTextNoCase(std::string_view A, std::string_view B);
  static bool StartsWithNoCase(std::string_view Text, std::string_view Start);
  // Where What occurs in Text at or after From, ASCII letters matched in
  // either case; npos when it does not.
  static size_t FindNoCase(std::string_view Text, std::string_view What, size_t From = 0);
};

class MySplitStr {
public:
  // The non-empty pieces of s between occurrences of SplitStr, in order.
  static std::vector<std::string> getList(std::string_view s, std::string_view SplitStr);
};

class MyHtmlHintShowStr {
public:
  // The text with &, <, >, " and ' written as HTML entities.
  static std::string EscapeHtml(std::string_view Text);
  // A label in bold blue, ": " and the value; both are plain texts and are
  // escaped.
  static std::string getHintRow(std::string_view ShowType, std::string_view ShowValue);
  // getHintRow + "<br />".
  static std::string getHintRowNext(std::string_view ShowType, std::string_view ShowValue);
  // HTML lines (hint rows, or texts passed through EscapeHtml) joined by
  // "<br />"; they are not escaped again.
  static std::string getStrListHint(const std::vector<std::string> &StrList);
};

class MyEmail {
public:
  // One "@", neither first nor last; after it at least 3 characters with a
  // "." whose first occurrence is neither first nor last there.
  static bool IsVaildEmailAddr(std::string_view EmailAddr);
};

class MyEditionUtil {
public:
  // The program's version text.
  static std::string get();
};

} // namespace vm
