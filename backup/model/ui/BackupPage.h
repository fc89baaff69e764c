#pragma once
// The backup page's widgets together: the tool bar above the backup tree.

#include "backup/model/ui/BackupIndicators.h"
#include "backup/model/ui/VstBackupView.h"

#include <QWidget>

namespace vm {

class TBackupPage final : public QWidget {
  Q_OBJECT
public:
  explicit TBackupPage(TMyBackupFaceInfo &views, QWidget *parent = nullptr);

  TBackupToolbar *tbBackup = nullptr;
  TVstBackupView *VstBackup = nullptr;
};

} // namespace vm
