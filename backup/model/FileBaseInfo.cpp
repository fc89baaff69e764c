/*
 * Decides which files and folders the filter rules of a backup item let through, and turns rules
 * and kept editions into text. A file is tested separately against the include list and the
 * exclude list, while the folder tests look at "Path" rules alone, so whole branches can be
 * skipped early. Sizes travel as text inside the rules and are parsed at each test. The edition
 * functions write a map of paths and numbers as one marked string and read it back, with one
 * shared check for paths that would break the marks. The filter and edition functions keep no
 * state between calls.
 */
#include "backup/model/FileBaseInfo.h"

#include "foundation/MyFilePath.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace vm {

namespace {

// A size value; a text that is no number counts as 0.
int64_t SizeValue(const std::string &text) {
  int64_t value = 0;
  // The whole text has to be a number: "12" gives 12, while "12 KB", " 12" and a value beyond 64
  // bits give 0, because from_chars either fails or stops before the end.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return 0;
  return value;
}

bool IsEqualsOrBelow(const std::string &path, const std::string &rulePath) {
  return MyMatchMask::CheckEqualsOrChild(path, rulePath);
}

} // namespace

TFilterFileEntry TFilterFileEntry::Of(std::string fileName, int64_t fileSize) {
  TFilterFileEntry entry;
  // Reads the name before the next statement moves it away; in the other order the test would look
  // at a moved-from string.
  entry.IsHidden = !fileName.empty() && fileName.front() == '.';
  entry.FileName = std::move(fileName);
  entry.FileSize = fileSize;
  return entry;
}

// Size rules must hold together, while masks are alternatives to each other, and so are paths.
// With the masks *.txt and *.doc and the path /home/a, the file /home/a/x.doc passes, but
// /home/b/x.doc fails on the path. System and hidden rules have no effect here, and an empty list
// lets the file in.
bool FileFilterUtil::IsFileInclude(const std::string &FilePath, const TFilterFileEntry &entry,
                                   const TFileFilterList &FilterList) {
  bool hasMask = false, maskMatched = false;
  bool hasPath = false, pathMatched = false;
  for (const auto &rule : FilterList) {
    if (rule.FilterType == FilterType::SmallThan) {
      // The limit itself still passes: with 1000 in the rule, a file of 1000 bytes stays and one
      // of 1001 is refused.
      if (entry.FileSize > SizeValue(rule.FilterStr))
        return false;
    } else if (rule.FilterType == FilterType::LargerThan) {
      if (entry.FileSize < SizeValue(rule.FilterStr))
        return false;
    } else if (rule.FilterType == FilterType::Mask) {
      hasMask = true;
      if (!maskMatched)
        maskMatched = MyMatchMask::Check(entry.FileName, rule.FilterStr);
    } else if (rule.FilterType == FilterType::Path) {
      hasPath = true;
      if (!pathMatched)
        pathMatched = IsEqualsOrBelow(FilePath, rule.FilterStr);
    }
  }
  // A kind without rules sets no condition, which is why "has" and "matched" are tracked apart.
  return (!hasMask || maskMatched) && (!hasPath || pathMatched);
}

// One matching rule is enough. The size tests are strict, so a "Smallthan" rule of 1000 catches a
// file of 999 bytes but not one of 1000.
bool FileFilterUtil::IsFileExclude(const std::string &FilePath, const TFilterFileEntry &entry,
                                   const TFileFilterList &FilterList) {
  for (const auto &rule : FilterList) {
    const std::string &kind = rule.FilterType;
    if ((kind == FilterType::SmallThan && entry.FileSize < SizeValue(rule.FilterStr)) ||
        (kind == FilterType::LargerThan && entry.FileSize > SizeValue(rule.FilterStr)) ||
        (kind == FilterType::SystemFile && entry.IsSystem) ||
        (kind == FilterType::HiddenFile && entry.IsHidden) ||
        (kind == FilterType::Mask && MyMatchMask::Check(entry.FileName, rule.FilterStr)) ||
        (kind == FilterType::Path && IsEqualsOrBelow(FilePath, rule.FilterStr)))
      return true;
  }
  return false;
}

// With the rule /home/a/docs, both /home and /home/a/docs/old pass, and /home/b does not. If /home
// failed, a walk from the top would not get down to docs; files directly in /home are still
// refused by IsFileInclude. Masks and sizes are ignored, since they describe files.
bool FileFilterUtil::IsFolderInclude(const std::string &FolderPath,
                                     const TFileFilterList &FilterList) {
  bool hasPath = false;
  for (const auto &rule : FilterList) {
    if (rule.FilterType != FilterType::Path)
      continue;
    hasPath = true;
    // The folder is the rule's path, lies below it, or lies on the way down
    // to it.
    if (IsEqualsOrBelow(FolderPath, rule.FilterStr) ||
        MyMatchMask::CheckChild(rule.FilterStr, FolderPath))
      return true;
  }
  return !hasPath;
}

// A parent of an excluded path is not excluded itself, because its other contents may still be
// wanted.
bool FileFilterUtil::IsFolderExclude(const std::string &FolderPath,
                                     const TFileFilterList &FilterList) {
  return std::any_of(FilterList.begin(), FilterList.end(), [&](const TFileFilterInfo &rule) {
    return rule.FilterType == FilterType::Path && IsEqualsOrBelow(FolderPath, rule.FilterStr);
  });
}

bool FileFilterUtil::getIsEquals(const TFileFilterList &FilterList1,
                                 const TFileFilterList &FilterList2) {
  if (FilterList1.size() != FilterList2.size())
    return false;
  // Sorts copies, so the callers' order survives. Repeats count: A, A, B differs from A, B, B
  // although both hold the same two rules.
  TFileFilterList first = FilterList1, second = FilterList2;
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  return first == second;
}

std::vector<std::string> FileFilterUtil::getStringList(const TFileFilterList &FilterList) {
  std::vector<std::string> texts;
  for (const auto &rule : FilterList) {
    const std::string &kind = rule.FilterType;
    if (kind == FilterType::SmallThan)
      texts.push_back("Smaller Than  " + MySize::getFileSizeStr(SizeValue(rule.FilterStr)));
    else if (kind == FilterType::LargerThan)
      texts.push_back("Larger Than  " + MySize::getFileSizeStr(SizeValue(rule.FilterStr)));
    else if (kind == FilterType::SystemFile)
      texts.push_back("System Files");
    else if (kind == FilterType::HiddenFile)
      texts.push_back("Hidden Files");
    else if (kind == FilterType::Mask)
      texts.push_back(rule.FilterStr);
    else if (kind == FilterType::Path) {
      std::error_code error;
      // The error_code form reports a missing or unreadable path as no folder instead of throwing,
      // so its text is shown without "*.*".
      bool isFolder = std::filesystem::is_directory(rule.FilterStr, error);
      texts.push_back(isFolder ? MyFilePath::getPath(rule.FilterStr) + "*.*" : rule.FilterStr);
    }
  }
  return texts;
}

std::string FileFilterUtil::getFilterStr(const TFileFilterList &FilterList) {
  // Masks and paths are the user's texts: each line is escaped.
  std::vector<std::string> lines;
  for (const auto &text : getStringList(FilterList))
    lines.push_back(MyHtmlHintShowStr::EscapeHtml(text));
  return MyHtmlHintShowStr::getStrListHint(lines);
}

void TBackupConfigInfo::SetSyncInfo(bool isAutoSync, int32_t syncTimeType, int32_t syncTimeValue) {
  IsAuctoSync = isAutoSync;
  SyncTimeType = syncTimeType;
  SyncTimeValue = syncTimeValue;
}

void TBackupConfigInfo::SetScheduleInfo(int32_t scheduleType, int32_t scheduleValue1,
                                        int32_t scheduleValue2) {
  ScheduleType = scheduleType;
  ScheduleValue1 = scheduleValue1;
  ScheduleValue2 = scheduleValue2;
}

void TBackupConfigInfo::SetEncryptInfo(bool isEncrypt, std::string password,
                                       std::string passwordHint) {
  IsEncrypt = isEncrypt;
  Password = std::move(password);
  PasswordHint = std::move(passwordHint);
}

void TBackupConfigInfo::SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
  // Stored as given, like the values of the other setters, so a limit such as MaxKeepEditionCount
  // has to be applied by the caller.
  IsKeepDeleted = isKeepDeleted;
  KeepEditionCount = keepEditionCount;
}

void TBackupConfigInfo::SetEmailInfo(bool isSendEmail, std::string emailAddress) {
  IsSendEmail = isSendEmail;
  EmailAddress = std::move(emailAddress);
}

// A mark inside a path would make SetStr split at the wrong place and read back another path or
// number.
bool FileEditionUtil::IsCarried(const std::string &FilePath) {
  return !FilePath.empty() && FilePath.find(EntrySplit) == std::string::npos &&
         FilePath.find(NumberSplit) == std::string::npos;
}

bool FileEditionUtil::Add(TFileEditionHash &FileEditionHash, const std::string &FilePath,
                          int32_t EditionNum) {
  if (!IsCarried(FilePath))
    return false;
  // Assigning through the key replaces an earlier number, so a path has at most one edition.
  FileEditionHash[FilePath] = TFileEditionInfo{FilePath, EditionNum};
  return true;
}

// Entries follow the path order of the map, so equal maps give equal texts. The check is repeated
// because a map can be filled without going through Add.
std::string FileEditionUtil::getStr(const TFileEditionHash &FileEditionHash) {
  std::string text;
  for (const auto &[path, edition] : FileEditionHash) {
    if (!IsCarried(path))
      continue;
    if (!text.empty())
      text += EntrySplit;
    text += path + NumberSplit + std::to_string(edition.EditionNum);
  }
  return text;
}

// Adds to what the map already holds, so an exact copy needs an empty map. When a path occurs
// twice, the later number wins.
void FileEditionUtil::SetStr(const std::string &Text, TFileEditionHash &FileEditionHash) {
  for (const auto &piece : MySplitStr::getList(Text, EntrySplit)) {
    auto parts = MySplitStr::getList(piece, NumberSplit);
    // An empty path drops out of the split and leaves one part: skipped.
    if (parts.size() != 2)
      continue;
    int32_t number = 0;
    const std::string &digits = parts[1];
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A damaged number such as "3x" keeps the path with edition 0 instead of dropping the entry.
    if (error != std::errc() || end != digits.data() + digits.size())
      number = 0;
    Add(FileEditionHash, parts[0], number);
  }
}

} // namespace vm
