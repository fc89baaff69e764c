/*
 * Gives tests a folder and an environment variable that last as long as an object, and whole-file
 * reading and writing. Both classes make their change in the constructor and undo it in the
 * destructor.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vm::test {

TTempFolder::TTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vaultmoor-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder");
  FolderPath = pattern;
}

TTempFolder::~TTempFolder() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(FolderPath, error);
}

std::string ReadFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void AppendFileText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

TScopedEnvironment::TScopedEnvironment(std::string name, const std::string &value)
    : Name(std::move(name)) {
  if (const char *saved = std::getenv(Name.c_str())) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    Saved = saved;
    WasSet = true;
  }
  ::setenv(Name.c_str(), value.c_str(), 1);
}

TScopedEnvironment::~TScopedEnvironment() {
  if (WasSet)
    ::setenv(Name.c_str(), Saved.c_str(), 1);
  else
    ::unsetenv(Name.c_str());
}

} // namespace vm::test
