#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.

#include <string>

namespace vm::test {

class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder &) = delete;
  TTempFolder &operator=(const TTempFolder &) = delete;

  const std::string &Path() const { return FolderPath; }
  // Path() + "/" + name.
  std::string operator/(const std::string &name) const { return FolderPath + "/" + name; }

private:
  std::string FolderPath;
};

std::string ReadFileText(const std::string &path);
void WriteFileText(const std::string &path, const std::string &text);

} // namespace vm::test
