#pragma once
// The restore pop-up: a small borderless window that stays on top in the
// bottom-right corner of the screen's available area while the main window
// is out of sight. It closes by itself after its time, unless the mouse
// rests on it. Made once and reused; a new notice replaces the shown one.

#include "app/HintApi.h"
#include "app/HintPopup.h"

#include <string>

class QAction;
class QLabel;

namespace vm {

class TfrmHint final : public THintPopup {
  Q_OBJECT
public:
  explicit TfrmHint(QWidget *Parent = nullptr);
  ~TfrmHint() override;

  // The hint faces show their notices and times here from now on, until
  // the window goes.
  void Bind(THintFaceInfo &Faces);

  void ShowHint(const TShowHintParams &Params);
  void SetCloseTime(int CloseTimeMs);
  const std::string &getFilePath() const { return FilePath; }

  QLabel *lbFileName = nullptr, *lbDestination = nullptr, *ilShowFile = nullptr;
  QAction *tbtnExplorer = nullptr, *tbtnRun = nullptr;

private:
  void SetIcon();

  THintFaceInfo *BoundFaces = nullptr;
  std::string FilePath;
  bool IsFile = false;
};

} // namespace vm
