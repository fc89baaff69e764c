#pragma once
// The thumbnail of a picture: decoded at the size it is shown (never at a
// size past the decode bound) and written as JPEG; a Windows metafile is
// drawn at that size. The format is told by the content, so a kept
// edition's stored name does not matter.

#include <optional>
#include <string>
#include <string_view>

namespace vm {

class PictureThumb {
public:
  // JPEG bytes of the picture fitted into the thumbnail box; nothing when
  // the bytes are no picture this program decodes or the picture is over
  // the decode bound. Works without an application object.
  static std::optional<std::string> FromFile(const std::string &FilePath);
  static std::optional<std::string> FromBytes(std::string_view Bytes);
};

} // namespace vm
