/*
 * Shows the state of a TFrmDebugInfo and passes the user's clicks back to it. The constructor
 * builds the pages, copies the current state into them and then registers callbacks on Info and
 * its two memos, through which later changes arrive. The destructor takes these callbacks back,
 * because Info lives longer than the window. The thread list needs no callback here, as its view
 * reads Info's list through an adapter.
 */
#include "app/FrmDebug.h"

#include "app/FrmDebugInfo.h"
#include "foundation/DebugLock.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vm {

namespace {

QPlainTextEdit *NewMemo(const char *name, QWidget *parent) {
  auto *memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

QPushButton *NewButton(const char *name, const char *caption, QWidget *parent) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

} // namespace

TfrmDebugForm::TfrmDebugForm(TFrmDebugInfo &info, TDebugLock &table, QWidget *parent)
    : QWidget(parent, Qt::Window), Info(info), Table(table) {
  setObjectName("frmDebug");
  setWindowTitle("frmDebug");
  resize(640, 440);
  auto *layout = new QVBoxLayout(this);

  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel("ConnEdition", this));
  lbEditionNumber = new QLabel(QString::fromStdString(TFrmDebugInfo::getEditionNumber()), this);
  lbEditionNumber->setObjectName("lbEditionNumber");
  top->addWidget(lbEditionNumber);
  top->addStretch();
  btnRefresh = NewButton("btnRefresh", "Refresh", this);
  btnClose = NewButton("btnClose", "Close", this);
  top->addWidget(btnRefresh);
  top->addWidget(btnClose);
  layout->addLayout(top);

  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl);

  tsDetails = new QWidget(PageControl);
  tsDetails->setObjectName("tsDetails");
  mmoResult = NewMemo("mmoResult", tsDetails);
  (new QVBoxLayout(tsDetails))->addWidget(mmoResult);
  PageControl->addTab(tsDetails, "Details");

  tsList = new QWidget(PageControl);
  tsList->setObjectName("tsList");
  lvDebug = new QTreeView(tsList);
  lvDebug->setObjectName("lvDebug");
  lvDebug->setRootIsDecorated(false);
  DebugAdapter = new TViewModelAdapter(Info.getDebugList(), lvDebug);
  lvDebug->setModel(DebugAdapter);
  (new QVBoxLayout(tsList))->addWidget(lvDebug);
  PageControl->addTab(tsList, "List");

  // Builds both line pages with the same layout. The pointers come in by reference, so the lambda
  // fills the form's members directly, and they are valid only after the two calls below.
  auto logPage = [this](const char *pageName, const char *caption, QWidget *&page,
                        QPlainTextEdit *&memo, const char *memoName, QCheckBox *&check,
                        const char *checkName, const char *checkCaption, QPushButton *&clear,
                        const char *clearName) {
    page = new QWidget(PageControl);
    page->setObjectName(pageName);
    auto *pageLayout = new QVBoxLayout(page);
    memo = NewMemo(memoName, page);
    pageLayout->addWidget(memo);
    auto *bottom = new QHBoxLayout;
    check = new QCheckBox(checkCaption, page);
    check->setObjectName(checkName);
    clear = NewButton(clearName, "Clear", page);
    bottom->addWidget(check);
    bottom->addStretch();
    bottom->addWidget(clear);
    pageLayout->addLayout(bottom);
    PageControl->addTab(page, caption);
  };
  logPage("tsReceive", "Receive", tsReceive, mmoReceive, "mmoReceive", chkMarkReceive,
          "chkMarkReceive", "Check Here to Mark Receive", btnClear, "btnClear");
  logPage("tsSend", "Send", tsSend, mmoSend, "mmoSend", chkSend, "chkSend",
          "check here to mark send", btnClearSend, "btnClearSend");

  // The boxes take over switches that may have been set before the window existed. The connections
  // below use clicked, which setChecked does not emit, so this does not write back to Info.
  chkMarkReceive->setChecked(Info.IsMarkReceive());
  chkSend->setChecked(Info.IsMarkSend());
  mmoResult->setPlainText(QString::fromStdString(Info.getResult()));
  ShowMemo(Info.getReceiveMemo(), mmoReceive);
  ShowMemo(Info.getSendMemo(), mmoSend);
  // This is a single callback, as are those of the memos, so one window at a time can follow Info.
  Info.OnResultChanged = [this] {
    mmoResult->setPlainText(QString::fromStdString(Info.getResult()));
  };

  connect(chkMarkReceive, &QCheckBox::clicked, this,
          [this](bool checked) { Info.SetMarkReceive(checked); });
  connect(chkSend, &QCheckBox::clicked, this, [this](bool checked) { Info.SetMarkSend(checked); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnClearSend, &QPushButton::clicked, this, [this] { btnClearSendClick(); });
}

TfrmDebugForm::~TfrmDebugForm() {
  // Runs before Qt deletes the child widgets, so no callback is left holding a pointer to a
  // deleted edit.
  Info.OnResultChanged = nullptr;
  Info.getReceiveMemo().OnChanged = nullptr;
  Info.getSendMemo().OnChanged = nullptr;
}

void TfrmDebugForm::ShowMemo(TDebugLogMemo &Memo, QPlainTextEdit *Edit) {
  // The full text is copied first and the callback set after it. From then on only single lines
  // are added, which spares rebuilding the edit for every line.
  Edit->setPlainText(QString::fromStdString(Memo.Text()));
  // The flag tells the two events apart: true empties the edit and the line is ignored, false
  // appends the line as a new paragraph.
  Memo.OnChanged = [Edit](bool isCleared, const std::string &line) {
    if (isCleared)
      Edit->clear();
    else
      Edit->appendPlainText(QString::fromStdString(line));
  };
}

void TfrmDebugForm::ShowCentred(QWidget *Owner) {
  if (Owner) {
    const QRect frame = Owner->frameGeometry();
    // Subtracting the window's own centre gives its top left corner. An owner of 800 by 600 at
    // (100, 100) has its centre at (499, 399); a window of 640 by 440 has (319, 219), so it moves
    // to (180, 180).
    move(frame.center() - rect().center());
  }
  show();
  // These two matter when the window is open already but lies behind others, where show alone
  // changes nothing.
  raise();
  activateWindow();
}

// The report comes back through OnResultChanged and the threads through the list model, so nothing
// is updated here.
void TfrmDebugForm::btnRefreshClick() { Info.Refresh(Table); }

void TfrmDebugForm::btnClearClick() { Info.ClearReceive(); }

void TfrmDebugForm::btnClearSendClick() { Info.ClearSend(); }

// With no delete-on-close attribute set, which this class does not set, closing only hides the
// window, and its edits keep following Info.
void TfrmDebugForm::btnCloseClick() { close(); }

} // namespace vm
