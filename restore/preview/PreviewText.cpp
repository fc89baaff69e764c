/*
 * Swaps each line break or NUL for one blank, keeping the length.
 */
#include "restore/preview/PreviewText.h"

namespace vm {

std::string PreviewOneLineField(std::string_view field) {
  std::string out(field);
  for (char &c : out) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return out;
}

} // namespace vm
