#pragma once
// Published properties and their JSON text. A class that travels between
// computers lists its published properties, in order, in PublishFields:
// its base class's first, then its own. The writer and the reader walk
// that one list, so the two can never disagree on names or order.
//
// The text form is fixed byte for byte, because other computers compare
// and parse it: no white space, members in list order, every value a
// JSON string (integers as decimal text, Booleans "True"/"False",
// date-times as the "." day number), a child object as a nested object.
// Quotation mark, backslash and slash are escaped with a backslash; the
// control characters with their short escapes or "\u" and four upper-case
// hexadecimal digits; every other byte stands as itself.

#include "foundation/MyDatetime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vm {

class TPublished;

// The ordered list of one object's published properties, bound to its
// members for as long as the walk lasts.
class TPublishedFields {
public:
  using TValue =
      std::variant<std::string *, int32_t *, int64_t *, bool *, TDateTime *, TPublished *>;
  struct TField {
    std::string_view Name;
    TValue Value;
  };

  void Add(std::string_view Name, std::string &Value) { Fields.push_back({Name, &Value}); }
  void Add(std::string_view Name, int32_t &Value) { Fields.push_back({Name, &Value}); }
  void Add(std::string_view Name, int64_t &Value) { Fields.push_back({Name, &Value}); }
  void Add(std::string_view Name, bool &Value) { Fields.push_back({Name, &Value}); }
  void Add(std::string_view Name, TDateTime &Value) { Fields.push_back({Name, &Value}); }
  // A child object, written as a nested object; it may be missing.
  void AddChild(std::string_view Name, TPublished *Child) { Fields.push_back({Name, Child}); }

  const std::vector<TField> &getFields() const { return Fields; }

private:
  std::vector<TField> Fields;
};

class TPublished {
public:
  virtual ~TPublished() = default;
  // Lists the published properties; the base class's come first.
  virtual void PublishFields(TPublishedFields &) {}
};

class JsonUtil {
public:
  // The largest JSON text that is parsed at all: the bound of a control
  // line between computers.
  static constexpr size_t MaxJsonSize = size_t(1) << 20;

  // The body text of the object's published properties.
  static std::string getJsonStr(TPublished &Object);
  // Fills the published properties from a JSON object text. A text that is
  // longer than MaxJsonSize or is no JSON object changes nothing (false).
  // Otherwise each property is read on its own: a missing member reads as
  // the empty text, which is 0 for numbers and date-times; a value that
  // cannot be taken (no string, no number, no Boolean name) leaves that
  // property as it was, and the others are still read.
  static bool SetJsobStr(TPublished &Object, std::string_view JsonStr);
  // Appends Text as a JSON string by the escape rules above.
  static void AppendJsonStr(std::string &Out, std::string_view Text);
};

} // namespace vm
