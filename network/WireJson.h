#pragma once
// The JSON of the handshake and of key/value lines: flat objects whose
// members are all strings, written byte for byte as every peer writes
// them (no white space, members in order; quotation mark, backslash and
// "/" escaped with a backslash, the control characters as \b \t \n \f \r
// or \u00XX, everything else, non-ASCII too, as itself), read with
// nlohmann-json. The envelope of a key/value line is such an object with
// the members "MsgType" and "MsgStr".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm {

using TJsonMembers = std::vector<std::pair<std::string, std::string>>;

class MyWireJson {
public:
  static std::string EscapeStr(std::string_view Text);
  static std::string getObject(const TJsonMembers &Members);
  // The members of a flat object in their order; a member whose value is
  // not a string is left out. Nothing for any other text (also a nested
  // object or array).
  static std::optional<TJsonMembers> ReadObject(std::string_view Text);
  // The member's value, or empty.
  static std::string getMember(const TJsonMembers &Members, std::string_view Name);

  static std::string getMsg(std::string_view MsgType, std::string_view MsgStr);
  // False for a text that is no envelope; a missing member reads empty.
  static bool ReadMsg(std::string_view Text, std::string &MsgType, std::string &MsgStr);
};

} // namespace vm
