/*
 * Asks which files a restore may replace and hands the answer back through a callback. The rows
 * and their ticks live in List; an adapter presents them as a Qt model, and a proxy on top adds
 * check boxes that read and write those ticks. ShowQuestion refills List and keeps the callback,
 * and the dialog's finished signal leads to Finished, which takes the callback out so that it runs
 * at most once per question.
 */
#include "restore/ui/FrmUserConfirm.h"

#include "foundation/ui/CheckRowsProxy.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"

#include "foundation/ui/FormUtil.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

constexpr int ClientWidth = 502;
constexpr int ClientHeight = 382;
constexpr int ToolBarHeight = 30;
constexpr int ToolButtonWidth = 90;
constexpr int DateColumnWidth = 130;
constexpr int ButtonPanelHeight = 43;
constexpr int JobMargin = 6;

// The toolbar makes the button for the action itself, so the width can be set only afterwards, on
// the widget looked up for that action.
QAction *AddButton(QToolBar *tb, const char *name, const char *caption,
                   QStyle::StandardPixmap image) {
  QAction *action = tb->addAction(tb->style()->standardIcon(image), caption);
  action->setObjectName(name);
  if (QWidget *button = tb->widgetForAction(action))
    button->setMinimumWidth(ToolButtonWidth);
  return action;
}

} // namespace

// The decoded parts are used as they stand, without a zone conversion, so the caller must pass
// local time.
std::string TfrmUserConfirm::LocaleTimeText(TDateTime Local) {
  const TDateParts parts = Local.Decode();
  const QDateTime time(QDate(parts.Year, parts.Month, parts.Day),
                       QTime(parts.Hour, parts.Minute, parts.Second));
  return QLocale().toString(time, QLocale::ShortFormat).toStdString();
}

TfrmUserConfirm::TfrmUserConfirm(QWidget *parent) : QDialog(parent) {
  setObjectName(FormName);
  setWindowTitle(Caption);
  resize(ClientWidth, ClientHeight);

  tbMain = FormUtil::NewToolBar(this, "tbMain", ToolBarHeight);
  tbtnSelectAll = AddButton(tbMain, "tbtnSelectAll", "Select All", QStyle::SP_DialogApplyButton);
  tbtnUnselectAll =
      AddButton(tbMain, "tbtnUnselectAll", "Unselect All", QStyle::SP_DialogResetButton);

  // The proxy refers to the adapter and the adapter to List, so they are built in this order; the
  // members are declared in the same order and therefore go in reverse.
  Adapter = std::make_unique<TViewModelAdapter>(List.LvConfirm);
  Adapter->SetIconSource(TMyIcon::Global().getIconSource());
  CheckModel = std::make_unique<TCheckRowsProxy>(
      *Adapter,
      [this](const TViewNode *node) {
        const TRestoreConfirmData *row = List.LvConfirm.Data(node);
        return row && row->IsChecked;
      },
      [this](const TViewNode *node, bool checked) { List.SetChecked(node, checked); });

  lbJob = new QLabel(this);
  lbJob->setObjectName("lbJob");
  lbJob->setContentsMargins(JobMargin, JobMargin, JobMargin, JobMargin);
  // Names in the job text may hold markup characters; plain text shows them literally.
  lbJob->setTextFormat(Qt::PlainText);
  lbJob->setWordWrap(true);
  lbJob->setTextInteractionFlags(Qt::TextSelectableByMouse);

  lvConfirm = new QTreeView(this);
  lvConfirm->setObjectName("lvConfirm");
  lvConfirm->setModel(CheckModel.get());
  lvConfirm->setRootIsDecorated(false);
  lvConfirm->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvConfirm->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  // "File Name" takes the width left over by the two dates, which the
  // user may widen.
  QHeaderView *header = lvConfirm->header();
  // Column 0 takes the spare width, so the last date column must not stretch as well.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  FitDateColumns();

  auto *buttonPanel = new QWidget(this);
  buttonPanel->setObjectName("plButton");
  buttonPanel->setFixedHeight(ButtonPanelHeight);
  btnOK = FormUtil::NewButton(buttonPanel, "btnOK", "OK");
  btnCancel = FormUtil::NewButton(buttonPanel, "btnCancel", "Cancel");
  FormUtil::CentreButtons(buttonPanel, {btnOK, btnCancel});

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbMain);
  layout->addWidget(lbJob);
  layout->addWidget(lvConfirm, 1);
  layout->addWidget(buttonPanel);

  connect(tbtnSelectAll, &QAction::triggered, this, [this] { List.SelectAll(); });
  connect(tbtnUnselectAll, &QAction::triggered, this, [this] { List.UnselectAll(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, &TfrmUserConfirm::Finished);
}

// The view is a child widget, deleted by the base class after CheckModel and Adapter are already
// gone.
TfrmUserConfirm::~TfrmUserConfirm() {
  // The view lets go of the models before they go.
  lvConfirm->setModel(nullptr);
}

void TfrmUserConfirm::FitDateColumns() {
  QHeaderView *header = lvConfirm->header();
  for (int column : {1, 2}) {
    lvConfirm->resizeColumnToContents(column);
    // With contents 100 wide the column gets 130; with contents 160 it gets 160. A width the user
    // dragged is replaced at the next question.
    header->resizeSection(column, std::max({DateColumnWidth, header->sectionSize(column),
                                            header->sectionSizeHint(column)}));
  }
}

// Returns at once; the answer comes later through NewAnswered. A callback still kept from an
// earlier question is replaced without being called.
void TfrmUserConfirm::ShowQuestion(const TRestoreConfirmQuestion &Question,
                                   TAnswered NewAnswered) {
  List.SetQuestion(Question);
  lbJob->setText(QString::fromStdString(TRestoreConfirmList::JobText(Question.Job)));
  FitDateColumns();
  Answered = std::move(NewAnswered);
  // Qt applies a change of modality only to a hidden window, so it is set before show.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TfrmUserConfirm::WithdrawQuestion() {
  // Cleared before reject, because reject runs Finished synchronously and would otherwise report a
  // Cancel.
  Answered = nullptr;
  if (isVisible())
    reject();
}

void TfrmUserConfirm::keyPressEvent(QKeyEvent *event) {
  // Escape does not close the question.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmUserConfirm::Finished(int Result) {
  // Moved out before the call, so the callback may itself ask the next question without its new
  // callback being wiped afterwards.
  TAnswered answered = std::move(Answered);
  Answered = nullptr;
  if (!answered)
    return;
  TRestoreConfirmAnswer answer;
  // After Cancel the list of files to leave alone stays empty; IsConfirm alone says that nothing
  // is restored.
  answer.IsConfirm = Result == QDialog::Accepted;
  if (answer.IsConfirm)
    answer.CancelList = List.getCancelList();
  answered(std::move(answer));
}

} // namespace vm
