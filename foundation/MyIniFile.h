#pragma once
// The INI files of settings: "MyConfig.dat" in the program data folder
// (dialog settings; sections are form names, keys control names, exactly
// as given, case-sensitive) and "setting.ini", which people also write by
// hand. Booleans are "1"/"0", numbers decimal.
//
// The codec is our own: every line that is not changed is written back
// byte for byte, so unknown sections, comments and hand-made lines
// survive. Values are read as written, as the platform's INI format has
// them: "key=value", the key ends at the first "=", the value is the rest
// of the line; blanks around keys and values are not part of them, and a
// backslash is a backslash. What a line cannot carry is refused on
// writing: a CR or LF anywhere, a key with "=" or starting with ";", "#"
// or "[", a section name with "]", a key or section name with blanks at
// its edges. A value's edge blanks are dropped.
//
// Earlier versions of the program wrote "MyConfig.dat" with a backslash
// before each backslash, tab, CR, LF and edge blank of a value. Such a
// file (one that does not begin with VerbatimMark) is read with those
// escapes once; its next rewrite writes the decoded values as they are,
// and the mark.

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
  // The first line of a "MyConfig.dat" whose values are written as they
  // are.
  static constexpr std::string_view VerbatimMark = "; Vaultmoor settings: values as written";

  // IsEscaped reads the escapes of earlier versions.
  static TIniText Parse(std::string_view Text, bool IsEscaped = false);
  static bool HasVerbatimMark(std::string_view Text);
  std::string Text() const;
  // Puts the mark first and writes lines read with escapes as they are
  // now, where they can be.
  void MarkVerbatim();

  std::optional<std::string> Get(const std::string &Section, const std::string &Key) const;
  // False, changing nothing, when a line cannot carry the section, key or
  // value.
  bool Set(const std::string &Section, const std::string &Key, const std::string &Value);
  void DeleteKey(const std::string &Section, const std::string &Key);
  void EraseSection(const std::string &Section);
  bool HasSection(const std::string &Section) const;
  // The keys of the section in file order.
  std::vector<std::string> Keys(const std::string &Section) const;
  std::vector<std::string> Sections() const;

  static bool IsWritableSection(std::string_view Section);
  static bool IsWritableKey(std::string_view Key);
  static bool IsWritableValue(std::string_view Value);

private:
  struct TLine {
    bool IsKey = false;
    bool IsEscaped = false; // read with an escape of an earlier version
    std::string Raw;        // as in the file, without the line end
    std::string Key;
    std::string Value;
  };
  struct TSection {
    bool HasHeader = false;
    bool IsEscaped = false;
    std::string Name;
    std::string Header;
    std::vector<TLine> Lines;
  };

  // The first one holds the lines before the first header.
  std::vector<TSection> SectionList{TSection{}};
  std::string LineEnd = "\n";
};

// A settings file read when made and written in one atomic rewrite by
// UpdateFile (one per dialog save). Reads give the key's built-in default
// when the file or key is missing. A file named "MyConfig.dat" is the
// program's own: it may come from an earlier version and carries the
// mark.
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

  // Refused (false, nothing changes) when the line cannot carry it.
  bool WriteString(const std::string &Section, const std::string &Ident,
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
  static bool Apply(TIniText &Text, const TEdit &Edit);
  bool Record(TEdit Edit);

  bool IsMarkedFile() const;

  std::string FilePath;
  TIniText Data;
  std::vector<TEdit> Edits;
};

// A list kept as the whole of one section: "<Name>.Count" and "<Name>.<i>",
// 0 first.
class MyIniList {
public:
  // Never more entries than the section holds keys (a damaged count reads
  // no further); empty entries are left out.
  static std::vector<std::string> Read(const TMyIniFile &Ini, const std::string &Section,
                                       const std::string &Name);
  // The section is written anew; an entry a line cannot carry is left out.
  static void Write(TMyIniFile &Ini, const std::string &Section, const std::string &Name,
                    const std::vector<std::string> &List);
};

} // namespace vm
