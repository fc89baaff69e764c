/*
 * Keeps the Restore page's two-level tree up to date, formats its cells and hint, and ties a
 * destination's visibility to the copies under it. A change looks up its rows through FindDes and
 * getCopyRowKey, then edits them through the tree. Destination adds share one Update and copy adds
 * another, with virtual methods filling in what differs between local and network rows. A copy
 * whose destination row is absent is dropped, so the destination has to be added first.
 */
#include "restore/MyRestoreFaceInfo.h"

#include "foundation/MyFilePath.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"
#include "foundation/ValueText.h"

#include <cstdio>
#include <vector>

namespace vm {

namespace {

// NodeType is a std::string, so both tests compare text, not pointers. A row whose type is still
// empty counts as no copy.
bool IsCopyRow(const TVstRestoreData &Data) {
  return Data.NodeType == RestoreShowNodeType::LocalRestore ||
         Data.NodeType == RestoreShowNodeType::NetworkRestore;
}

TViewCell TextCell(std::string Text, int Image = -1) { return {std::move(Text), Image, {}}; }

// "mm-dd  hh:mm".
std::string BackupTimeShow(TDateTime Time) {
  const TDateParts parts = Time.Decode();
  char text[32];
  // Month, day, hour and minute are padded to two digits: 7 March, 9:05 gives "03-07  09:05".
  std::snprintf(text, sizeof text, "%02d-%02d  %02d:%02d", parts.Month, parts.Day, parts.Hour,
                parts.Minute);
  return text;
}

} // namespace

// ---- the views
// -------------------------------------------------------------------

TMyRestoreFaceInfo::TMyRestoreFaceInfo(TRestorePcFilterInfo &PcFilter)
    : PcFilter(PcFilter),
      VstRestoreShow({
          {"Backup Storage",
           [](const TVstRestoreData &d) {
             // The mark goes into the shown text only; MainName itself stays the plain backup
             // path.
             if (IsCopyRow(d))
               return TextCell(d.IsIncomplete ? d.MainName + RestoreShowIncompleteMark : d.MainName,
                               d.MainIcon);
             // A destination's whole name, however narrow its column.
             const std::string text = d.MainName + " " + d.DesName;
             return TViewCell{text, d.MainIcon, text};
           }},
          {"Owner",
           [](const TVstRestoreData &d) {
             // Destination rows leave this column and the three after it blank; without the test
             // they would show field defaults, such as a file count of zero.
             return TextCell(IsCopyRow(d) ? d.OwnerName : std::string());
           }},
          {"File Count",
           [](const TVstRestoreData &d) {
             return TextCell(IsCopyRow(d) ? MyCount::getCountStr(d.FileCount) : std::string());
           }},
          {"Total File Size",
           [](const TVstRestoreData &d) {
             return TextCell(IsCopyRow(d) ? MySize::getFileSizeStr(d.FileSize) : std::string());
           }},
          {"Last Backup",
           [](const TVstRestoreData &d) {
             return TextCell(IsCopyRow(d) ? BackupTimeShow(d.LastBackupTime) : std::string());
           }},
      }) {}

TViewNode *TMyRestoreFaceInfo::FindDes(const std::string &DesItemID) const {
  return VstRestoreShow.FindChild(VstRestoreShow.Root(), DesItemID);
}

TViewNode *TMyRestoreFaceInfo::FindCopy(const TViewNode *Des, const std::string &BackupPath,
                                        const std::string &OwnerID) const {
  // The key must come from getCopyRowKey, as it does where TRestoreItemAddFace adds the row, or
  // the lookup would miss it.
  return VstRestoreShow.FindChild(Des, getCopyRowKey(BackupPath, OwnerID));
}

std::string TMyRestoreFaceInfo::getCopyRowKey(const std::string &BackupPath,
                                              const std::string &OwnerID) {
  // Path "ab" with owner "c" gives "2:ab1:c", while "a" with "bc" gives "1:a2:bc"; joined without
  // lengths, both would be "abc".
  return std::to_string(BackupPath.size()) + ":" + BackupPath + std::to_string(OwnerID.size()) +
         ":" + OwnerID;
}

void TMyRestoreFaceInfo::RefreshRestoreShowNode() {
  TViewNode *root = VstRestoreShow.Root();
  for (int desRow = 0; desRow < root->ChildCount(); ++desRow) {
    TViewNode *des = root->Child(desRow);
    for (int row = 0; row < des->ChildCount(); ++row) {
      TViewNode *copy = des->Child(row);
      const TVstRestoreData &data = *VstRestoreShow.Data(copy);
      const bool isShow = PcFilter.getRestorePcIsShow(data.NodeType, data.OwnerID);
      if (data.IsVisible != isShow)
        VstRestoreShow.Change(des, copy->Key(),
                              [isShow](TVstRestoreData &d) { d.IsVisible = isShow; });
    }
    // Has to follow the inner loop, because it judges by the visibility the copies have just been
    // given.
    RefreshDesVisible(des);
  }
}

void TMyRestoreFaceInfo::RefreshDesVisible(TViewNode *Des) {
  if (!Des)
    return;
  const bool isShow = RestoreFaceReadUtil::ReadIsExistVisibleChild(*this, Des);
  VstRestoreShow.Change(Des->Parent(), Des->Key(), [isShow](TVstRestoreData &d) {
    d.IsVisible = isShow;
    // Showing a row opens it even if it was collapsed; hiding it leaves IsExpanded as it was.
    if (isShow)
      d.IsExpanded = true;
  });
}

// ---- what the page reads
// -------------------------------------------------------------

std::string RestoreFaceReadUtil::ReadHintStr(const TMyRestoreFaceInfo &Views,
                                             const TViewNode *Node) {
  const TVstRestoreData *data = Views.VstRestoreShow.Data(Node);
  if (!data || !IsCopyRow(*data))
    return {};
  const TVstRestoreData *des = Views.VstRestoreShow.Data(Node->Parent());
  using H = MyHtmlHintShowStr;
  std::string hint =
      H::getHintRowNext("Backup Copy", data->OwnerName + " ( " + data->MainName + " )");
  hint += H::getHintRowNext("Storage", des ? des->MainName + des->DesName : std::string());
  if (!data->IsFile)
    hint += H::getHintRowNext("File Quantity", MyCount::getCountStr(data->FileCount));
  hint += H::getHintRowNext("Encrypted", MyBoolean::getBooleanStr(data->IsEncrypted));
  // The last row goes through getHintRow and those before it through getHintRowNext, so the call
  // for the keep-deleted row depends on whether the incomplete row follows it.
  if (data->IsIncomplete) {
    hint += H::getHintRowNext("Keep Deleted/Replaced Files",
                              MyBoolean::getBooleanStr(data->IsSaveDeleted));
    hint += H::getHintRow("Incomplete", "its backup job is not completed yet");
  } else {
    hint += H::getHintRow("Keep Deleted/Replaced Files",
                          MyBoolean::getBooleanStr(data->IsSaveDeleted));
  }
  return hint;
}

bool RestoreFaceReadUtil::ReadIsRestoreNode(const TMyRestoreFaceInfo &Views,
                                            const TViewNode *Node) {
  const TVstRestoreData *data = Views.VstRestoreShow.Data(Node);
  return data && IsCopyRow(*data);
}

bool RestoreFaceReadUtil::ReadIsExistVisibleChild(const TMyRestoreFaceInfo &Views,
                                                  const TViewNode *Node) {
  if (!Node)
    return false;
  for (int row = 0; row < Node->ChildCount(); ++row)
    if (Views.VstRestoreShow.Data(Node->Child(row))->IsVisible)
      return true;
  return false;
}

// ---- destinations
// -----------------------------------------------------------------

void TRestoreDesFaceOffline::Update() {
  auto &tree = Views.VstRestoreShow;
  TViewNode *root = tree.Root();
  // Keys are gathered first because removing a row inside the loop would shift the later ones:
  // with matches at 2 and 3, removing 2 moves the other into its place and the loop would step
  // past it.
  std::vector<std::string> leaving;
  for (int row = 0; row < root->ChildCount(); ++row) {
    const TVstRestoreData &data = *tree.Data(root->Child(row));
    if (data.NodeType == RestoreShowNodeType::NetworkDes &&
        NetworkDesItemUtil::getPcID(data.ItemID) == DesPcID)
      leaving.push_back(root->Child(row)->Key());
  }
  for (const std::string &key : leaving)
    tree.RemoveChild(root, key);
}

void TRestoreDesAddFace::Update() {
  auto &tree = Views.VstRestoreShow;
  TViewNode *des = Views.FindDes(DesItemID);
  if (!des) {
    TVstRestoreData data;
    data.ItemID = DesItemID;
    des = tree.Insert(tree.Root(), getNewPosition(), DesItemID, std::move(data));
  }
  // Worked out from the copies each time, so a new row starts hidden and a refresh does not hide a
  // destination that has a shown copy.
  const bool isShow = RestoreFaceReadUtil::ReadIsExistVisibleChild(Views, des);
  tree.Change(tree.Root(), DesItemID, [this, isShow](TVstRestoreData &d) {
    SetDesNodeInfo(d);
    d.IsVisible = isShow;
  });
}

bool TRestoreDesAddLocalFace::getIsShareFormPath(const std::string &Path) {
  return Path.starts_with("\\\\") || Path.starts_with("//");
}

int TRestoreDesAddLocalFace::getNewPosition() const {
  const auto &tree = Views.VstRestoreShow;
  const TViewNode *root = tree.Root();
  // Ends up just behind the last local destination: local, local, network gives 2, and a tree
  // without local rows gives 0, ahead of the network ones.
  int position = 0;
  for (int row = 0; row < root->ChildCount(); ++row)
    if (tree.Data(root->Child(row))->NodeType == RestoreShowNodeType::LocalDes)
      position = row + 1;
  return position;
}

void TRestoreDesAddLocalFace::SetDesNodeInfo(TVstRestoreData &Data) const {
  // A local destination's ID is its path, so it serves both as the text in brackets and as the
  // test for a share.
  Data.DesName = "( " + DesItemID + " )";
  const bool isShare = getIsShareFormPath(DesItemID);
  Data.MainName = isShare ? RestoreShowNetworkFolder : RestoreShowMyComputer;
  Data.MainIcon = isShare ? RestoreShowImage::NetworkFolder : RestoreShowImage::MyComputer;
  Data.NodeType = RestoreShowNodeType::LocalDes;
}

int TRestoreDesAddNetworkFace::getNewPosition() const {
  return Views.VstRestoreShow.Root()->ChildCount();
}

void TRestoreDesAddNetworkFace::SetDesNodeInfo(TVstRestoreData &Data) const {
  // PcName and Path come from SetDesInfo, which has to be called before the change runs; otherwise
  // the row has no name and empty brackets.
  Data.MainName = PcName;
  Data.DesName = "( " + Path + " )";
  Data.MainIcon = IsLanPc ? RestoreShowImage::LanPc : RestoreShowImage::InternetPc;
  Data.NodeType = RestoreShowNodeType::NetworkDes;
}

void TNetworkRestoreDesRemoveFace::Update() {
  Views.VstRestoreShow.RemoveChild(Views.VstRestoreShow.Root(), DesItemID);
}

// ---- copies
// -------------------------------------------------------------------------

void TRestoreItemAddFace::Update() {
  auto &tree = Views.VstRestoreShow;
  TViewNode *des = Views.FindDes(DesItemID);
  if (!des)
    return;
  const std::string key = TMyRestoreFaceInfo::getCopyRowKey(BackupPath, OwnerID);
  // Path, file flag, owner ID, icon, type and visibility are set only when the row is made. A
  // later change for the same key rewrites just the values further down, so a copy hidden by the
  // filter stays hidden.
  if (!tree.FindChild(des, key)) {
    TVstRestoreData data;
    data.ItemID = BackupPath;
    data.MainName = BackupPath;
    data.IsFile = IsFile;
    data.OwnerID = OwnerID;
    data.MainIcon = MainIcon;
    const bool isShow = SetItemNodeInfo(data);
    data.IsVisible = isShow;
    tree.Add(des, key, std::move(data));
    // Comes after Add, since RefreshDesVisible looks for shown children. A destination already
    // shown is skipped, which also keeps a collapsed one from being opened by each new copy.
    if (isShow && !tree.Data(des)->IsVisible)
      Views.RefreshDesVisible(des);
  }
  tree.Change(des, key, [this](TVstRestoreData &d) {
    d.OwnerName = OwnerName;
    d.FileCount = FileCount;
    d.FileSize = FileSize;
    d.LastBackupTime = LastBackupTime;
    d.IsSaveDeleted = IsSaveDeleted;
    d.IsEncrypted = IsEncrypted;
    d.Password = Password;
    d.PasswordHint = PasswordHint;
    d.IsIncomplete = IsIncomplete;
  });
}

bool TRestoreItemAddLocalFace::SetItemNodeInfo(TVstRestoreData &Data) const {
  Data.NodeType = RestoreShowNodeType::LocalRestore;
  return true;
}

bool TRestoreItemAddNetworkFace::SetItemNodeInfo(TVstRestoreData &Data) const {
  Data.NodeType = RestoreShowNodeType::NetworkRestore;
  // Needs NodeType set first, because the filter decides by type and owner together.
  return Views.PcFilter.getRestorePcIsShow(Data.NodeType, Data.OwnerID);
}

void TRestoreItemRemoveFace::Update() {
  TViewNode *des = Views.FindDes(DesItemID);
  if (!des || !Views.VstRestoreShow.RemoveChild(
                  des, TMyRestoreFaceInfo::getCopyRowKey(BackupPath, OwnerID)))
    return;
  // While another copy is still shown the destination needs no change, and calling
  // RefreshDesVisible would expand it again.
  if (!RestoreFaceReadUtil::ReadIsExistVisibleChild(Views, des))
    Views.RefreshDesVisible(des);
}

} // namespace vm
