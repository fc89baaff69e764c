#pragma once
// Tells when one file is written, replaced, made or removed (inotify).
// The folder that holds it is watched rather than the file, so a file
// written under another name and renamed over it counts, and so does one
// that does not exist yet. A folder that is missing, or that went, is
// watched again by Rewatch once it is there.

#include "platform/RootedFolder.h"

#include <string>

namespace vm {

class TFileChangeWatch {
public:
  explicit TFileChangeWatch(std::string Path);

  const std::string &getPath() const { return Path; }
  bool IsWatching() const { return Wd >= 0; }
  // Readable by poll() (POLLIN) when changes wait.
  int getFd() const { return Fd.Get(); }
  // Watches the folder when it is not watched; true when it is.
  bool Rewatch();
  // Reads what waits, without blocking; true when the file changed.
  bool TakeChange();

private:
  const std::string Path;
  const std::string Folder;
  const std::string Name;
  TUniqueFd Fd;
  int Wd = -1;
};

} // namespace vm
