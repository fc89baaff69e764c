/*
 * Turns hint requests into changes on the UI queue. The kind's setting is tested on the calling
 * thread before posting, while the window hooks are tested in Update, when the change runs. A kind
 * must be known to both getIsShow and the text table to reach the pop-up.
 */
#include "app/HintApi.h"

#include "app/SettingInfo.h"
#include "backup/model/MyBackupFaceInfo.h"

#include <algorithm>

namespace vm {

namespace {

struct THintTypeTexts {
  const char *Type;
  const char *FormCaption;
  const char *DestinationType;
};

// Both restore kinds label the destination as a source, both backup kinds as a target. A new kind
// needs a row here and a branch in getIsShow.
constexpr THintTypeTexts HintTypeTable[] = {
    {HintType::Restoring, "File Restoring", "Restore From"},
    {HintType::RestoreCompleted, "Restore File Completed", "Restore From"},
    {HintType::Backuping, "File Backuping", "Backup To"},
    {HintType::BackupCompeted, "Backup File Completed", "Backup To"},
};

} // namespace

bool HintTypeUtil::getTexts(const std::string &Type, std::string &FormCaption,
                            std::string &DestinationType) {
  // Compares the text, not the pointers. For an unknown kind both output strings keep their old
  // values.
  for (const THintTypeTexts &row : HintTypeTable) {
    if (Type == row.Type) {
      FormCaption = row.FormCaption;
      DestinationType = row.DestinationType;
      return true;
    }
  }
  return false;
}

bool HintTypeUtil::getIsShow(const THintSettingInfo &Setting, const std::string &Type) {
  // The flags are atomic, so they can be read here on a worker thread while another thread changes
  // them.
  if (Type == HintType::Restoring)
    return Setting.IsShowRestoring.load();
  if (Type == HintType::RestoreCompleted)
    return Setting.IsShowRestorCompleted.load();
  if (Type == HintType::Backuping)
    return Setting.IsShowBackuping.load();
  if (Type == HintType::BackupCompeted)
    return Setting.IsShowBackupCompleted.load();
  return false;
}

void THintFaceQueue::PostFace(std::unique_ptr<TFaceChangeInfo> Change) {
  TFaceChangeInfo::AddChange(std::move(Change));
}

// ---- UI changes --------------------------------------------------------------

void TShowHintWriteFace::Update() {
  // Visibility is asked now rather than at posting time, so a notice queued while the window was
  // hidden is dropped if the window has come back since. Without either hook nothing is shown.
  if (!Faces.IsShowHint || !Faces.IsShowHint() || !Faces.ShowHint)
    return;
  TShowHintParams params;
  if (!HintTypeUtil::getTexts(HintType, params.FormCaption, params.DestinationType))
    return;
  params.FileName = FileName;
  params.Destination = Destination;
  params.IsFile = IsFile;
  Faces.ShowHint(params);
}

void TShowHintTimeSetFace::Update() {
  // The seconds are converted here, so the hook always receives milliseconds within the allowed
  // range.
  if (Faces.SetCloseTime)
    Faces.SetCloseTime(MyHintAppApi::getCloseTimeMs(ShowHintTime));
}

void TShowMoblieBoxBtnFace::Update() {
  if (Faces.ShowMoblieBoxBtn)
    Faces.ShowMoblieBoxBtn();
}

// ---- operations ----------------------------------------------------------------

void MyHintAppApi::ShowHint(THintParts &Parts, const std::string &Type,
                            const std::string &FileName, const std::string &Destination,
                            bool IsFile) {
  if (!HintTypeUtil::getIsShow(Parts.Setting, Type))
    return;
  // The change takes its own copies of the strings, so the caller's may go once this returns.
  // Faces is held by reference and must outlive the queued change.
  Parts.Posts.PostFace(
      std::make_unique<TShowHintWriteFace>(Parts.Faces, FileName, Destination, IsFile, Type));
}

void MyHintAppApi::ShowRestoring(THintParts &Parts, const std::string &FileName,
                                 const std::string &Destination, bool IsFile) {
  ShowHint(Parts, HintType::Restoring, FileName, Destination, IsFile);
}

void MyHintAppApi::ShowRestoreCompelted(THintParts &Parts, const std::string &FileName,
                                        const std::string &Destination, bool IsFile) {
  ShowHint(Parts, HintType::RestoreCompleted, FileName, Destination, IsFile);
}

void MyHintAppApi::SetShowHintTime(THintParts &Parts, int Seconds) {
  // Posted whatever the kinds' settings say, since it shows no notice itself.
  Parts.Posts.PostFace(std::make_unique<TShowHintTimeSetFace>(Parts.Faces, Seconds));
}

void MyHintAppApi::ShowMoblieBoxBtn(THintParts &Parts) {
  Parts.Posts.PostFace(std::make_unique<TShowMoblieBoxBtnFace>(Parts.Faces));
}

void MyHintAppApi::ShowStorageBtn() { StorageApi::ShowStorageBtn(); }

int MyHintAppApi::getCloseTimeMs(int Seconds) {
  // Zero and negative times give 8000 ms.
  if (Seconds < 1)
    return DefaultCloseTimeMs;
  // The cut comes before the multiplication, which keeps the product within an int: 5 gives 5000,
  // and 100000 is cut to 86400 and gives 86400000.
  return std::min(Seconds, MaxShowHintTime) * 1000;
}

// ---- the restore operations' hints ----------------------------------------------

void THintRestoreHints::ShowRestoring(const std::string &RestorePath,
                                      const std::string &SourceName, bool IsFile) {
  // The restore path is passed as the file name and the source name as the destination, which the
  // pop-up labels "Restore From".
  MyHintAppApi::ShowRestoring(Parts, RestorePath, SourceName, IsFile);
}

void THintRestoreHints::ShowRestoreCompelted(const std::string &RestorePath,
                                             const std::string &SourceName, bool IsFile) {
  MyHintAppApi::ShowRestoreCompelted(Parts, RestorePath, SourceName, IsFile);
}

} // namespace vm
