/*
 * Reads and writes settings text of sections and key=value lines. TIniText::Parse keeps the raw
 * form of each line beside its decoded key and value, so Text() gives untouched lines back as they
 * were. A TMyIniFile loads the file once; its reads answer from Data, and its writes change Data
 * and are queued in Edits. Nothing reaches the disk before UpdateFile, which reads the file again,
 * replays the queue on that fresh text and writes the result. MyIniList stores lists of texts on
 * top of this as numbered keys with a count.
 */
#include "foundation/MyIniFile.h"

#include "foundation/MyAppDataUtil.h"
#include "foundation/ProgramFiles.h"
#include "foundation/ValueText.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

namespace vm {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One character of a line; escaped ones are never trimmed or taken as "=".
struct TChar {
  char C;
  bool Escaped;
};

// The characters of a line, with the escapes of earlier versions decoded
// when asked.
std::vector<TChar> Decode(std::string_view raw, bool isEscaped) {
  std::vector<TChar> out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (isEscaped && raw[i] == '\\' && i + 1 < raw.size()) {
      char next = raw[i + 1];
      char decoded = 0;
      switch (next) {
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      case '\\': case '=': case ' ': case ';': case '#': case '[': case ']':
        decoded = next;
        break;
      // An unknown escape is no escape: "\q" stays as two characters, and so does the backslash at
      // the end of a line.
      default: break;
      }
      if (decoded) {
        out.push_back({decoded, true});
        ++i;
        continue;
      }
    }
    out.push_back({raw[i], false});
  }
  return out;
}

bool HasEscape(const std::vector<TChar> &chars) {
  return std::any_of(chars.begin(), chars.end(), [](const TChar &c) { return c.Escaped; });
}

std::string TrimmedText(const std::vector<TChar> &chars, size_t begin, size_t end) {
  while (begin < end && !chars[begin].Escaped && IsBlank(chars[begin].C))
    ++begin;
  while (end > begin && !chars[end - 1].Escaped && IsBlank(chars[end - 1].C))
    --end;
  std::string text;
  for (size_t i = begin; i < end; ++i)
    text.push_back(chars[i].C);
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool HasLineEnd(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

bool IsTrimmedName(std::string_view name) {
  // Accepts only a name that would come back from Parse unchanged; one with blanks at its ends
  // would be written but never found again.
  return !name.empty() && Trimmed(name).size() == name.size() && !HasLineEnd(name);
}

// Saves of all settings objects of the process, one at a time, so that a
// re-read and rewrite never loses another object's write.
std::mutex &UpdateLock() {
  // A static inside a function is made on first use, so the lock is ready even for a settings
  // object built during program start.
  static std::mutex lock;
  return lock;
}

enum class TReadResult { Read, Missing, Failed };

TReadResult ReadFile(const std::string &path, std::string &text) {
  struct stat info {};
  // The two answers must stay apart, because UpdateFile starts a new file on Missing but gives up
  // on Failed. A file without read permission is Failed, not Missing.
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
  if (!S_ISREG(info.st_mode))
    return TReadResult::Failed;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return TReadResult::Failed;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad())
    return TReadResult::Failed;
  text = content.str();
  return TReadResult::Read;
}

} // namespace

// ---- the file ----------------------------------------------------------------

std::string MyIniFile::getIniFilePath() { return MyAppDataUtil::getPath() + "MyConfig.dat"; }

bool MyIniFile::ConfirmWriteIni() { return MyAppDataUtil::ConfirmWriteFile(getIniFilePath()); }

// ---- the text ----------------------------------------------------------------

TIniText TIniText::Parse(std::string_view Text, bool IsEscaped) {
  TIniText ini;
  if (Text.substr(0, 3) == "\xEF\xBB\xBF")
    Text.remove_prefix(3);
  // A single "\r\n" anywhere decides for the whole text: Text() then ends each line that way, even
  // those that ended in "\n" alone.
  if (Text.find("\r\n") != std::string_view::npos)
    ini.LineEnd = "\r\n";
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find('\n', pos);
    // The last line may lack a line end. Its end is then the text size, pos goes one past it, and
    // the loop stops.
    if (end == std::string_view::npos)
      end = Text.size();
    std::string_view raw = Text.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r')
      raw.remove_suffix(1);

    size_t first = 0;
    while (first < raw.size() && IsBlank(raw[first]))
      ++first;
    std::string_view body = raw.substr(first);
    TLine line;
    line.Raw = std::string(raw);
    // Tested on the raw text, before decoding, so an escaped "\#" at the start of a line does not
    // make it a comment. Lines ahead of the first header go to the section without a header that
    // the list starts with.
    if (body.empty() || body.front() == ';' || body.front() == '#') {
      ini.SectionList.back().Lines.push_back(std::move(line));
      continue;
    }
    auto chars = Decode(body, IsEscaped);
    if (body.front() == '[') {
      auto close = std::find_if(chars.begin() + 1, chars.end(),
                                [](const TChar &c) { return c.C == ']' && !c.Escaped; });
      // Without a closing bracket the line is no header and goes on to the key test below: "[a=1"
      // becomes the key "[a" with the value "1".
      if (close != chars.end()) {
        TSection section;
        section.HasHeader = true;
        section.Header = std::string(raw);
        section.Name =
            TrimmedText(chars, 1, static_cast<size_t>(close - chars.begin()));
        section.IsEscaped = HasEscape(chars);
        ini.SectionList.push_back(std::move(section));
        continue;
      }
    }
    // The first unescaped "=" splits the line, so "a=b=c" is key "a" with value "b=c". With
    // escapes decoded, "a\=b=c" is key "a=b" with value "c". A line without one is kept as raw
    // text only.
    auto equals = std::find_if(chars.begin(), chars.end(),
                               [](const TChar &c) { return c.C == '=' && !c.Escaped; });
    if (equals != chars.end()) {
      size_t at = static_cast<size_t>(equals - chars.begin());
      line.IsKey = true;
      line.Key = TrimmedText(chars, 0, at);
      line.Value = TrimmedText(chars, at + 1, chars.size());
      line.IsEscaped = HasEscape(chars);
    }
    ini.SectionList.back().Lines.push_back(std::move(line));
  }
  return ini;
}

bool TIniText::HasVerbatimMark(std::string_view Text) {
  if (Text.substr(0, 3) == "\xEF\xBB\xBF")
    Text.remove_prefix(3);
  if (Text.substr(0, VerbatimMark.size()) != VerbatimMark)
    return false;
  std::string_view rest = Text.substr(VerbatimMark.size());
  // The mark counts only as a complete line; longer text that merely begins with it does not.
  return rest.empty() || rest.front() == '\r' || rest.front() == '\n';
}

// Once the mark is in the file, later reads take backslashes literally, so decoded lines are
// rewritten plainly first: the raw value "C:\\Data" becomes "C:\Data". What has no plain form,
// such as a value with a decoded line end, keeps its raw text.
void TIniText::MarkVerbatim() {
  for (auto &section : SectionList) {
    if (section.IsEscaped && IsWritableSection(section.Name)) {
      section.Header = "[" + section.Name + "]";
      section.IsEscaped = false;
    }
    for (auto &line : section.Lines)
      if (line.IsEscaped && IsWritableKey(line.Key) && IsWritableValue(line.Value)) {
        line.Raw = line.Key + "=" + line.Value;
        line.IsEscaped = false;
      }
  }
  auto &top = SectionList.front().Lines;
  // The mark must be the very first line, as HasVerbatimMark looks nowhere else. The test keeps a
  // second save from adding it again.
  if (top.empty() || top.front().Raw != VerbatimMark) {
    TLine mark;
    mark.Raw = std::string(VerbatimMark);
    top.insert(top.begin(), std::move(mark));
  }
}

std::string TIniText::Text() const {
  std::string text;
  for (const auto &section : SectionList) {
    if (section.HasHeader)
      text += section.Header + LineEnd;
    for (const auto &line : section.Lines)
      text += line.Raw + LineEnd;
  }
  return text;
}

// Names are compared exactly, case included. Sections of the same name are searched in turn and
// the first matching key wins. Keys above the first header are not found, and a key with nothing
// after "=" gives an empty text, not nullopt.
std::optional<std::string> TIniText::Get(const std::string &Section,
                                         const std::string &Key) const {
  for (const auto &section : SectionList) {
    if (!section.HasHeader || section.Name != Section)
      continue;
    for (const auto &line : section.Lines)
      if (line.IsKey && line.Key == Key)
        return line.Value;
  }
  return std::nullopt;
}

bool TIniText::Set(const std::string &Section, const std::string &Key, const std::string &Value) {
  if (!IsWritableSection(Section) || !IsWritableKey(Key) || !IsWritableValue(Value))
    return false;
  TLine made;
  made.IsKey = true;
  made.Key = Key;
  // Parse trims values too, so the value in memory is the one that the next read of the file will
  // give.
  made.Value = std::string(Trimmed(Value));
  made.Raw = Key + "=" + made.Value;
  TSection *target = nullptr;
  for (auto &section : SectionList) {
    if (!section.HasHeader || section.Name != Section)
      continue;
    for (auto &line : section.Lines)
      if (line.IsKey && line.Key == Key) {
        // An equal value leaves the line alone, with its own spacing around "=". A line with
        // escapes is replaced even then, by its plain form.
        if (line.Value != made.Value || line.IsEscaped)
          line = made;
        return true;
      }
    // The first section of that name takes a new key, but the loop goes on, since a later one may
    // already hold the key.
    if (!target)
      target = &section;
  }
  if (!target) {
    TSection section;
    section.HasHeader = true;
    section.Name = Section;
    section.Header = "[" + Section + "]";
    SectionList.push_back(std::move(section));
    target = &SectionList.back();
  }
  // After the last key, so blank lines and comments at its end stay there.
  auto last = std::find_if(target->Lines.rbegin(), target->Lines.rend(),
                           [](const TLine &line) { return line.IsKey; });
  // base() of the reverse iterator points just behind the last key: after "a=1", "b=2" and a blank
  // line, the new key lands before the blank. In a section without keys it goes to the top.
  target->Lines.insert(last.base(), std::move(made));
  return true;
}

// Works through all sections of that name. Removing just the first match would let Get find a
// duplicate further down and bring an old value back.
void TIniText::DeleteKey(const std::string &Section, const std::string &Key) {
  for (auto &section : SectionList)
    if (section.HasHeader && section.Name == Section)
      std::erase_if(section.Lines, [&](const TLine &line) {
        return line.IsKey && line.Key == Key;
      });
}

void TIniText::EraseSection(const std::string &Section) {
  // The header test protects the leading section, which front() and back() elsewhere rely on and
  // which holds the verbatim mark.
  std::erase_if(SectionList, [&](const TSection &section) {
    return section.HasHeader && section.Name == Section;
  });
}

bool TIniText::HasSection(const std::string &Section) const {
  return std::any_of(SectionList.begin(), SectionList.end(), [&](const TSection &section) {
    return section.HasHeader && section.Name == Section;
  });
}

std::vector<std::string> TIniText::Keys(const std::string &Section) const {
  std::vector<std::string> keys;
  for (const auto &section : SectionList)
    if (section.HasHeader && section.Name == Section)
      for (const auto &line : section.Lines)
        if (line.IsKey && std::find(keys.begin(), keys.end(), line.Key) == keys.end())
          keys.push_back(line.Key);
  return keys;
}

std::vector<std::string> TIniText::Sections() const {
  std::vector<std::string> names;
  for (const auto &section : SectionList)
    if (section.HasHeader && std::find(names.begin(), names.end(), section.Name) == names.end())
      names.push_back(section.Name);
  return names;
}

bool TIniText::IsWritableSection(std::string_view Section) {
  // A "]" in the name would end the header early when it is read back: "[a]b]" would give "a".
  return IsTrimmedName(Section) && Section.find(']') == Section.npos;
}

bool TIniText::IsWritableKey(std::string_view Key) {
  // Each refused form would be read back as something else: "=" would split the key early, ";" or
  // "#" in front would make a comment, and "[" could make a header.
  return IsTrimmedName(Key) && Key.find('=') == Key.npos && Key.front() != ';' &&
         Key.front() != '#' && Key.front() != '[';
}

bool TIniText::IsWritableValue(std::string_view Value) { return !HasLineEnd(Value); }

// ---- the settings object -----------------------------------------------------

TMyIniFile::TMyIniFile() : TMyIniFile(MyIniFile::getIniFilePath()) {}

TMyIniFile::TMyIniFile(std::string Path) : FilePath(std::move(Path)) {
  std::string text;
  // A missing or unreadable file leaves Data empty, so the reads give their defaults. Escapes are
  // decoded only in the file named ProgramFiles::IniFile, and only while it lacks the mark.
  if (ReadFile(FilePath, text) == TReadResult::Read)
    Data = TIniText::Parse(text, IsMarkedFile() && !TIniText::HasVerbatimMark(text));
}

bool TMyIniFile::IsMarkedFile() const {
  // Only the last name counts, so a file of that name in another folder is treated the same.
  return std::filesystem::path(FilePath).filename() == ProgramFiles::IniFile;
}

std::string TMyIniFile::ReadString(const std::string &Section, const std::string &Ident,
                                   const std::string &Default) const {
  return Data.Get(Section, Ident).value_or(Default);
}

int32_t TMyIniFile::ReadInteger(const std::string &Section, const std::string &Ident,
                                int32_t Default) const {
  int32_t value = 0;
  auto text = Data.Get(Section, Ident);
  // A missing key and a text that ReadWhole does not take both give Default.
  return text && MyNumberStr::ReadWhole(*text, value) ? value : Default;
}

int64_t TMyIniFile::ReadInt64(const std::string &Section, const std::string &Ident,
                              int64_t Default) const {
  int64_t value = 0;
  auto text = Data.Get(Section, Ident);
  return text && MyNumberStr::ReadWhole(*text, value) ? value : Default;
}

bool TMyIniFile::ReadBool(const std::string &Section, const std::string &Ident,
                          bool Default) const {
  int64_t value = 0;
  auto text = Data.Get(Section, Ident);
  // Any whole number other than 0 is true, so "2" reads as true just like the "1" that WriteBool
  // stores.
  return text && MyNumberStr::ReadWhole(*text, value) ? value != 0 : Default;
}

double TMyIniFile::ReadFloat(const std::string &Section, const std::string &Ident,
                             double Default) const {
  auto text = Data.Get(Section, Ident);
  double value = 0;
  return text && MyNumberStr::ReadFloat(*text, value) ? value : Default;
}

bool TMyIniFile::WriteString(const std::string &Section, const std::string &Ident,
                             const std::string &Value) {
  return Record({TEdit::Set, Section, Ident, Value});
}

void TMyIniFile::WriteInteger(const std::string &Section, const std::string &Ident,
                              int32_t Value) {
  WriteString(Section, Ident, MyNumberStr::getIntStr(Value));
}

void TMyIniFile::WriteInt64(const std::string &Section, const std::string &Ident, int64_t Value) {
  WriteString(Section, Ident, MyNumberStr::getIntStr(Value));
}

void TMyIniFile::WriteBool(const std::string &Section, const std::string &Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TMyIniFile::WriteFloat(const std::string &Section, const std::string &Ident, double Value) {
  WriteString(Section, Ident, MyNumberStr::getExactFloatStr(Value));
}

void TMyIniFile::DeleteKey(const std::string &Section, const std::string &Ident) {
  Record({TEdit::Delete, Section, Ident, {}});
}

void TMyIniFile::EraseSection(const std::string &Section) {
  Record({TEdit::Erase, Section, {}, {}});
}

bool TMyIniFile::SectionExists(const std::string &Section) const {
  return Data.HasSection(Section);
}

bool TMyIniFile::ValueExists(const std::string &Section, const std::string &Ident) const {
  return Data.Get(Section, Ident).has_value();
}

std::vector<std::string> TMyIniFile::ReadSection(const std::string &Section) const {
  return Data.Keys(Section);
}

bool TMyIniFile::Apply(TIniText &Text, const TEdit &Edit) {
  switch (Edit.Kind) {
  case TEdit::Set: return Text.Set(Edit.Section, Edit.Key, Edit.Value);
  case TEdit::Delete: Text.DeleteKey(Edit.Section, Edit.Key); return true;
  case TEdit::Erase: Text.EraseSection(Edit.Section); return true;
  }
  return false;
}

bool TMyIniFile::Record(TEdit Edit) {
  // Data is changed first, so a following read sees the new value at once. An edit that Set
  // refuses is not queued and cannot reach the file.
  if (!Apply(Data, Edit))
    return false;
  Edits.push_back(std::move(Edit));
  return true;
}

bool TMyIniFile::UpdateFile() {
  try {
    std::lock_guard guard(UpdateLock());
    if (!MyAppDataUtil::ConfirmWriteFile(FilePath))
      return false;
    // The edits go onto what the file holds now, not onto Data. If another object has saved key B
    // since this one loaded, writing key A here keeps that B.
    std::string text;
    TIniText current;
    switch (ReadFile(FilePath, text)) {
    case TReadResult::Read:
      current = TIniText::Parse(text, IsMarkedFile() && !TIniText::HasVerbatimMark(text));
      break;
    case TReadResult::Missing: break;
    // Never replace settings that could not be read by a part of them.
    case TReadResult::Failed: return false;
    }
    // Replayed in the order they were made, because it matters: MyIniList::Write erases a section
    // and then fills it again.
    for (const auto &edit : Edits)
      Apply(current, edit);
    if (IsMarkedFile())
      current.MarkVerbatim();
    if (!MyAtomicFile::Write(FilePath, current.Text(), 0600))
      return false;
    // Only a successful write empties the queue. After a failure the edits stay and the next call
    // tries them again. Data then takes over the merged text, including what others have saved.
    Edits.clear();
    Data = std::move(current);
    return true;
  } catch (...) {
    return false;
  }
}

// ---- lists ----------------------------------------------------------------------

std::vector<std::string> MyIniList::Read(const TMyIniFile &Ini, const std::string &Section,
                                         const std::string &Name) {
  const std::string prefix = Name + ".";
  const auto keys = static_cast<int32_t>(Ini.ReadSection(Section).size());
  // The stored count is capped by the number of keys, so a damaged value such as 1000000 in a
  // section of 3 keys costs at most 3 rounds. The count is a key itself, so an intact list stays
  // below the cap.
  const int32_t count = std::min(Ini.ReadInteger(Section, prefix + "Count", 0), keys);
  std::vector<std::string> list;
  for (int32_t i = 0; i < count; ++i) {
    std::string item = Ini.ReadString(Section, prefix + std::to_string(i), "");
    if (!item.empty())
      list.push_back(std::move(item));
  }
  return list;
}

void MyIniList::Write(TMyIniFile &Ini, const std::string &Section, const std::string &Name,
                      const std::vector<std::string> &List) {
  const std::string prefix = Name + ".";
  // Removes the items of a longer old list, and with them everything else in the section, so a
  // list needs a section of its own.
  Ini.EraseSection(Section);
  int32_t count = 0;
  for (const std::string &item : List)
    if (Ini.WriteString(Section, prefix + std::to_string(count), item))
      ++count;
  Ini.WriteInteger(Section, prefix + "Count", count);
}

} // namespace vm
