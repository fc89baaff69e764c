/*
 * Carries the changes of a running backup into the backup tree and the tool bar of the installed
 * views. Changes to one item's values are small edits handed to EditItem, while adding and
 * clearing error rows and refreshing all next run times walk the tree from root to destination to
 * item. A percentage is recomputed inside the edit that changes a size, so a row does not show new
 * sizes with an old percentage.
 */
#include "backup/model/MyBackupRunFaceInfo.h"

#include "foundation/MySize.h"

namespace vm {

namespace {

// The percentage is a stored field of the row, so this must run after a change of ItemSize or
// CompletedSize, once both hold their new values.
void RefreshPercentage(TVstBackupData &d) {
  d.Percentage = MyPercentage::getPercent(d.CompletedSize, d.ItemSize);
}

} // namespace

void TBackupItemSetFlagFace::Update() {
  EditItem([this](TVstBackupData &d) { d.*Flag = Value; });
}

void TBackupItemSetSpeedFace::Update() {
  EditItem([this](TVstBackupData &d) { d.Speed = Speed; });
}

void TBackupItemSetAnalyizeCountFace::Update() {
  EditItem([this](TVstBackupData &d) { d.AnalyizeCount = AnalyizeCount; });
}

void TBackupItemSetLastSyncTimeFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  const TClock &clock = views->Clock;
  EditItem([this, &clock](TVstBackupData &d) {
    d.LastSyncTime = LastSyncTime;
    // Computed from the row itself, so LastSyncTime has to be set first; in the other order the
    // shown time would still rest on the previous run.
    d.NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(d, clock);
  });
}

void TBackupItemSetSpaceInfoFace::Update() {
  EditItem([this](TVstBackupData &d) {
    d.FileCount = FileCount;
    d.ItemSize = ItemSize;
    d.CompletedSize = CompletedSize;
    RefreshPercentage(d);
  });
}

void TBackupItemSetAddCompletedSpaceFace::Update() {
  EditItem([this](TVstBackupData &d) {
    // Adds to what the row holds, whereas TBackupItemSetSpaceInfoFace replaces it: 300 done plus a
    // report of 50 gives 350.
    d.CompletedSize += AddCompletedSpace;
    RefreshPercentage(d);
  });
}

void TBackupItemErrorAddFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *desNode = tree.FindChild(tree.Root(), DesItemID);
  TViewNode *itemNode = desNode ? tree.FindChild(desNode, BackupPath) : nullptr;
  if (!itemNode)
    return;
  // The file path is the key, the ID and the shown name of the row; the percentage tells how far
  // the file got before it failed.
  TVstBackupData data;
  data.ItemID = FilePath;
  data.MainName = FilePath;
  data.ItemSize = FileSize;
  data.CompletedSize = CompletedSpace;
  data.NodeType = BackupNodeType::ErrorItem;
  data.Percentage = MyPercentage::getPercent(CompletedSpace, FileSize);
  data.NodeStatus = ErrorStatus;
  tree.Add(itemNode, FilePath, std::move(data));
}

void TBackupItemErrorClearFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *desNode = tree.FindChild(tree.Root(), DesItemID);
  if (TViewNode *itemNode = desNode ? tree.FindChild(desNode, BackupPath) : nullptr)
    tree.ClearChildren(itemNode);
}

void TDesItemRefreshSyncFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  const TClock &clock = views->Clock;
  TViewNode *root = tree.Root();
  for (int des = 0; des < root->ChildCount(); ++des) {
    TViewNode *desNode = root->Child(des);
    for (int item = 0; item < desNode->ChildCount(); ++item)
      tree.Change(desNode, desNode->Child(item)->Key(), [&clock](TVstBackupData &d) {
        d.NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(d, clock);
      });
  }
}

void TStartBackupFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    views->Toolbar.IsBackupSelectedEnabled = false;
    views->Toolbar.IsBackupAllVisible = false;
    views->Toolbar.IsBackupStartVisible = false;
    views->Toolbar.IsBackupStopVisible = true;
  }
}

void TPauseBackupFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    // The selected and all buttons stay as TStartBackupFace left them, disabled and hidden, so a
    // pause offers only the start button in place of stop.
    views->Toolbar.IsBackupStopVisible = false;
    views->Toolbar.IsBackupStartVisible = true;
  }
}

void TStopBackupFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    views->Toolbar.IsBackupStopVisible = false;
    // Not simply true: the button comes back only if IsBackupItemShow allows it.
    views->Toolbar.IsBackupAllVisible = views->Toolbar.IsBackupItemShow;
    views->Toolbar.IsBackupSelectedEnabled = true;
  }
}

} // namespace vm
