/*
 * Builds the destination filter dialog on the shared filter form: Build gets the row model and its
 * icon source, then one more button is added whose click goes straight to PcFilter.
 */
#include "backup/model/ui/FrmSendPcFilter.h"

#include "backup/model/ui/BackupIcons.h"

#include <QAction>
#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

namespace vm {

namespace {

constexpr int ClientWidth = 470;
constexpr int ClientHeight = 330;
constexpr int ComputerColumnWidth = 180;

} // namespace

TfrmSendPcFilter::TfrmSendPcFilter(TMyBackupFaceInfo &Views, QWidget *parent, std::string Path)
    : TFrmPcFilter(FormName, Caption, QSize(ClientWidth, ClientHeight), std::move(Path), parent),
      PcFilter(Views) {
  // Pictures in the computer column only.
  Build(PcFilter, [](int index) { return BackupIconOf(index); });
  tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbtnSelectOnline = new QAction(style()->standardIcon(QStyle::SP_ComputerIcon),
                                 " Select Online Targets", this);
  tbtnSelectOnline->setObjectName("tbtnSelectOnline");
  // insertAction puts the button in front of tbtnSelectAll, so that action must already exist
  // here.
  tbMain->insertAction(tbtnSelectAll, tbtnSelectOnline);
  connect(tbtnSelectOnline, &QAction::triggered, this, [this] { PcFilter.SelectOnline(); });
  vstGroupPc->header()->resizeSection(0, ComputerColumnWidth);
}

// LetGo is called while PcFilter is still alive; members are destroyed right after this body,
// before the base class destructor runs.
TfrmSendPcFilter::~TfrmSendPcFilter() { LetGo(); }

} // namespace vm
