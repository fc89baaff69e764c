#pragma once
// The bytes of text on the wire. Lines are UTF-8 unless a setting names a
// legacy code page (an iconv name) for older peers. A character the wire
// cannot carry (not in the code page, not valid UTF-8, or a CR or LF, which
// would end the line early) becomes "?" in a plain text; a name (of a file
// or folder) with such a character cannot be sent at all, so the caller
// refuses that file instead of sending it under another name.

#include <string>
#include <string_view>

namespace vm {

enum class TWireTextKind { Text, Name };

class MyWireText {
public:
  // False, leaving Bytes empty, when a name cannot be carried.
  static bool ToWire(std::string_view Text, const std::string &CodePage, TWireTextKind Kind,
                     std::string &Bytes);
  // UTF-8 from the wire bytes; bytes the code page does not know are "?".
  static std::string FromWire(std::string_view Bytes, const std::string &CodePage);
  // The length of the valid UTF-8 sequence at the start of Text, 0 when
  // there is none.
  static size_t ValidUtf8Length(std::string_view Text);
};

} // namespace vm
