#pragma once
// Saves a file so that a reader sees either the old or the new content,
// never a part: a temporary sibling is written, flushed to disk, and
// renamed over the target.

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vm {

class MyAtomicFile {
public:
  // False when any step fails; the target is then untouched.
  static bool Write(const std::string &path, std::string_view content, mode_t mode = 0644);

  // For tests of a save that is cut off: called with the target and the
  // temporary file once the temporary is written and on disk, just before
  // the rename. Empty (the default) calls nothing.
  using TBeforeRename = std::function<void(const std::string &Path, const std::string &Temp)>;
  static void SetBeforeRename(TBeforeRename Hook);
};

} // namespace vm
