// The decoding of a text file's bytes for the preview window.

#include "restore/PreviewTextParsers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

namespace vm::fuzz::text_decode {

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
  const TPreviewDecodedText decoded = PreviewTextParsers::DecodePreviewText(bytes);
  if (decoded.IsBinary) {
    FuzzCheck(decoded.Text.empty(), "a binary file with a text");
  } else {
    FuzzCheck(PreviewTextParsers::IsValidUtf8(decoded.Text), "a decoded text that is no UTF-8");
    // A byte that is no UTF-8 becomes U+FFFD (3 bytes), a Latin-1 byte at
    // most 2, a UTF-16 unit at most 3.
    FuzzCheck(decoded.Text.size() <= 3 * Size, "a decoded text larger than it can be");
  }
  return 0;
}

std::vector<std::string> SeedCorpus() {
  return {
      "plain text\r\nsecond line\n",
      "\xEF\xBB\xBF" "UTF-8 with a mark: caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      std::string("\xFF\xFE" "a\0b\0\xAC\x20\x3D\xD8\x00\xDE", 12),
      std::string("\xFE\xFF\0a\0b\x20\xAC\xD8\x3D\xDE\x00", 12),
      "Latin-1: caf\xE9 na\xEFve \xA9",
      std::string("MZ\0\0\x90\0\3\0\0\0binary", 16),
      std::string("a late NUL, after half the text") + std::string(1, '\0') + "x",
      "\xC0\xAF over-long \xED\xA0\x80 surrogate \xF4\x90\x80\x80 too high",
  };
}

} // namespace vm::fuzz::text_decode
