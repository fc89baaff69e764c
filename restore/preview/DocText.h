#pragma once
// The text of the first page of a Word 97-2003 document: the piece table
// of its "WordDocument" stream, read from the compound file with libgsf,
// gives the main text piece by piece (8-bit or UTF-16); the text is read
// up to the first page or section break, or up to kWordTextLimit, and
// never kept whole. A file that is no such document (an encrypted one
// included) gives the empty text; one over a bound gives nothing.

#include <optional>
#include <string>
#include <string_view>

namespace vm {

class DocText {
public:
  // Paragraphs end in CR, as the document's table cells do; field codes
  // are left out and field results kept.
  static std::optional<std::string> FromFile(const std::string &FilePath);
  static std::optional<std::string> FromBytes(std::string_view Bytes);
};

} // namespace vm
