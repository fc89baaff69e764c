#pragma once
// The INI file of dialog settings, "MyConfig.dat" in the program data
// folder. Sections are form names, keys control names, exactly as given
// (case-sensitive). Booleans are "1"/"0", numbers decimal.
//
// The codec is our own: every line that is not changed is written back
// byte for byte, so unknown sections, comments and hand-made lines
// survive. "key=value": the key ends at the first "=" that is not
// escaped, the value is the rest of the line. A backslash escapes what
// would otherwise be misread ("\\", "\=", "\n", "\r", "\t", an edge
// blank "\ ", a leading ";", "#" or "["); other backslashes are plain
// text. Blanks around keys and values are not part of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class MyIniFile {
public:
  // Program data folder + "MyConfig.dat".
  static std::string getIniFilePath();
  // The write check of the program data folder for that file.
  static bool ConfirmWriteIni();
};

// The lines of an INI text, edited in place.
class TIniText {
public:
  static TIniText Parse(std::string_view Text);
  std::string Text() const;

  std::optional<std::string> Get(const std::string &Section, const std::string &Key) const;
  void Set(const std::string &Section, const std::string &Key, const std::string &Value);
  void DeleteKey(const std::string &Section, const std::string &Key);
  void EraseSection(const std::string &Section);
  bool HasSection(const std::string &Section) const;
  // The keys of the section in file order.
  std::vector<std::string> Keys(const std::string &Section) const;
  std::vector<std::string> Sections() const;

  static std::string EncodeKey(const std::string &Key);
  static std::string EncodeValue(const std::string &Value);
  static std::string EncodeSection(const std::string &Section);

private:
  struct TLine {
    bool IsKey = false;
    std::string Raw; // as in the file, without the line end
    std::string Key;
    std::string Value;
  };
  struct TSection {
    bool HasHeader = false;
    std::string Name;
    std::string Header;
    std::vector<TLine> Lines;
  };

  std::vector<TSection> SectionList;
  std::string LineEnd = "\n";
};

// A settings file read when made and written in one atomic rewrite by
// UpdateFile (one per dialog save). Reads give the key's built-in default
// when the file or key is missing.
class TMyIniFile {
public:
  TMyIniFile();
  explicit TMyIniFile(std::string FilePath);

  std::string ReadString(const std::string &Section, const std::string &Ident,
                         const std::string &Default) const;
  int32_t ReadInteger(const std::string &Section, const std::string &Ident,
                      int32_t Default) const;
  int64_t ReadInt64(const std::string &Section, const std::string &Ident, int64_t Default) const;
  // "1"/"0"; any other whole number counts as true.
  bool ReadBool(const std::string &Section, const std::string &Ident, bool Default) const;
  // "." or "," as the decimal separator.
  double ReadFloat(const std::string &Section, const std::string &Ident, double Default) const;

  void WriteString(const std::string &Section, const std::string &Ident,
                   const std::string &Value);
  void WriteInteger(const std::string &Section, const std::string &Ident, int32_t Value);
  void WriteInt64(const std::string &Section, const std::string &Ident, int64_t Value);
  void WriteBool(const std::string &Section, const std::string &Ident, bool Value);
  void WriteFloat(const std::string &Section, const std::string &Ident, double Value);
  void DeleteKey(const std::string &Section, const std::string &Ident);
  void EraseSection(const std::string &Section);

  bool SectionExists(const std::string &Section) const;
  bool ValueExists(const std::string &Section, const std::string &Ident) const;
  std::vector<std::string> ReadSection(const std::string &Section) const;

  // Applies this object's writes to the file as it is now and replaces it
  // atomically (mode 0600), after the write check. Writes of other objects
  // made in between are kept. False when nothing was written: the check
  // said no, the file exists but cannot be read, or the write failed.
  bool UpdateFile();

private:
  struct TEdit {
    enum TKind { Set, Delete, Erase } Kind;
    std::string Section;
    std::string Key;
    std::string Value;
  };
  void Apply(TIniText &Text, const TEdit &Edit) const;
  void Record(TEdit Edit);

  std::string FilePath;
  TIniText Data;
  std::vector<TEdit> Edits;
};

} // namespace vm
