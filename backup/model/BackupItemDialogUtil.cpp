/*
 * Holds the logic behind the backup item dialogs, apart from any window: the order and text of
 * filter rows, the checks made on OK, the repair of include rules and the remembered defaults.
 * Filter rows stay sorted because AddRule finds the place of each new row by its kind. The OK
 * check stops at the first problem and names the page that shows it. Defaults go to and come from
 * one ini section, without the password.
 */
#include "backup/model/BackupItemDialogUtil.h"

#include "backup/model/MyBackupPlaceUtil.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyIniFile.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <unistd.h>

namespace vm {

namespace {

// The whole text must be a number: "1048576" is taken, while "", "12KB" and a value too large for
// 64 bits give 0.
int64_t SizeOf(const std::string &text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The rule path and the source meet: equal, or one lies below the other.
bool Touches(const std::string &rulePath, const std::string &source) {
  // Both directions count, since a rule may pick a part of the source or cover a folder above it.
  return MyMatchMask::CheckEqualsOrChild(rulePath, source) ||
         MyMatchMask::CheckChild(source, rulePath);
}

} // namespace

// ---- filter rows ---------------------------------------------------------------

int FilterRowUtil::getKindOrder(const std::string &FilterType) {
  // The position in this array is the sort key of the rows. The 5 returned for path rules and
  // unknown kinds puts them behind all others, so a new kind needs the array, the loop bound and
  // the limits 4 and 5 below changed together.
  static const char *const order[] = {FilterType::SmallThan, FilterType::LargerThan,
                                      FilterType::SystemFile, FilterType::HiddenFile,
                                      FilterType::Mask};
  for (int i = 0; i < 5; ++i)
    if (FilterType == order[i])
      return i;
  return 5;
}

size_t FilterRowUtil::FindMaskTypeIndex(const TFileFilterList &Rows,
                                        const std::string &FilterType) {
  int kind = getKindOrder(FilterType);
  if (kind >= 5)
    return Rows.size();
  // Stops at the first row of a later kind, so equal kinds keep their order of entry. With rows
  // small-than, hidden, mask, a system-file rule (2) goes before hidden (3), at index 1.
  for (size_t i = 0; i < Rows.size(); ++i)
    if (getKindOrder(Rows[i].FilterType) > kind)
      return i;
  return Rows.size();
}

void FilterRowUtil::RemoveMaskType(TFileFilterList &Rows, const std::string &FilterType) {
  std::erase_if(Rows, [&](const TFileFilterInfo &row) { return row.FilterType == FilterType; });
}

void FilterRowUtil::RemoveMask(TFileFilterList &Rows, const std::string &MaskStr) {
  std::erase_if(Rows, [&](const TFileFilterInfo &row) {
    return row.FilterType == FilterType::Mask && row.FilterStr == MaskStr;
  });
}

// Masks are unique by their text and the four kinds before them by kind, so adding one again
// replaces the old row. Path rules are appended without a test for duplicates, and unknown kinds
// are ignored.
void FilterRowUtil::AddRule(TFileFilterList &Rows, const TFileFilterInfo &Rule) {
  const std::string &kind = Rule.FilterType;
  if (kind == FilterType::Path) {
    Rows.push_back(Rule);
    return;
  }
  if (kind == FilterType::Mask)
    RemoveMask(Rows, Rule.FilterStr);
  else if (getKindOrder(kind) < 4)
    RemoveMaskType(Rows, kind);
  else
    return;
  // The index is looked up after the removal, which may have shifted the rows.
  Rows.insert(Rows.begin() + static_cast<std::ptrdiff_t>(FindMaskTypeIndex(Rows, kind)), Rule);
}

TFileFilterList FilterRowUtil::getDefaultExclude() {
  TFileFilterList rows;
  // The order of these calls does not matter: the system-file row is added second but sorts in
  // front of the hidden-file row.
  AddRule(rows, {FilterType::HiddenFile, ""});
  AddRule(rows, {FilterType::SystemFile, ""});
  return rows;
}

std::string FilterRowUtil::getRowText(const TFileFilterInfo &Rule) {
  const std::string &kind = Rule.FilterType;
  if (kind == FilterType::SmallThan)
    return "Smaller Than " + MySize::getFileSizeStr(SizeOf(Rule.FilterStr));
  if (kind == FilterType::LargerThan)
    return "Larger Than " + MySize::getFileSizeStr(SizeOf(Rule.FilterStr));
  if (kind == FilterType::SystemFile)
    return "System Files";
  if (kind == FilterType::HiddenFile)
    return "Hidden Files";
  if (kind == FilterType::Path) {
    // With an error code, a path that is missing or cannot be read does not throw; it is shown as
    // plain text like a file.
    std::error_code error;
    if (std::filesystem::is_directory(Rule.FilterStr, error))
      return MyFilePath::getPath(Rule.FilterStr) + "*.*";
  }
  return Rule.FilterStr;
}

std::vector<std::string> FilterRowUtil::getPathList(const TFileFilterList &Rows) {
  std::vector<std::string> paths;
  for (const auto &row : Rows)
    if (row.FilterType == FilterType::Path)
      paths.push_back(row.FilterStr);
  return paths;
}

// ---- passwords ------------------------------------------------------------------

bool BackupPasswordUtil::IsPrintableAscii(const std::string &Password) {
  // An empty password passes here, so Check tests for that first. Space is allowed, a tab is not,
  // and neither is "é", whose UTF-8 bytes C3 A9 both lie above 7E.
  return std::all_of(Password.begin(), Password.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u <= 0x7E;
  });
}

// ---- OK -------------------------------------------------------------------------

TSelectBackupCheckResult SelectBackupItemUtil::Check(const TSelectBackupCheck &Values) {
  TSelectBackupCheckResult result;
  auto fail = [&](const char *text, TSelectBackupPage page, bool required) {
    result.IsOk = false;
    result.Warning = text;
    result.Page = page;
    result.ShowRequired = required;
    return result;
  };
  // The tests for sources and destinations apply only when an item is added; a change to an
  // existing item goes straight to the password tests.
  if (Values.IsAddItem && !Values.HasSource)
    return fail(NoSourceText, TSelectBackupPage::Files, false);
  if (Values.IsAddItem && !Values.HasDestination)
    return fail(NoDestinationText, TSelectBackupPage::BackupTo, false);
  if (Values.IsAddItem) {
    auto refuse = [&](const char *text, const std::string &des, const std::string &source) {
      std::string warning = text;
      // Each text given to refuse must hold both %1 and %2: replace throws when find comes back
      // with no position.
      warning.replace(warning.find("%1"), 2, des);
      warning.replace(warning.find("%2"), 2, source);
      result.IsOk = false;
      result.Warning = warning;
      result.Page = TSelectBackupPage::BackupTo;
      return result;
    };
    for (const auto &source : Values.SourceList) {
      // Overlap is tested against local destinations alone, and before the test for existing
      // items, so a pair that fails both gets the overlap warning.
      for (const auto &des : Values.LocalDesList) {
        if (MyBackupPlaceUtil::getIsOverlapping(des, source))
          return refuse(MyBackupPlaceUtil::getIsDesInSource(des, source) ? InsideSourceText
                                                                          : InsideDestinationText,
                        des, source);
      }
      // An item can already exist on either kind of destination, so both lists are joined. Without
      // a callback this test is skipped.
      std::vector<std::string> all = Values.LocalDesList;
      all.insert(all.end(), Values.NetworkDesList.begin(), Values.NetworkDesList.end());
      for (const auto &des : all)
        if (Values.IsExistingItem && Values.IsExistingItem(des, source))
          return refuse(ExistingItemText, des, source);
    }
  }
  // Runs when adding and when editing. The empty test comes first, as two empty passwords would
  // match.
  if (Values.IsEncrypt) {
    if (Values.Password.empty())
      return fail(NoPasswordText, TSelectBackupPage::Advanced, true);
    if (Values.Password != Values.Password2)
      return fail(NotMatchedText, TSelectBackupPage::Advanced, true);
    if (!BackupPasswordUtil::IsPrintableAscii(Values.Password))
      return fail(BackupPasswordUtil::NotAsciiText, TSelectBackupPage::Advanced, true);
  }
  return result;
}

// Fits the include rules to a changed choice of sources. With sources /a and /b and path rules
// /a/docs and /old, /old is dropped, /a/docs stays and /b is added. Rules of other kinds are kept
// in their order.
TFileFilterList SelectBackupItemUtil::RepairIncludeList(
    const TFileFilterList &IncludeList, const std::vector<std::string> &SourcePathList) {
  if (SourcePathList.empty())
    return IncludeList;
  TFileFilterList repaired;
  for (const auto &rule : IncludeList) {
    if (rule.FilterType == FilterType::Path &&
        std::none_of(SourcePathList.begin(), SourcePathList.end(),
                     [&](const std::string &source) { return Touches(rule.FilterStr, source); }))
      continue;
    repaired.push_back(rule);
  }
  // This looks at the rules that survived, including sources added in earlier rounds, so a source
  // below one already added gets no rule of its own.
  for (const auto &source : SourcePathList) {
    bool reached = std::any_of(repaired.begin(), repaired.end(), [&](const TFileFilterInfo &rule) {
      return rule.FilterType == FilterType::Path && Touches(rule.FilterStr, source);
    });
    if (!reached)
      repaired.emplace_back(FilterType::Path, source);
  }
  // When each remaining path rule is just a source itself, the path rules narrow nothing and are
  // all removed. A list that came without path rules therefore ends without them again. One
  // narrower rule, such as /a/docs, keeps them all.
  bool onlySources = std::all_of(repaired.begin(), repaired.end(), [&](const TFileFilterInfo &r) {
    return r.FilterType != FilterType::Path ||
           std::find(SourcePathList.begin(), SourcePathList.end(), r.FilterStr) !=
               SourcePathList.end();
  });
  if (onlySources)
    std::erase_if(repaired,
                  [](const TFileFilterInfo &r) { return r.FilterType == FilterType::Path; });
  return repaired;
}

std::vector<std::string> SelectBackupItemUtil::getStorageFolders(
    const std::vector<std::string> &DriverRoots,
    const std::function<bool(const std::string &)> &IsWritable) {
  std::vector<std::string> folders;
  // Only builds the paths, in the order of the roots; no folder is created here.
  for (const auto &root : DriverRoots)
    if (IsWritable(root))
      folders.push_back(MyFilePath::getPath(root) + StorageFolderName);
  return folders;
}

bool SelectBackupItemUtil::IsWritableFolder(const std::string &Path) {
  std::error_code error;
  // Making an entry in a folder takes both write and search permission, hence the two flags. A
  // path that cannot be examined counts as not writable.
  return std::filesystem::is_directory(Path, error) && ::access(Path.c_str(), W_OK | X_OK) == 0;
}

// ---- remembered defaults ----------------------------------------------------------

void TBackupParams::Read(const TMyIniFile &Ini) {
  // The last argument is the value used when the key is absent. The key names must match those in
  // Write, or a remembered choice is lost.
  ScheduleType = Ini.ReadInteger(Section, "cbbSchedule", 2);
  ScheduleValue1 = Ini.ReadInteger(Section, "ScheduleValue1", 0);
  ScheduleValue2 = Ini.ReadInteger(Section, "ScheduleValue2", 0);
  IsAutoSync = Ini.ReadBool(Section, "ChkSyncTime", true);
  SyncType = Ini.ReadInteger(Section, "cbbSyncTime", 1);
  SyncValue = Ini.ReadInteger(Section, "seSyncTime", 1);
  IsSaveDeleted = Ini.ReadBool(Section, "chkIsKeepDeleted", true);
  SaveEdition = Ini.ReadInteger(Section, "seKeepEditionCount", 5);
  IsEncrypted = Ini.ReadBool(Section, "chkIsEncrypt", false);
  // The password is not read from the file, and one left in this object is cleared, so the user
  // has to enter it anew.
  Password.clear();
  PasswrodHint = Ini.ReadString(Section, "edtEncPasswordHint", "");
}

void TBackupParams::Write(TMyIniFile &Ini) const {
  Ini.WriteInteger(Section, "cbbSchedule", ScheduleType);
  Ini.WriteInteger(Section, "ScheduleValue1", ScheduleValue1);
  Ini.WriteInteger(Section, "ScheduleValue2", ScheduleValue2);
  Ini.WriteBool(Section, "ChkSyncTime", IsAutoSync);
  Ini.WriteInteger(Section, "cbbSyncTime", SyncType);
  Ini.WriteInteger(Section, "seSyncTime", SyncValue);
  Ini.WriteBool(Section, "chkIsKeepDeleted", IsSaveDeleted);
  Ini.WriteInteger(Section, "seKeepEditionCount", SaveEdition);
  Ini.WriteBool(Section, "chkIsEncrypt", IsEncrypted);
  // Removes a password that the file may still hold; the hint alone is stored, as readable text.
  Ini.DeleteKey(Section, "edtEncPassword");
  Ini.WriteString(Section, "edtEncPasswordHint", PasswrodHint);
}

} // namespace vm
