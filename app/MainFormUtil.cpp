/*
 * Turns the selection and rows of the Restore page's trees into plain values: button states, the
 * restore menu, the path to open. The button rules see only the selection structs, while the menu
 * and path functions read the view tree. The menu pass also fills a list of keyed entries, from
 * which a chosen item's copy row is looked up again later, so no node pointer is kept in between.
 */
#include "app/MainFormUtil.h"

#include "backup/model/MyCloudInfo.h"
#include "foundation/MyFilePath.h"
#include "restore/MyRestoreFaceInfo.h"

namespace vm {

// Encryption matters only for copy rows; a network row must also belong to this computer's
// destination. An unknown or empty type gives false.
bool MainFormUtil::getIsShowRestoreExplorer(const TRestoreShowSelection &Selection) {
  const std::string &type = Selection.FocusType;
  if (type == "LocalDes")
    return true;
  if (type == "LocalRestore")
    return !Selection.IsFocusEncrypted;
  if (type == "NetworkDes")
    return Selection.IsDesThisPc;
  if (type == "NetworkRestore")
    return !Selection.IsFocusEncrypted && Selection.IsDesThisPc;
  return false;
}

TRestoreShowButtons MainFormUtil::getRestoreShowButtons(const TRestoreShowSelection &Selection) {
  TRestoreShowButtons buttons;
  const bool s = Selection.IsSelected;
  const std::string &type = Selection.FocusType;
  const bool copy = type == "LocalRestore" || type == "NetworkRestore";
  // A selected destination row gives 0 here, so the button drops its menu even though something is
  // selected.
  buttons.NewRestoreTag = s && copy ? 1 : 0;
  buttons.Delete =
      s && (type == "LocalRestore" || (type == "NetworkRestore" && Selection.IsOwnerThisPc));
  buttons.Explorer = s && getIsShowRestoreExplorer(Selection);
  return buttons;
}

TRestoreDownButtons MainFormUtil::getRestoreDownButtons(const TRestoreDownSelection &Selection) {
  TRestoreDownButtons buttons;
  const bool s = Selection.IsSelected && Selection.HasFocus;
  buttons.Again = s && !Selection.IsFocusRestoring;
  // A completed folder job can't be run but can be started again; a completed file job allows
  // both. Remove ignores the focus, so it stays enabled while the focused job is restoring.
  buttons.Run = s && !Selection.IsFocusRestoring &&
                (Selection.IsFocusCompleted ? Selection.IsFocusFile : true);
  buttons.Remove = Selection.IsSelected;
  return buttons;
}

std::vector<TRestoreMenuDes> MainFormUtil::RefreshRestoreBtn(const TMyRestoreFaceInfo &Views,
                                                             TRestoreTempList &Entries) {
  Entries.clear();
  std::vector<TRestoreMenuDes> menu;
  const TViewTree<TVstRestoreData> &tree = Views.VstRestoreShow;
  const TViewNode *root = tree.Root();
  int copiesBefore = 0;
  for (int desRow = 0; desRow < root->ChildCount(); ++desRow) {
    const TViewNode *des = root->Child(desRow);
    const TVstRestoreData &desData = *tree.Data(des);
    if (!desData.IsVisible)
      continue;
    // Taken before this destination is pushed, so it counts just the visible ones ahead of it. One
    // without visible copies is still pushed and counts too.
    const int desBefore = static_cast<int>(menu.size());
    TRestoreMenuDes item{desData.MainName + " " + desData.DesName, {}};
    for (int row = 0; row < des->ChildCount(); ++row) {
      const TViewNode *copy = des->Child(row);
      const TVstRestoreData &copyData = *tree.Data(copy);
      if (!copyData.IsVisible)
        continue;
      // The copy counter isn't reset per destination, so tags keep rising and stay unique. With
      // two copies in the first destination and one in the second, they are 0, 1 and 2 + 10 = 12.
      const int tag = copiesBefore++ + 10 * desBefore;
      item.Copies.push_back({copyData.MainName, tag});
      Entries.push_back(
          {tag, desData.ItemID, copy->Key(), copyData.IsFile, copyData.IsSaveDeleted});
    }
    menu.push_back(std::move(item));
  }
  return menu;
}

TViewNode *MainFormUtil::getTempCopyNode(const TMyRestoreFaceInfo &Views,
                                         const TRestoreTempInfo &Entry) {
  return Views.VstRestoreShow.FindChild(Views.FindDes(Entry.DesItemID), Entry.CopyRowKey);
}

std::optional<std::string> MainFormUtil::getIsRestoreExplorerPath(const TMyRestoreFaceInfo &Views,
                                                                  const TViewNode *Node,
                                                                  TMyCloudInfo *Cloud,
                                                                  const std::string &MyPcID) {
  const TVstRestoreData *data = Views.VstRestoreShow.Data(Node);
  if (!data || Node == Views.VstRestoreShow.Root())
    return std::nullopt;
  const bool isCopy = RestoreFaceReadUtil::ReadIsRestoreNode(Views, Node);
  const TVstRestoreData *des = isCopy ? Views.VstRestoreShow.Data(Node->Parent()) : data;
  if (!des)
    return std::nullopt;
  std::string path;
  if (des->NodeType == RestoreShowNodeType::LocalDes) {
    path = isCopy ? MyFilePath::getLocalBackupPath(des->ItemID, data->ItemID) : des->ItemID;
  } else if (des->NodeType == RestoreShowNodeType::NetworkDes) {
    // Only a storage folder of this computer is here to be opened.
    if (!Cloud || MyPcID.empty() || NetworkDesItemUtil::getPcID(des->ItemID) != MyPcID)
      return std::nullopt;
    const std::string cloudPath = NetworkDesItemUtil::getCloudPath(des->ItemID);
    if (!MyCloudInfoReadUtil::ReadCloudPathExist(*Cloud, cloudPath))
      return std::nullopt;
    path = isCopy ? MyCloudInfoReadUtil::ReadCloudFilePath(*Cloud, cloudPath, data->OwnerID,
                                                           data->ItemID)
                  : cloudPath;
  }
  // Also catches a parent row of neither destination type, which leaves the path unset.
  if (path.empty())
    return std::nullopt;
  return path;
}

// With four pages, 3 is kept while -1 and 4 become 0.
int MainFormUtil::getPageIndex(int Index) { return Index < 0 || Index >= PageCount ? 0 : Index; }

} // namespace vm
