/*
 * Writes an object's published properties as JSON text and reads them back. Both directions ask
 * the object for its field list and visit each field by its pointer type, calling themselves for
 * child objects. The pointers lead straight into the object's members, so reading changes the
 * object in place, field by field, and there is no rollback.
 */
#include "foundation/JsonUtil.h"

#include "foundation/ValueText.h"

#include <nlohmann/json.hpp>

#include <strings.h>

namespace vm {

namespace {

using TJson = nlohmann::json;

// Joins several lambdas into one callable, so that std::visit picks the lambda by the pointer type
// held in the field. A field type without a matching lambda fails to compile.
template <class... T> struct TOverloaded : T... {
  using T::operator()...;
};
template <class... T> TOverloaded(T...) -> TOverloaded<T...>;

// A null object is written as "{}", so a missing child still appears as a member.
void WriteObject(std::string &out, TPublished *object) {
  out += '{';
  if (object) {
    TPublishedFields fields;
    object->PublishFields(fields);
    bool first = true;
    for (const auto &field : fields.getFields()) {
      // The comma goes before every field but the first, which leaves none after the last.
      if (!first)
        out += ',';
      first = false;
      JsonUtil::AppendJsonStr(out, field.Name);
      out += ':';
      std::visit(TOverloaded{
                     [&](std::string *v) { JsonUtil::AppendJsonStr(out, *v); },
                     [&](int32_t *v) { JsonUtil::AppendJsonStr(out, MyNumberStr::getIntStr(*v)); },
                     [&](int64_t *v) { JsonUtil::AppendJsonStr(out, MyNumberStr::getIntStr(*v)); },
                     [&](bool *v) { JsonUtil::AppendJsonStr(out, MyBoolean::getBodyStr(*v)); },
                     [&](TDateTime *v) {
                       JsonUtil::AppendJsonStr(out, MyRegionUtil::ReadRemoteTimeStr(*v));
                     },
                     [&](TPublished *child) { WriteObject(out, child); },
                 },
                 field.Value);
    }
  }
  out += '}';
}

// The text of a member: a missing one is empty; false for a member that
// holds no string.
bool ReadMemberText(const TJson &object, std::string_view name, std::string &text) {
  // The caller must pass a JSON object; SetJsobStr checks the root and ReadObject checks each
  // nested value.
  auto found = object.find(name);
  if (found == object.end()) {
    text.clear();
    return true;
  }
  if (!found->is_string())
    return false;
  text = found->get_ref<const std::string &>();
  return true;
}

// The length is compared first because the view need not end in a zero byte, and so that "Truely"
// does not match. Letter case is ignored. Any other text, the empty one included, leaves value
// alone, so a missing Boolean member keeps what the object had.
bool ReadBoolName(std::string_view text, bool &value) {
  if (text.size() == 4 && ::strncasecmp(text.data(), "True", 4) == 0) {
    value = true;
    return true;
  }
  if (text.size() == 5 && ::strncasecmp(text.data(), "False", 5) == 0) {
    value = false;
    return true;
  }
  return false;
}

void ReadObject(TPublished &object, const TJson &json) {
  TPublishedFields fields;
  object.PublishFields(fields);
  for (const auto &field : fields.getFields()) {
    // Children are handled before any text is read, since their member is an object and not a
    // string. A null child is not created here: it must exist before reading, or its part of the
    // JSON is skipped. A child whose member is missing keeps its values.
    if (auto *child = std::get_if<TPublished *>(&field.Value)) {
      auto found = json.find(field.Name);
      if (*child && found != json.end() && found->is_object())
        ReadObject(**child, *found);
      continue;
    }
    std::string text;
    if (!ReadMemberText(json, field.Name, text))
      continue;
    std::visit(TOverloaded{
                   [&](std::string *v) { *v = std::move(text); },
                   [&](int32_t *v) { MyNumberStr::ReadWhole(text.empty() ? "0" : text, *v); },
                   [&](int64_t *v) { MyNumberStr::ReadWhole(text.empty() ? "0" : text, *v); },
                   [&](bool *v) { ReadBoolName(text, *v); },
                   [&](TDateTime *v) {
                     *v = MyRegionUtil::ReadLocalTime(text.empty() ? "0" : text);
                   },
                   [&](TPublished *) {},
               },
               field.Value);
  }
}

} // namespace

std::string JsonUtil::getJsonStr(TPublished &Object) {
  std::string out;
  WriteObject(out, &Object);
  return out;
}

bool JsonUtil::SetJsobStr(TPublished &Object, std::string_view JsonStr) {
  if (JsonStr.size() > MaxJsonSize)
    return false;
  // The last argument turns parse exceptions off; bad text comes back as a discarded value, tested
  // next.
  TJson json = TJson::parse(JsonStr.begin(), JsonStr.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return false;
  ReadObject(Object, json);
  return true;
}

// Appends to Out without clearing it, so the writer can build the whole text in one string. For
// example, a/b becomes "a\/b" with its quotation marks.
void JsonUtil::AppendJsonStr(std::string &Out, std::string_view Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  Out += '"';
  for (char c : Text) {
    switch (c) {
    case '"':
      Out += "\\\"";
      break;
    case '\\':
      Out += "\\\\";
      break;
    case '/':
      Out += "\\/";
      break;
    case '\b':
      Out += "\\b";
      break;
    case '\t':
      Out += "\\t";
      break;
    case '\n':
      Out += "\\n";
      break;
    case '\f':
      Out += "\\f";
      break;
    case '\r':
      Out += "\\r";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        Out += "\\u00";
        Out += Hex[static_cast<unsigned char>(c) >> 4];
        Out += Hex[static_cast<unsigned char>(c) & 0xF];
      } else {
        Out += c;
      }
    }
  }
  Out += '"';
}

} // namespace vm
