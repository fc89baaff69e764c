#include "backup/model/ui/FrmSendPcFilter.h"

#include "backup/model/ui/BackupIcons.h"
#include "foundation/MyIniFile.h"
#include "foundation/ui/CheckRowsProxy.h"
#include "foundation/ui/DialogRun.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int ClientWidth = 470;
constexpr int ClientHeight = 330;
constexpr int ToolBarHeight = 30;
constexpr int ButtonPanelHeight = 43;
constexpr int ComputerColumnWidth = 180;

} // namespace

TfrmSendPcFilter::TfrmSendPcFilter(TMyBackupFaceInfo &Views, QWidget *parent, std::string Path)
    : QDialog(parent), PcFilter(Views),
      IniPath(Path.empty() ? MyIniFile::getIniFilePath() : std::move(Path)) {
  setObjectName(FormName);
  setWindowTitle(Caption);
  resize(ClientWidth, ClientHeight);

  tbMain = FormUtil::NewToolBar(this, "tbMain", ToolBarHeight);
  tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbtnSelectOnline = tbMain->addAction(style()->standardIcon(QStyle::SP_ComputerIcon),
                                       " Select Online Targets");
  tbtnSelectOnline->setObjectName("tbtnSelectOnline");
  tbtnSelectAll =
      tbMain->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), "Select All");
  tbtnSelectAll->setObjectName("tbtnSelectAll");
  // An image only, with its hint.
  tbtnRemoveAll = tbMain->addAction(style()->standardIcon(QStyle::SP_DialogResetButton), "");
  tbtnRemoveAll->setObjectName("tbtnRemoveAll");
  tbtnRemoveAll->setToolTip("Unselect All");

  Adapter = std::make_unique<TViewModelAdapter>(PcFilter.VstGroupPc);
  // Pictures in the computer column only.
  Adapter->SetIconSource([](int index) { return BackupIconOf(index); });
  CheckModel = std::make_unique<TCheckRowsProxy>(
      *Adapter,
      [this](const TViewNode *node) {
        const TBackupPcFilterData *row = PcFilter.VstGroupPc.Data(node);
        return row && row->IsChecked;
      },
      [this](const TViewNode *node, bool checked) { PcFilter.SetChecked(node, checked); });

  vstGroupPc = new QTreeView(this);
  vstGroupPc->setObjectName("vstGroupPc");
  vstGroupPc->setModel(CheckModel.get());
  vstGroupPc->setRootIsDecorated(false);
  vstGroupPc->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstGroupPc->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  vstGroupPc->header()->resizeSection(0, ComputerColumnWidth);

  auto *buttonPanel = new QWidget(this);
  buttonPanel->setObjectName("plButton");
  buttonPanel->setFixedHeight(ButtonPanelHeight);
  btnOK = new QPushButton("OK", buttonPanel);
  btnOK->setObjectName("btnOK");
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton("Cancel", buttonPanel);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  FormUtil::CentreButtons(buttonPanel, {btnOK, btnCancel});

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbMain);
  layout->addWidget(vstGroupPc, 1);
  layout->addWidget(buttonPanel);

  connect(tbtnSelectOnline, &QAction::triggered, this, [this] { PcFilter.SelectOnline(); });
  connect(tbtnSelectAll, &QAction::triggered, this, [this] { PcFilter.SelectAll(); });
  connect(tbtnRemoveAll, &QAction::triggered, this, [this] { PcFilter.UnselectAll(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, &TfrmSendPcFilter::Finished);

  try {
    PcFilter.LoadSelectItemList(TMyIniFile(IniPath));
  } catch (...) {
  }
}

TfrmSendPcFilter::~TfrmSendPcFilter() {
  // UpdateFile writes nothing when the settings file may not be written.
  try {
    TMyIniFile ini(IniPath);
    PcFilter.SaveSelectItemList(ini);
    ini.UpdateFile();
  } catch (...) {
  }
  // The view lets go of the models before they go.
  vstGroupPc->setModel(nullptr);
}

void TfrmSendPcFilter::prepare() { setResult(QDialog::Rejected); }

bool TfrmSendPcFilter::getIsSelectPc() {
  prepare();
  const bool isOK = MyDialogRun::Run(*this);
  // The answer takes effect as the window's own finish does; an answer
  // given without running the window has no finish of its own, and a
  // second take of it changes nothing.
  Finished(isOK ? QDialog::Accepted : QDialog::Rejected);
  return isOK;
}

void TfrmSendPcFilter::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  setResult(QDialog::Rejected);
}

void TfrmSendPcFilter::Finished(int Result) {
  if (Result == QDialog::Accepted)
    PcFilter.ConfirmChecks();
  else
    PcFilter.ResetChecks();
}

} // namespace vm
