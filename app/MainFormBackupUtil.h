#pragma once
// What the Backup page's commands decide, without the widgets: which
// destinations and jobs a run of the selection starts, where dropped files
// go, which option groups a changed job must have applied, and which items
// a new job makes.

#include "backup/model/FileBaseInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace vm {

// One row of the backup tree as the commands see it.
struct TBackupRowRef {
  std::string NodeType;  // "LocalDes", "NetworkDes", "Backup", "NetworkBackup", "ErrorItem"
  std::string DesItemID; // the destination row's ID (for a destination row, its own)
  std::string ItemID;    // the row's own ID: destination ID, backup path or failed file
  bool IsFile = false;
  bool IsBackuping = false;
  std::string DeviceType;
  std::string DesName;
  std::string MainName;
  // A failed-file row's job: its type and backup path.
  std::string JobNodeType;
  std::string JobItemID;

  bool IsDes() const;
  bool IsJob() const;
  bool operator==(const TBackupRowRef &) const = default;
};

// A destination to start whole (BackupPath empty) or one job.
struct TBackupRunTarget {
  std::string DesItemID;
  std::string BackupPath;
  bool operator==(const TBackupRunTarget &) const = default;
};

// Where dropped files go.
struct TBackupDropTarget {
  bool IsMobileBox = false;
  std::string MobileDesItemID;
  std::vector<std::string> PreselectedDes;
  bool operator==(const TBackupDropTarget &) const = default;
};

// The option groups of a job that changed.
struct TBackupOptionChanges {
  bool BackupNow = false, Schedule = false, Encrypt = false, KeepDeleted = false,
       Include = false, Exclude = false, Email = false;
  // Encryption or filters changed: the job runs again once.
  bool IsRunAgain() const { return Encrypt || Include || Exclude; }
};

// One item that a new job makes.
struct TNewBackupItem {
  std::string DesItemID;
  std::string BackupPath;
  bool IsLocal = true;
  // Started at once; otherwise shown as waiting.
  bool IsStartNow = true;
  bool operator==(const TNewBackupItem &) const = default;
};

class MainFormBackupUtil {
public:
  static constexpr const char *DeviceTypeIos = "ios";

  // Selected rows in tree order: a destination row starts all its jobs; a
  // job row starts itself unless its destination row is selected too;
  // failed-file rows are skipped.
  static std::vector<TBackupRunTarget> getRunTargets(const std::vector<TBackupRowRef> &Selected);

  // What "Remove this job" removes, in tree order: destination and job
  // rows as they are, a failed-file row's job in its place; each once.
  static std::vector<TBackupRowRef> getRemoveTargets(const std::vector<TBackupRowRef> &Selected);
  // One line per row that is removed, naming it for the question.
  static std::vector<std::string> getRemoveNames(const std::vector<TBackupRowRef> &Targets);

  // Files dropped on the tree. Target: the row under the drop, if any;
  // VisibleTopIDs: the IDs of the visible top-level rows. Only a target
  // whose device type is exactly "ios" sends the files to the mobile box.
  static TBackupDropTarget getDropTarget(const std::optional<TBackupRowRef> &Target,
                                         const std::vector<std::string> &VisibleTopIDs);
  // A double-click opens the mobile box only on an "ios" row.
  static bool IsMobileBoxRow(const std::optional<TBackupRowRef> &Row);

  static TBackupOptionChanges getOptionChanges(const TBackupConfigInfo &Old,
                                               const TBackupConfigInfo &New);

  static std::vector<TNewBackupItem> getNewItems(const std::vector<std::string> &LocalDesList,
                                                 const std::vector<std::string> &NetworkDesList,
                                                 const std::vector<std::string> &SourceList,
                                                 bool IsBackupImmediately);
};

} // namespace vm
