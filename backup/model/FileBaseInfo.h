#pragma once
// The value types that travel between the Add Backup Items dialog, the
// backup model and the engine: the options of one backup item, its include
// and exclude filter rules with the tests a file or folder must pass, and
// the kept editions chosen for a restore. Plain data: whoever holds one
// owns it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vm {

// One filter rule: its kind and its value.
struct TFileFilterInfo {
  TFileFilterInfo() = default;
  TFileFilterInfo(std::string filterType, std::string filterStr)
      : FilterType(std::move(filterType)), FilterStr(std::move(filterStr)) {}

  std::string FilterType;
  std::string FilterStr;

  bool operator==(const TFileFilterInfo &) const = default;
  auto operator<=>(const TFileFilterInfo &) const = default;
};

// The kinds of rule.
namespace FilterType {
inline constexpr const char *SmallThan = "Smallthan";
inline constexpr const char *LargerThan = "LargerThan";
inline constexpr const char *SystemFile = "SystemFile";
inline constexpr const char *HiddenFile = "HiddenFile";
inline constexpr const char *Mask = "Mask";
inline constexpr const char *Path = "Path";
} // namespace FilterType

// Rules in the user's order.
using TFileFilterList = std::vector<TFileFilterInfo>;

// What the filters see of a listed file. On Linux a hidden file is one
// whose name starts with a dot, and no file carries the system attribute.
struct TFilterFileEntry {
  std::string FileName;
  int64_t FileSize = 0;
  bool IsHidden = false;
  bool IsSystem = false;

  static TFilterFileEntry Of(std::string fileName, int64_t fileSize);
};

class FileFilterUtil {
public:
  static bool IsFileInclude(const std::string &FilePath, const TFilterFileEntry &entry,
                            const TFileFilterList &FilterList);
  static bool IsFileExclude(const std::string &FilePath, const TFilterFileEntry &entry,
                            const TFileFilterList &FilterList);
  static bool IsFolderInclude(const std::string &FolderPath, const TFileFilterList &FilterList);
  static bool IsFolderExclude(const std::string &FolderPath, const TFileFilterList &FilterList);

  static TFileFilterList getCloneFilter(const TFileFilterList &FilterList) { return FilterList; }
  // Same rules, counted with their repeats, in any order.
  static bool getIsEquals(const TFileFilterList &FilterList1, const TFileFilterList &FilterList2);
  // The texts hints show for the rules.
  static std::vector<std::string> getStringList(const TFileFilterList &FilterList);
  static std::string getFilterStr(const TFileFilterList &FilterList);
};

// How many kept editions the job dialog offers, and its first choice.
inline constexpr int32_t DefaultKeepEditionCount = 5;
inline constexpr int32_t MaxKeepEditionCount = 999999;

// The options of one backup item, as the dialog makes them.
struct TBackupConfigInfo {
  bool IsBackupupNow = false;
  bool IsAuctoSync = false;
  int32_t SyncTimeType = 0;
  int32_t SyncTimeValue = 0;
  int32_t ScheduleType = 0;
  int32_t ScheduleValue1 = 0;
  int32_t ScheduleValue2 = 0;
  bool IsEncrypt = false;
  std::string Password; // plain, in memory only
  std::string PasswordHint;
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
  TFileFilterList IncludeFilterList;
  TFileFilterList ExcludeFilterList;
  bool IsSendEmail = false;
  std::string EmailAddress;

  void SetIsBackupNow(bool isBackupNow) { IsBackupupNow = isBackupNow; }
  void SetSyncInfo(bool isAutoSync, int32_t syncTimeType, int32_t syncTimeValue);
  void SetScheduleInfo(int32_t scheduleType, int32_t scheduleValue1, int32_t scheduleValue2);
  void SetEncryptInfo(bool isEncrypt, std::string password, std::string passwordHint);
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount);
  void SetIncludeFilterList(TFileFilterList list) { IncludeFilterList = std::move(list); }
  void SetExcludeFilterList(TFileFilterList list) { ExcludeFilterList = std::move(list); }
  void SetEmailInfo(bool isSendEmail, std::string emailAddress);
};

// A kept edition chosen for a restore.
struct TFileEditionInfo {
  std::string FilePath;
  int32_t EditionNum = 0;
  bool operator==(const TFileEditionInfo &) const = default;
};

// Keyed by file path.
using TFileEditionHash = std::map<std::string, TFileEditionInfo>;
using TFileEditionList = std::vector<TFileEditionInfo>;

// The edition list text: path "<i>" number, entries joined by "<f>".
class FileEditionUtil {
public:
  static constexpr const char *EntrySplit = "<f>";
  static constexpr const char *NumberSplit = "<i>";

  // Paths that hold a marker cannot be carried by the text and are left
  // out, so a restore request never names a file that does not exist.
  static std::string getStr(const TFileEditionHash &FileEditionHash);
  static void SetStr(const std::string &Text, TFileEditionHash &FileEditionHash);
  // Adds or replaces an entry; false (nothing added) for a path the text
  // cannot carry.
  static bool Add(TFileEditionHash &FileEditionHash, const std::string &FilePath,
                  int32_t EditionNum);
  static bool IsCarried(const std::string &FilePath);
};

} // namespace vm
