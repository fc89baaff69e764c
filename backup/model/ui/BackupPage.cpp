/*
 * Stacks the tool bar over the backup tree and wires the expand and collapse buttons to the tree.
 */
#include "backup/model/ui/BackupPage.h"

#include <QAction>
#include <QVBoxLayout>

namespace vm {

TBackupPage::TBackupPage(TMyBackupFaceInfo &views, QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbBackup = new TBackupToolbar(views, this);
  VstBackup = new TVstBackupView(views, this);
  layout->addWidget(tbBackup);
  layout->addWidget(VstBackup, 1);
  connect(tbBackup->tbtnBackupExpandAll, &QAction::triggered, VstBackup,
          [this] {
            // Opens top-level rows only, leaving deeper levels as they were, while the collapse
            // button closes all levels.
            for (int row = 0; row < VstBackup->model()->rowCount(); ++row)
              VstBackup->expand(VstBackup->model()->index(row, 0));
          });
  connect(tbBackup->tbtnBackupCollapse, &QAction::triggered, VstBackup,
          [this] { VstBackup->collapseAll(); });
}

} // namespace vm
