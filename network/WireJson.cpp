/*
 * Writes and reads flat JSON objects whose members are kept as pairs of strings in their order.
 * Reading runs the parser with a handler that stops it at the first nested value, so no document
 * tree is built. The message methods sit on top and use two fixed member names.
 */
#include "network/WireJson.h"

#include <nlohmann/json.hpp>

namespace vm {

namespace {

// Takes only an object of scalar members; keeps the string ones in order.
class TFlatObjectReader final : public nlohmann::json_sax<nlohmann::json> {
public:
  TJsonMembers Members;

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t &) override { return Scalar(); }
  bool string(string_t &value) override {
    if (!Scalar())
      return false;
    // The key came in the call before. Moving it out is fine, as the next member's key replaces
    // it.
    Members.emplace_back(std::move(Key), std::move(value));
    return true;
  }
  bool binary(binary_t &) override { return false; }
  // The first brace finds the flag false and is accepted; a second, nested one finds it true and
  // stops the parse.
  bool start_object(std::size_t) override { return !std::exchange(IsInObject, true); }
  bool key(string_t &value) override {
    Key = std::move(value);
    return true;
  }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
    return false;
  }

private:
  // Refuses a bare value such as 5, which comes before any object has started.
  bool Scalar() { return IsInObject; }
  bool IsInObject = false;
  std::string Key;
};

} // namespace

std::string MyWireJson::EscapeStr(std::string_view Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Text.size() + 8);
  for (char c : Text) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '/': out += "\\/"; break;
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        out += "\\u00";
        out += Hex[(c >> 4) & 0xF];
        out += Hex[c & 0xF];
      } else {
        out += c;
      }
    }
  }
  return out;
}

// No members give {}, and every value is written as a string.
std::string MyWireJson::getObject(const TJsonMembers &Members) {
  std::string out = "{";
  for (size_t i = 0; i < Members.size(); ++i) {
    if (i > 0)
      out += ',';
    out += '"' + EscapeStr(Members[i].first) + "\":\"" + EscapeStr(Members[i].second) + '"';
  }
  return out + '}';
}

std::optional<TJsonMembers> MyWireJson::ReadObject(std::string_view Text) {
  TFlatObjectReader reader;
  try {
    if (!nlohmann::json::sax_parse(Text, &reader))
      return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  return std::move(reader.Members);
}

// The first of duplicate names wins. A missing member and an empty one look the same to the
// caller.
std::string MyWireJson::getMember(const TJsonMembers &Members, std::string_view Name) {
  for (const auto &[name, value] : Members)
    if (name == Name)
      return value;
  return {};
}

std::string MyWireJson::getMsg(std::string_view MsgType, std::string_view MsgStr) {
  return getObject({{"MsgType", std::string(MsgType)}, {"MsgStr", std::string(MsgStr)}});
}

// Both outputs stay untouched when the text is no flat object. A missing member or one that is not
// a string, such as a numeric MsgType, comes out empty and still returns true.
bool MyWireJson::ReadMsg(std::string_view Text, std::string &MsgType, std::string &MsgStr) {
  auto members = ReadObject(Text);
  if (!members)
    return false;
  MsgType = getMember(*members, "MsgType");
  MsgStr = getMember(*members, "MsgStr");
  return true;
}

} // namespace vm
