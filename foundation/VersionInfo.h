#pragma once
// Version details and the icon of a program file, read from its PE resources
// by a reader of our own: PE32 and PE32+ headers, the section table and a
// resource directory walk of at most three levels. Every offset is checked
// against the file's size before it is read, and every block has a bound.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vm {

class EVerInfoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file carries no version resource (or is no readable program file).
class ENoVerInfoError : public EVerInfoError {
public:
  using EVerInfoError::EVerInfoError;
};

class ENoFixeVerInfo : public EVerInfoError {
public:
  using EVerInfoError::EVerInfoError;
};

class TVerInfoRes {
public:
  // The largest version block that is read.
  static constexpr size_t kMaxVersionBlockBytes = 64 * 1024;
  // The fixed file information has at least this many bytes.
  static constexpr size_t kFixedFileInfoBytes = 52;

  // The predefined string kinds, in their fixed order.
  enum Kind {
    CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
    LegalTrademarks, OriginalFilename, ProductName, ProductVersion, Comments,
  };
  static constexpr int kKindCount = 10;
  static const char *getKindName(int kind);

  // Raises ENoVerInfoError, EVerInfoError or ENoFixeVerInfo.
  explicit TVerInfoRes(const std::string &fileName);

  // The string of that kind in the first translation (UTF-8), or empty.
  std::string GetPreDefKeyString(int kind) const;
  // "Pre-release", "Private build", "Special build", "Debug" as set.
  const std::vector<std::string> &getFileFlags() const { return FFileFlags; }
  uint16_t getLanguage() const { return FLanguage; }
  uint16_t getCodePage() const { return FCodePage; }

private:
  std::string FFileName;
  std::string RezBuffer;
  uint16_t FLanguage = 0;
  uint16_t FCodePage = 0;
  std::string FixedFileInfoBuf;
  std::vector<std::string> FFileFlags;
};

// The first icon group of a program file as one .ico stream.
class TExeIconRes {
public:
  // The largest icon stream that is made.
  static constexpr size_t kMaxIconStreamBytes = 1024 * 1024;

  // The 32 x 32 picture of the first icon group when it has one, otherwise
  // the whole group; empty when the file has no usable icon group or the
  // stream would pass its bound.
  static std::string getIconStream(const std::string &fileName);
};

} // namespace vm
