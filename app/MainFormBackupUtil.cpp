/*
 * Turns rows of the backup tree into plain lists and flags that a command can then carry out. The
 * functions touch no widget and keep no state, so a result depends on the arguments alone. Row
 * types are told apart by their NodeType strings, mainly through IsDes and IsJob. getRemoveNames
 * relies on getRemoveTargets having run first, because it takes a row that is not a job to be a
 * destination.
 */
#include "app/MainFormBackupUtil.h"

#include <algorithm>

namespace vm {

bool TBackupRowRef::IsDes() const { return NodeType == "LocalDes" || NodeType == "NetworkDes"; }

bool TBackupRowRef::IsJob() const { return NodeType == "Backup" || NodeType == "NetworkBackup"; }

std::vector<TBackupRunTarget> MainFormBackupUtil::getRunTargets(
    const std::vector<TBackupRowRef> &Selected) {
  std::vector<TBackupRunTarget> targets;
  // A selected destination already starts its jobs, so their own rows are dropped wherever they
  // stand in the selection. Selecting D1, D1's job /a and D2's job /b gives D1 with an empty path
  // and D2 with /b.
  auto isDesSelected = [&](const std::string &desID) {
    return std::any_of(Selected.begin(), Selected.end(), [&](const TBackupRowRef &row) {
      return row.IsDes() && row.ItemID == desID;
    });
  };
  for (const auto &row : Selected) {
    if (row.IsDes())
      targets.push_back({row.ItemID, ""});
    else if (row.IsJob() && !isDesSelected(row.DesItemID))
      targets.push_back({row.DesItemID, row.ItemID});
  }
  return targets;
}

std::vector<TBackupRowRef> MainFormBackupUtil::getRemoveTargets(
    const std::vector<TBackupRowRef> &Selected) {
  std::vector<TBackupRowRef> targets;
  for (const auto &row : Selected) {
    TBackupRowRef target = row;
    if (!row.IsDes() && !row.IsJob()) {
      if (row.JobItemID.empty())
        continue;
      // The target is rebuilt from the job fields alone, so the failed file's own ID and names do
      // not reach the removal.
      target = TBackupRowRef();
      target.NodeType = row.JobNodeType;
      target.DesItemID = row.DesItemID;
      target.ItemID = row.JobItemID;
    }
    // Only the three identifying fields are compared. A job rebuilt from a failed file lacks the
    // display fields, so operator== could list it a second time beside its own row.
    auto same = [&](const TBackupRowRef &other) {
      return other.NodeType == target.NodeType && other.DesItemID == target.DesItemID &&
             other.ItemID == target.ItemID;
    };
    if (target.IsDes() || target.IsJob())
      if (std::none_of(targets.begin(), targets.end(), same))
        targets.push_back(std::move(target));
  }
  return targets;
}

std::vector<std::string> MainFormBackupUtil::getRemoveNames(
    const std::vector<TBackupRowRef> &Targets) {
  std::vector<std::string> names;
  for (const auto &row : Targets) {
    if (row.IsJob()) {
      names.push_back("Backup job: " + row.ItemID);
      continue;
    }
    std::string name = row.MainName.empty() ? row.ItemID : row.MainName;
    if (!row.DesName.empty())
      name += " " + row.DesName;
    names.push_back("Destination: " + name + " (with its jobs)");
  }
  return names;
}

bool MainFormBackupUtil::IsMobileBoxRow(const std::optional<TBackupRowRef> &Row) {
  return Row && Row->DeviceType == DeviceTypeIos;
}

TBackupDropTarget MainFormBackupUtil::getDropTarget(const std::optional<TBackupRowRef> &Target,
                                                    const std::vector<std::string> &VisibleTopIDs) {
  TBackupDropTarget drop;
  // Without a row under the drop, a destination is preselected only when exactly one is visible;
  // with none or several the list stays empty.
  if (!Target) {
    if (VisibleTopIDs.size() == 1)
      drop.PreselectedDes.push_back(VisibleTopIDs[0]);
    return drop;
  }
  // Tested before the row type, so an "ios" row of whatever type leaves PreselectedDes empty.
  if (IsMobileBoxRow(Target)) {
    drop.IsMobileBox = true;
    drop.MobileDesItemID = Target->DesItemID;
    return drop;
  }
  if (Target->IsDes())
    drop.PreselectedDes.push_back(Target->ItemID);
  else if (Target->NodeType != "ErrorItem")
    drop.PreselectedDes.push_back(Target->DesItemID);
  return drop;
}

TBackupOptionChanges MainFormBackupUtil::getOptionChanges(const TBackupConfigInfo &o,
                                                          const TBackupConfigInfo &n) {
  TBackupOptionChanges changes;
  changes.BackupNow = o.IsBackupupNow != n.IsBackupupNow;
  changes.Schedule = o.ScheduleType != n.ScheduleType || o.ScheduleValue1 != n.ScheduleValue1 ||
                     o.ScheduleValue2 != n.ScheduleValue2;
  // A new password or hint alone sets Encrypt, and with it IsRunAgain.
  changes.Encrypt = o.IsEncrypt != n.IsEncrypt || o.Password != n.Password ||
                    o.PasswordHint != n.PasswordHint;
  changes.KeepDeleted =
      o.IsKeepDeleted != n.IsKeepDeleted || o.KeepEditionCount != n.KeepEditionCount;
  changes.Include = !FileFilterUtil::getIsEquals(o.IncludeFilterList, n.IncludeFilterList);
  changes.Exclude = !FileFilterUtil::getIsEquals(o.ExcludeFilterList, n.ExcludeFilterList);
  changes.Email = o.IsSendEmail != n.IsSendEmail || o.EmailAddress != n.EmailAddress;
  return changes;
}

// Pairs each destination with each source, local destinations first: two local and one network
// destination with three sources give nine items. An empty source list gives none, and repeated
// entries are not merged.
std::vector<TNewBackupItem> MainFormBackupUtil::getNewItems(
    const std::vector<std::string> &LocalDesList, const std::vector<std::string> &NetworkDesList,
    const std::vector<std::string> &SourceList, bool IsBackupImmediately) {
  std::vector<TNewBackupItem> items;
  for (const auto &des : LocalDesList)
    for (const auto &source : SourceList)
      items.push_back({des, source, true, true});
  for (const auto &des : NetworkDesList)
    for (const auto &source : SourceList)
      items.push_back({des, source, false, IsBackupImmediately});
  return items;
}

} // namespace vm
