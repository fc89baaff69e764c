/*
 * Declares one class for each kind of edit to the stored backup data, so an edit can be built on
 * one thread and applied later on another. The caller passes the keys to the constructor and the
 * new values to the setters, and Update applies them. The base classes share the lookup, going
 * from the destination list to one destination, its item list, one item, and then a filter list or
 * resume mark. Each Find step leaves its nodes in protected fields, which may be used only after
 * the step returns true. Reading is kept apart, in the log reader and the start-up handle.
 */
#pragma once
// The backup section of the XML store, "mbif" under the document element
// (and the e-mail element "semif" beside it): destinations, their items
// with options, filters and resume marks, each item's log, the speed limit
// and the real-backup flag. The writers are XML changes, run on the XML
// thread under the XML lock; a writer whose destination or item element is
// missing changes nothing but the containers it finds or creates. The
// start-up reader fills the model and the views through the read handles
// of the backup operations and never writes the section back (apart from
// merging duplicate destination elements into the first).

#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/MyDatetime.h"
#include "foundation/MyXmlUtil.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vm {

namespace BackupXml {
// These strings are the stored format. Changing one hides the values that existing stores hold
// under the old tag, so treat them as fixed and only add new ones.
inline constexpr const char *Section = "mbif";
inline constexpr const char *DesList = "dil";
inline constexpr const char *DesID = "did";
inline constexpr const char *DesType = "dit";
// Unlike the names around them, this and DesTypeNetwork are values of the type, not tags. They are
// stored as text and must match exactly.
inline constexpr const char *DesTypeLocal = "Local";
inline constexpr const char *DesTypeNetwork = "Network";
inline constexpr const char *ItemList = "bil";
inline constexpr const char *BackupPath = "bp";
inline constexpr const char *IsFile = "if";
inline constexpr const char *IsCompleted = "ic";
inline constexpr const char *IsBackupNow = "ibn";
inline constexpr const char *IsAutoSync = "ias";
inline constexpr const char *SyncTimeType = "stt";
inline constexpr const char *SyncTimeValue = "stv";
inline constexpr const char *LastSyncTime = "lst";
inline constexpr const char *ScheduleType = "st";
inline constexpr const char *ScheduleValue1 = "sv1";
inline constexpr const char *ScheduleValue2 = "sv2";
inline constexpr const char *IsEncrypt = "ie";
inline constexpr const char *PasswordHint = "ph";
inline constexpr const char *Password = "pw";
inline constexpr const char *IsKeepDeleted = "ikd";
inline constexpr const char *KeepEditionCount = "kec";
inline constexpr const char *FileCount = "fc";
inline constexpr const char *ItemSize = "is";
inline constexpr const char *CompletedSize = "cs";
inline constexpr const char *IsSendEmail = "iseml";
inline constexpr const char *EmailAddress = "eaddr";
inline constexpr const char *ContinusList = "bcl";
inline constexpr const char *FilePath = "fp";
inline constexpr const char *FileSize = "fs";
inline constexpr const char *FileTime = "ft";
inline constexpr const char *IncludeFilterList = "ifl";
inline constexpr const char *ExcludeFilterList = "efl";
// The same text as FileTime. The tag alone does not tell a filter type from a file time; only the
// list around it does, so look it up from the filter's own element.
inline constexpr const char *FilterType = "ft";
inline constexpr const char *FilterValue = "fv";
inline constexpr const char *CompletedDateLogList = "bcdll";
inline constexpr const char *BackupDate = "bd";
inline constexpr const char *CompletedFileLogList = "bcfll";
inline constexpr const char *BackupTime = "bt";
inline constexpr const char *IncompletedLogList = "bicll";
inline constexpr const char *LinkLogList = "blnfl";
inline constexpr const char *LinkTarget = "blt";
inline constexpr const char *Speed = "bs";
inline constexpr const char *IsLimit = "il";
inline constexpr const char *LimitType = "lt";
inline constexpr const char *LimitValue = "lv";
inline constexpr const char *IsBackupReal = "rb";
// The destination's identity has its own tag, apart from the source's below, because one
// destination can hold items whose sources lie on different file systems.
inline constexpr const char *DesFileSystemID = "dfsi";
inline constexpr const char *SourceFileSystemID = "sfsi";
inline constexpr const char *SendEmailSection = "semif";

inline constexpr int MaxDateCount = 10;
inline constexpr int MaxDateFileCount = 100;
// Taking 20 entries from a list of 100 leaves 80. Keep this value below MaxDateFileCount, or one
// removal would empty the list.
inline constexpr int DateFileRemoveCount = 20;
inline constexpr int MaxIncompletedCount = 1000;
inline constexpr int MaxLinkLogCount = 1000;
} // namespace BackupXml

// The in-memory copy of the real-backup flag that the usage report reads.
class MyBackupRealInfo {
public:
  // The atomic makes a single load or store whole across threads, but a read followed by a set is
  // still two steps that another thread can come between.
  static bool getIsBackupReal() { return Flag().load(); }
  // Changes memory only. The stored flag is the business of TBackupSetReallyXml.
  static void SetIsBackupReal(bool value) { Flag().store(value); }

private:
  // Both accessors go through this reference, so it has to name the same object on every call.
  static std::atomic<bool> &Flag();
};

// The schedule of an item stored before schedules existed.
struct TBackupScheduleInfo {
  int32_t ScheduleType = 0;
  int32_t ScheduleValue1 = 0;
  int32_t ScheduleValue2 = 0;
  // Compares all three fields, and a field added later joins in by itself. Type 1 with values 2
  // and 0 differs from type 1 with values 2 and 3, even if a type makes no use of its second
  // value.
  bool operator==(const TBackupScheduleInfo &) const = default;
};

// Bridges the old settings (auto-sync flag, sync type and sync value) to the newer triple of a
// type and two values. It holds no state, so the result depends on the arguments alone.
class BackupOldScheduleUtil {
public:
  static TBackupScheduleInfo Convert(bool IsAutoSync, int32_t SyncTimeType,
                                     int32_t SyncTimeValue);
};

// ---- destinations ----------------------------------------------------------

class TDesItemChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mbif" and "dil"; false without a store.
  bool FindDesList();
  // Filled by FindDesList when the change runs, not when it is built, because changes applied in
  // between may have altered the tree.
  TXmlNode MbifNode, DilNode;
};

// Keeps the destination's ID rather than its node. An earlier change may have removed the element
// by the time this one runs, and a fresh lookup notices that where a kept node would not.
class TDesItemWriteXml : public TDesItemChangeXml {
public:
  // Takes the string by value and moves it in, so the change owns its key and does not depend on
  // the caller's string staying alive.
  explicit TDesItemWriteXml(std::string desItemID) : DesItemID(std::move(desItemID)) {}

protected:
  // False when the destination element is missing.
  bool FindDesItem();
  std::string DesItemID;
  TXmlNode DesItemNode;
};

// Shares the adding between both kinds of destination and leaves just the type to the subclass.
// The pure virtual below keeps this class from being created on its own.
class TDesItemAddXml : public TDesItemWriteXml {
public:
  using TDesItemWriteXml::TDesItemWriteXml;
  void Update() override;

protected:
  // Takes no argument, so an override has only the inherited fields to work with. DesItemNode must
  // therefore be set before this is called.
  virtual void AddDesType() = 0;
};

class TDesItemAddLocalXml final : public TDesItemAddXml {
public:
  using TDesItemAddXml::TDesItemAddXml;

protected:
  void AddDesType() override;
};

class TDesItemAddNetworkXml final : public TDesItemAddXml {
public:
  using TDesItemAddXml::TDesItemAddXml;

protected:
  void AddDesType() override;
};

// The items are nested in the destination element, so taking that element out also takes their
// filters, resume marks and logs.
class TDesItemRemoveXml final : public TDesItemWriteXml {
public:
  using TDesItemWriteXml::TDesItemWriteXml;
  void Update() override;
};

// An empty identity removes the element: stores without one skip the test.
class TDesItemSetFileSystemIDXml final : public TDesItemWriteXml {
public:
  using TDesItemWriteXml::TDesItemWriteXml;
  void SetFileSystemID(std::string value) { FileSystemID = std::move(value); }
  void Update() override;

private:
  // Starts empty, so a change run without a call to the setter acts as a removal.
  std::string FileSystemID;
};

// ---- items -----------------------------------------------------------------

class TBackupWriteXml : public TDesItemWriteXml {
public:
  using TDesItemWriteXml::TDesItemWriteXml;

protected:
  // The destination element and its "bil"; false when it is missing.
  bool FindItemList();
  TXmlNode BilNode;
};

// An item is identified by destination and path together. The same folder backed up to
// destinations A and B is two items, and a change to one leaves the other alone.
class TBackupItemWriteXml : public TBackupWriteXml {
public:
  TBackupItemWriteXml(std::string desItemID, std::string backupPath)
      : TBackupWriteXml(std::move(desItemID)), BackupPath(std::move(backupPath)) {}

protected:
  // Builds on the destination and item-list lookups. On false, BackupItemNode must not be used.
  bool FindBackupItem();
  // Inside these classes the plain name means this field. The tag of the same name has to be
  // written BackupXml::BackupPath, and the same goes for IsFile, Password and the other shared
  // names.
  std::string BackupPath;
  TXmlNode BackupItemNode;
};

// Carries a full set of item values. The setters are independent and may come in any order; a
// group that is not set keeps the defaults below.
class TBackupItemAddXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetIsFile(bool value) { IsFile = value; }
  void SetIsCompleted(bool value) { IsCompleted = value; }
  void SetIsBackupNow(bool value) { IsBackupNow = value; }
  void SetAutoSyncInfo(bool isAutoSync, TDateTime lastSyncTime) {
    IsAutoSync = isAutoSync;
    LastSyncTime = lastSyncTime;
  }
  void SetSyncTimeInfo(int32_t type, int32_t value) {
    SyncTimeType = type;
    SyncTimeValue = value;
  }
  void SetScheduleInfo(int32_t type, int32_t value1, int32_t value2) {
    ScheduleType = type;
    ScheduleValue1 = value1;
    ScheduleValue2 = value2;
  }
  void SetEncryptInfo(bool isEncrypt, std::string password, std::string passwordHint) {
    IsEncrypt = isEncrypt;
    Password = std::move(password);
    PasswordHint = std::move(passwordHint);
  }
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
    IsKeepDeleted = isKeepDeleted;
    KeepEditionCount = keepEditionCount;
  }
  // Sizes are 64-bit because a 32-bit count of bytes ends just under 2 GB, which a single item can
  // easily pass.
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
    FileCount = fileCount;
    ItemSize = itemSize;
    CompletedSize = completedSize;
  }
  void Update() override;

private:
  bool IsFile = false, IsCompleted = false, IsBackupNow = false, IsAutoSync = false;
  TDateTime LastSyncTime;
  int32_t SyncTimeType = 0, SyncTimeValue = 0;
  int32_t ScheduleType = 0, ScheduleValue1 = 0, ScheduleValue2 = 0;
  bool IsEncrypt = false;
  std::string Password, PasswordHint;
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
  // A new item starts at -1, which no real count can be, so it stays distinct from an item counted
  // and found to have 0 files. TBackupItemSetSpaceInfoXml starts at 0 instead.
  int32_t FileCount = -1;
  int64_t ItemSize = 0, CompletedSize = 0;
};

class TBackupItemRemoveXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void Update() override;
};

// Like the other single-purpose changes below, it carries only its own value. A change built
// earlier therefore cannot put back outdated copies of the item's other settings.
class TBackupItemSetIsCompletedXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetIsCompleted(bool value) { IsCompleted = value; }
  void Update() override;

private:
  bool IsCompleted = false;
};

class TBackupItemSetIsBackupNowXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetIsBackupNow(bool value) { IsBackupNow = value; }
  void Update() override;

private:
  bool IsBackupNow = false;
};

class TBackupItemSetLastSyncTimeXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetLastSyncTime(TDateTime value) { LastSyncTime = value; }
  void Update() override;

private:
  TDateTime LastSyncTime;
};

class TBackupItemSetSourceFileSystemIDXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetSourceFileSystemID(std::string value) { SourceFileSystemID = std::move(value); }
  void Update() override;

private:
  std::string SourceFileSystemID;
};

class TBackupItemSetScheduleXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  // The type and its values travel in one change, so nobody reading under the XML lock finds a new
  // type beside old values.
  void SetScheduleInfo(int32_t type, int32_t value1, int32_t value2) {
    ScheduleType = type;
    ScheduleValue1 = value1;
    ScheduleValue2 = value2;
  }
  void Update() override;

private:
  int32_t ScheduleType = 0, ScheduleValue1 = 0, ScheduleValue2 = 0;
};

class TBackupItemSetEncryptInfoXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  // Flag, password and hint are carried together, and the strings are taken even when isEncrypt is
  // false. A caller changing one of them must supply all three.
  void SetEncryptInfo(bool isEncrypt, std::string password, std::string passwordHint) {
    IsEncrypt = isEncrypt;
    Password = std::move(password);
    PasswordHint = std::move(passwordHint);
  }
  void Update() override;

private:
  bool IsEncrypt = false;
  std::string Password, PasswordHint;
};

class TBackupItemSetDeletedInfoXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetDeleteInfo(bool isKeepDeleted, int32_t keepEditionCount) {
    IsKeepDeleted = isKeepDeleted;
    KeepEditionCount = keepEditionCount;
  }
  void Update() override;

private:
  bool IsKeepDeleted = false;
  int32_t KeepEditionCount = 0;
};

class TBackupItemSetSpaceInfoXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  // Carries whole new figures, not differences. To add to the completed size without knowing its
  // current value, use TBackupItemSetAddCompletedSpaceXml.
  void SetSpaceInfo(int32_t fileCount, int64_t itemSize, int64_t completedSize) {
    FileCount = fileCount;
    ItemSize = itemSize;
    CompletedSize = completedSize;
  }
  void Update() override;

private:
  int32_t FileCount = 0;
  int64_t ItemSize = 0, CompletedSize = 0;
};

// Carries an amount to add rather than a new total, so the sender need not know the stored figure.
// Changes of 300 and 200 come to 500 in either order.
class TBackupItemSetAddCompletedSpaceXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void SetAddCompletedSpace(int64_t value) { AddCompletedSpace = value; }
  void Update() override;

private:
  int64_t AddCompletedSpace = 0;
};

// The last e-mail setting, in "semif"; the item's own fields stay.
class TBackupSetSendEmailXml final : public TXmlChangeInfo {
public:
  // Takes neither destination nor item, since this setting belongs to the store as a whole.
  void SetSendEmailInfo(bool isSendEmail, std::string emailAddress) {
    IsSendEmail = isSendEmail;
    EmailAddress = std::move(emailAddress);
  }
  void Update() override;

private:
  bool IsSendEmail = false;
  std::string EmailAddress;
};

// ---- filters ---------------------------------------------------------------

class TBackupItemFilterWriteXml : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;

protected:
  // The item element with its "ifl" and "efl"; false when it is missing.
  bool FindFilterLists();
  TXmlNode IncludeFilterNode, ExcludeFilterNode;
};

// Clearing and adding are separate changes. To replace a list, send the clear first and then one
// add for each filter; in the reverse order the clear would drop the new filters.
class TBackupItemFilterClearXml : public TBackupItemFilterWriteXml {
public:
  void Update() override;

protected:
  // Protected, so the flag cannot be chosen by callers. They pick one of the named classes made by
  // the macro below.
  TBackupItemFilterClearXml(std::string desItemID, std::string backupPath, bool isInclude)
      : TBackupItemFilterWriteXml(std::move(desItemID), std::move(backupPath)),
        IsInclude(isInclude) {}

private:
  bool IsInclude;
};

class TBackupItemFilterAddXml : public TBackupItemFilterWriteXml {
public:
  // Holds one filter. A second call replaces the first instead of adding to it.
  void SetFilterInfo(std::string filterType, std::string filterValue) {
    FilterType = std::move(filterType);
    FilterValue = std::move(filterValue);
  }
  void Update() override;

protected:
  TBackupItemFilterAddXml(std::string desItemID, std::string backupPath, bool isInclude)
      : TBackupItemFilterWriteXml(std::move(desItemID), std::move(backupPath)),
        IsInclude(isInclude) {}

private:
  bool IsInclude;
  std::string FilterType, FilterValue;
};

// Makes a final class whose constructor takes the two keys and passes a fixed flag to the base.
// The closing semicolon is part of the macro, so its uses have none.
#define VM_FILTER_XML(Name, Base, IsInclude)                                               \
  class Name final : public Base {                                                         \
  public:                                                                                  \
    Name(std::string desItemID, std::string backupPath)                                    \
        : Base(std::move(desItemID), std::move(backupPath), IsInclude) {}                  \
  };
// True selects the include list and false the exclude list. Swapping the flags would still compile
// but would edit the opposite list.
VM_FILTER_XML(TBackupItemIncludeFilterClearXml, TBackupItemFilterClearXml, true)
VM_FILTER_XML(TBackupItemExcludeFilterClearXml, TBackupItemFilterClearXml, false)
VM_FILTER_XML(TBackupItemIncludeFilterAddXml, TBackupItemFilterAddXml, true)
VM_FILTER_XML(TBackupItemExcludeFilterAddXml, TBackupItemFilterAddXml, false)
#undef VM_FILTER_XML

// ---- resume marks ------------------------------------------------------------

class TBackupContinusWriteXml : public TBackupItemWriteXml {
public:
  // Adds a third key, the file's path, because one item can hold marks for several files.
  TBackupContinusWriteXml(std::string desItemID, std::string backupPath, std::string filePath)
      : TBackupItemWriteXml(std::move(desItemID), std::move(backupPath)),
        FilePath(std::move(filePath)) {}

protected:
  // The item's "bcl" (false when the item is missing) and the mark, which
  // may be missing.
  bool FindContinus();
  std::string FilePath;
  // A true result from FindContinus vouches only for the list. Test ContinusNode separately before
  // using it.
  TXmlNode ContinusListNode, ContinusNode;
};

class TBackupContinusAddXml final : public TBackupContinusWriteXml {
public:
  using TBackupContinusWriteXml::TBackupContinusWriteXml;
  // Size and time are kept beside the path so that a file changed since the mark was made can be
  // told from the one it describes.
  void SetFileInfo(int64_t fileSize, TDateTime fileTime) {
    FileSize = fileSize;
    FileTime = fileTime;
  }
  void Update() override;

private:
  int64_t FileSize = 0;
  TDateTime FileTime;
};

class TBackupContinusRemoveXml final : public TBackupContinusWriteXml {
public:
  using TBackupContinusWriteXml::TBackupContinusWriteXml;
  void Update() override;
};

// ---- logs ----------------------------------------------------------------------

class TBackupLogAddCompletedXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  // One date covers the whole change, so files copied on different dates need separate changes.
  void SetBackupDate(TDateTime value) { BackupDate = value; }
  // One file copied on that date; a change may carry many.
  void AddFile(std::string FilePath, TDateTime FileTime, TDateTime BackupTime) {
    // The braces fill TFile in the order of its fields. FileTime and BackupTime have the same
    // type, so swapping them here or in the struct would compile and silently exchange the two
    // times.
    Files.push_back({std::move(FilePath), FileTime, BackupTime});
  }
  void Update() override;

private:
  struct TFile {
    std::string FilePath;
    TDateTime FileTime, BackupTime;
  };
  TDateTime BackupDate;
  std::vector<TFile> Files;
};

class TBackupLogClearCompletedXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void Update() override;
};

// Appends a failed file, unless it is listed already; the list keeps the
// newest MaxIncompletedCount paths.
class TBackupLogAddIncompletedXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  // One path for each change. With 1000 paths listed, a new one pushes out the oldest, while a
  // path already listed pushes out none.
  void SetFilePath(std::string value) { FilePath = std::move(value); }
  void Update() override;

private:
  std::string FilePath;
};

class TBackupLogClearIncompletedXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  void Update() override;
};

// The links the last whole scan did not follow, in place of the ones
// listed; the list keeps the first MaxLinkLogCount.
class TBackupLogSetLinksXml final : public TBackupItemWriteXml {
public:
  using TBackupItemWriteXml::TBackupItemWriteXml;
  // Takes the complete result of a scan, not an addition to it. An empty vector is valid and
  // leaves no links listed.
  void SetLinks(std::vector<TBackupLinkLogInfo> value) { Links = std::move(value); }
  void Update() override;

private:
  // The order decides what survives the limit: of 1200 links the first 1000 are kept and the last
  // 200 are dropped.
  std::vector<TBackupLinkLogInfo> Links;
};

// For the backup-log window; the caller holds the XML lock. A null node
// when the item element is missing.
class MyBackupLogXmlReadUtil {
public:
  // The result points into the live tree, so keep the lock until the last read from it. Once the
  // lock is released, a writer on the XML thread may change or remove those elements.
  static TXmlNode ReadCompletedDateLogList(const std::string &DesItemID,
                                           const std::string &BackupPath);
  static TXmlNode ReadIncompletedLogList(const std::string &DesItemID,
                                         const std::string &BackupPath);
  static TXmlNode ReadLinkLogList(const std::string &DesItemID, const std::string &BackupPath);
};

// ---- speed limit and real-backup flag ---------------------------------------

class TBackupSpeedLimitXml final : public TXmlChangeInfo {
public:
  // The values are taken as given, with no range check here, and stay in the change even when
  // isLimit is false.
  void SetLimitInfo(bool isLimit, int32_t limitType, int32_t limitValue) {
    IsLimit = isLimit;
    LimitType = limitType;
    LimitValue = limitValue;
  }
  void Update() override;

private:
  bool IsLimit = false;
  int32_t LimitType = 0, LimitValue = 0;
};

class TBackupSetReallyXml final : public TXmlChangeInfo {
public:
  // The flag is required here rather than set later, so this change cannot run with a forgotten
  // default. Being explicit, it also stops a plain bool from turning into a change.
  explicit TBackupSetReallyXml(bool isBackupReal) : IsBackupReal(isBackupReal) {}
  void Update() override;

private:
  bool IsBackupReal;
};

// ---- start-up read ---------------------------------------------------------------

// Runs once after the store is loaded, on the UI thread, before any backup
// runs; holds the XML lock while it reads.
class TBackupReadXmlHandle {
public:
  // Despite the name it shares with the writers, this class is not an XML change. It is called
  // directly and has finished reading when it returns.
  void Update();

private:
  // Has to come before the destinations are read. Otherwise two elements with the same ID would be
  // read as two destinations.
  void MergeDuplicateDesItems(TXmlNode DilNode);
  void ReadDesItem(TXmlNode DesNode);
  // Takes the destination's ID along with the node because a path alone does not identify an item.
  void ReadBackupItem(const std::string &DesItemID, TXmlNode ItemNode);
  void ReadSpeed(TXmlNode MbifNode);

  // A member rather than a local, so the read steps can share one list across all destinations.
  std::vector<std::string> DroppedItems;
};

} // namespace vm
