/*
 * Turns UTF-8 text into the bytes a peer expects and back, with iconv doing the work for any code
 * page that does not count as UTF-8. ToWire walks the text one character at a time with
 * ValidUtf8Length, so a character that cannot be carried costs one "?" or, in a name, the whole
 * call. FromWire hands over all the bytes at once and replaces what iconv stops at. A converter
 * lives only for the call that opened it, so calls share no state.
 */
#include "network/WireText.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace vm {

namespace {

// Only these exact spellings count; another one, such as "Utf-8", takes the iconv path.
bool IsUtf8(const std::string &codePage) {
  return codePage.empty() || codePage == "UTF-8" || codePage == "utf-8" || codePage == "UTF8";
}

// Owns one iconv handle, hence no copying: two owners would close it twice. Check IsOpen() before
// converting, as iconv_open returns -1 for a pair of code pages it does not know.
class TIconv {
public:
  TIconv(const char *to, const char *from) : Handle(::iconv_open(to, from)) {}
  ~TIconv() {
    if (IsOpen())
      ::iconv_close(Handle);
  }
  TIconv(const TIconv &) = delete;
  TIconv &operator=(const TIconv &) = delete;
  bool IsOpen() const { return Handle != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in` (one piece: one character or a run of bytes);
  // false when it cannot.
  bool Convert(std::string_view in, std::string &out) {
    ::iconv(Handle, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    auto *from = const_cast<char *>(in.data());
    size_t fromLeft = in.size();
    while (fromLeft > 0) {
      char *to = buffer;
      size_t toLeft = sizeof buffer;
      size_t done = ::iconv(Handle, &from, &fromLeft, &to, &toLeft);
      out.append(buffer, static_cast<size_t>(to - buffer));
      // E2BIG only means that the buffer is full: from and fromLeft have moved on, so the next
      // round continues there.
      if (done == static_cast<size_t>(-1) && errno != E2BIG)
        return false;
    }
    // In a code page with shift states this writes the return to the initial state, so that ToWire
    // can append plain ASCII right after the character.
    char *to = buffer;
    size_t toLeft = sizeof buffer;
    if (::iconv(Handle, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1))
      return false;
    out.append(buffer, static_cast<size_t>(to - buffer));
    return true;
  }

  // Converts all of `in`; a byte that starts no character of the code page
  // (or a character cut off at the end) is "?".
  void ConvertAll(std::string_view in, std::string &out) {
    ::iconv(Handle, nullptr, nullptr, nullptr, nullptr);
    char buffer[4096];
    auto *from = const_cast<char *>(in.data());
    size_t fromLeft = in.size();
    while (fromLeft > 0) {
      char *to = buffer;
      size_t toLeft = sizeof buffer;
      size_t done = ::iconv(Handle, &from, &fromLeft, &to, &toLeft);
      out.append(buffer, static_cast<size_t>(to - buffer));
      if (done == static_cast<size_t>(-1) && errno != E2BIG) {
        // iconv stops in front of the bad byte, so the "?" replaces just that byte; the reset then
        // starts the rest from the initial state.
        out += '?';
        ++from;
        --fromLeft;
        ::iconv(Handle, nullptr, nullptr, nullptr, nullptr);
      }
    }
  }

private:
  iconv_t Handle;
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

} // namespace

size_t MyWireText::ValidUtf8Length(std::string_view Text) {
  if (Text.empty())
    return 0;
  const auto first = static_cast<unsigned char>(Text[0]);
  if (first < 0x80)
    return 1;
  size_t length = 0;
  uint32_t lowest = 0;
  uint32_t code = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2, lowest = 0x80, code = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, lowest = 0x800, code = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, lowest = 0x10000, code = first & 0x07;
  } else {
    return 0;
  }
  if (Text.size() < length)
    return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(Text[i]);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the Unicode range. C0 AF decodes to 0x2F,
  // below the 0x80 that two bytes must reach, so it gives 0; E2 82 AC decodes to 0x20AC and gives
  // 3.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

bool MyWireText::ToWire(std::string_view Text, const std::string &CodePage, TWireTextKind Kind,
                        std::string &Bytes) {
  Bytes.clear();
  const bool isName = Kind == TWireTextKind::Name;
  std::unique_ptr<TIconv> converter;
  if (!IsUtf8(CodePage)) {
    converter = std::make_unique<TIconv>(CodePage.c_str(), "UTF-8");
    // An unknown code page fails for both kinds, not only for names.
    if (!converter->IsOpen())
      return false;
  }
  Bytes.reserve(Text.size());
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t length = ValidUtf8Length(Text.substr(pos));
    bool isCarried = length > 0 && !IsLineEnd(Text[pos]);
    if (isCarried) {
      std::string_view character = Text.substr(pos, length);
      if (!converter)
        Bytes.append(character);
      else if (length == 1)
        Bytes += character[0]; // every code page of older peers keeps ASCII
      else
        isCarried = converter->Convert(character, Bytes);
    }
    if (!isCarried) {
      if (isName) {
        Bytes.clear();
        return false;
      }
      Bytes += '?';
    }
    // An invalid sequence moves on by one byte, so a cut-off E2 82 becomes two "?" in a plain
    // text.
    pos += length > 0 ? length : 1;
  }
  return true;
}

std::string MyWireText::FromWire(std::string_view Bytes, const std::string &CodePage) {
  if (IsUtf8(CodePage))
    return std::string(Bytes);
  TIconv converter("UTF-8", CodePage.c_str());
  // With an unknown code page the bytes come back unchanged, whereas ToWire refuses.
  if (!converter.IsOpen())
    return std::string(Bytes);
  std::string text;
  text.reserve(Bytes.size());
  converter.ConvertAll(Bytes, text);
  return text;
}

} // namespace vm
