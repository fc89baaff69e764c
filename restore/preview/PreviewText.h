#pragma once
// Pieces shared by the one-line preview texts.

#include <string>
#include <string_view>

namespace vm {

inline constexpr std::string_view kPreviewFieldSplit = "<FileInfo>";
inline constexpr std::string_view kPreviewListSplit = "<FileList>";

// A field of a one-line preview text: CR, LF and NUL become a blank so the
// text stays one line on the wire.
std::string PreviewOneLineField(std::string_view field);

} // namespace vm
