/*
 * Runs a dialog over a borrowed set of check-box rows. Build binds the tool bar, the tree and the
 * buttons to that filter and reads the stored ticks, Finished turns the dialog's result into a
 * confirm or a reset, and LetGo writes the choice and drops the models. The Filter pointer doubles
 * as the state: it is null before Build and after LetGo, and both LetGo and Finished do nothing
 * then. Between those two calls the filter must stay alive, as the models and the tool bar's
 * actions refer to it.
 */
#include "foundation/ui/FrmPcFilter.h"

#include "foundation/ui/CheckRowsProxy.h"
#include "foundation/ui/DialogRun.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int ToolBarHeight = 30;
constexpr int ButtonPanelHeight = 43;

} // namespace

TFrmPcFilter::TFrmPcFilter(const char *FormName, const char *Caption, QSize Size,
                           std::string Path, QWidget *parent)
    : QDialog(parent), IniPath(Path.empty() ? MyIniFile::getIniFilePath() : std::move(Path)) {
  setObjectName(FormName);
  setWindowTitle(Caption);
  resize(Size);
}

// Covers a window whose own class did not call LetGo; after an earlier call this one returns at
// once.
TFrmPcFilter::~TFrmPcFilter() { LetGo(); }

void TFrmPcFilter::Build(TPcFilterChecks &Checks, TViewModelAdapter::TIconSource Icons) {
  Filter = &Checks;
  tbMain = FormUtil::NewToolBar(this, "tbMain", ToolBarHeight);
  tbtnSelectAll =
      tbMain->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), "Select All");
  tbtnSelectAll->setObjectName("tbtnSelectAll");
  // An image only, with its hint.
  tbtnRemoveAll = tbMain->addAction(style()->standardIcon(QStyle::SP_DialogResetButton), "");
  tbtnRemoveAll->setObjectName("tbtnRemoveAll");
  tbtnRemoveAll->setToolTip("Unselect All");

  // The proxy is built over the adapter, so the adapter is made first and LetGo resets it last.
  // Ticks are read and set through the two callbacks, which go to the filter.
  Adapter = std::make_unique<TViewModelAdapter>(Checks.getRows());
  Adapter->SetIconSource(std::move(Icons));
  CheckModel = std::make_unique<TCheckRowsProxy>(
      *Adapter, [&Checks](const TViewNode *node) { return Checks.getIsTicked(node); },
      [&Checks](const TViewNode *node, bool checked) { Checks.SetChecked(node, checked); });

  vstGroupPc = new QTreeView(this);
  vstGroupPc->setObjectName("vstGroupPc");
  vstGroupPc->setModel(CheckModel.get());
  vstGroupPc->setRootIsDecorated(false);
  vstGroupPc->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstGroupPc->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));

  auto *buttonPanel = new QWidget(this);
  buttonPanel->setObjectName("plButton");
  buttonPanel->setFixedHeight(ButtonPanelHeight);
  btnOK = new QPushButton("OK", buttonPanel);
  btnOK->setObjectName("btnOK");
  // With auto-default off on both buttons and no default set, Enter elsewhere in the window
  // presses neither.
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

  connect(tbtnSelectAll, &QAction::triggered, this, [&Checks] { Checks.SelectAll(); });
  connect(tbtnRemoveAll, &QAction::triggered, this, [&Checks] { Checks.UnselectAll(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Closing the window goes through reject, so this one signal settles the ticks for OK, Cancel
  // and the close button.
  connect(this, &QDialog::finished, this, &TFrmPcFilter::Finished);

  // An exception while reading is swallowed, so the window still opens with the ticks the filter
  // holds.
  try {
    Checks.LoadSelectItemList(TMyIniFile(IniPath));
  } catch (...) {
  }
}

// Has to run while the tree view still exists, as in a destructor's body: QWidget deletes the
// children only afterwards. Filter is cleared last, which turns a repeated call or a late Finished
// into a no-op.
void TFrmPcFilter::LetGo() {
  if (!Filter)
    return;
  // UpdateFile writes nothing when the settings file may not be written.
  try {
    TMyIniFile ini(IniPath);
    Filter->SaveSelectItemList(ini);
    ini.UpdateFile();
  } catch (...) {
  }
  // The view lets go of the models before they go.
  vstGroupPc->setModel(nullptr);
  CheckModel.reset();
  Adapter.reset();
  Filter = nullptr;
}

void TFrmPcFilter::prepare() { setResult(QDialog::Rejected); }

bool TFrmPcFilter::getIsSelectPc() {
  prepare();
  const bool isOK = MyDialogRun::Run(*this);
  // The answer takes effect as the window's own finish does; an answer
  // given without running the window has no finish of its own, and a
  // second take of it changes nothing.
  Finished(isOK ? QDialog::Accepted : QDialog::Rejected);
  return isOK;
}

void TFrmPcFilter::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Repeated on each show, so that an Accepted left from an earlier run is not read as this run's
  // answer.
  setResult(QDialog::Rejected);
}

// Any result other than Accepted counts as Cancel.
void TFrmPcFilter::Finished(int Result) {
  if (!Filter)
    return;
  if (Result == QDialog::Accepted)
    Filter->ConfirmChecks();
  else
    Filter->ResetChecks();
}

} // namespace vm
