#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.

#include <ctime>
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

// Sets an environment variable for the object's life and then puts back
// what was there (or unsets it).
class TScopedEnvironment {
public:
  TScopedEnvironment(std::string name, const std::string &value);
  ~TScopedEnvironment();
  TScopedEnvironment(const TScopedEnvironment &) = delete;
  TScopedEnvironment &operator=(const TScopedEnvironment &) = delete;

private:
  std::string Name;
  std::string Saved;
  bool WasSet = false;
};

// Sets the time zone (TZ) for the object's life.
class TScopedTimeZone {
public:
  explicit TScopedTimeZone(const std::string &Zone) : Env("TZ", Zone) { ::tzset(); }
  ~TScopedTimeZone() { ::tzset(); }

private:
  TScopedEnvironment Env;
};

std::string ReadFileText(const std::string &path);
void WriteFileText(const std::string &path, const std::string &text);
// Adds the text at the end of the file (made when missing).
void AppendFileText(const std::string &path, const std::string &text);

} // namespace vm::test
