#include "app/FrmHint.h"

#include "foundation/MyFilePath.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"

#include <QAction>
#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int HintWidth = 320;
constexpr int HintHeight = 120;

QLabel *NewLabel(QWidget *Parent, const char *Name) {
  auto *label = new QLabel(Parent);
  label->setObjectName(Name);
  // Paths and names are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

} // namespace

QPoint HintPlace::getBottomRight(const QSize &Size, const QRect &Available) {
  return {Available.right() + 1 - Size.width(), Available.bottom() + 1 - Size.height()};
}

void HintPlace::MoveToBottomRight(QWidget *Form) {
  QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  Form->move(getBottomRight(Form->frameGeometry().size(), screen->availableGeometry()));
}

TfrmHint::TfrmHint(QWidget *Parent)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmHint");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(HintWidth, HintHeight);

  auto *frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto *layout = new QVBoxLayout(frame);
  layout->setContentsMargins(6, 4, 6, 4);

  auto *title = new QHBoxLayout;
  lbTitle = NewLabel(frame, "lbTitle");
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  tbnClose = new QToolButton(frame);
  tbnClose->setObjectName("tbnClose");
  tbnClose->setText("X");
  tbnClose->setAutoRaise(true);
  title->addWidget(lbTitle, 1);
  title->addWidget(tbnClose);
  layout->addLayout(title);

  auto *body = new QHBoxLayout;
  ilShowFile = new QLabel(frame);
  ilShowFile->setObjectName("ilShowFile");
  ilShowFile->setFixedSize(TMyIcon::LargeSize, TMyIcon::LargeSize);
  auto *texts = new QVBoxLayout;
  lbFileName = NewLabel(frame, "lbFileName");
  lbDestination = NewLabel(frame, "lbDestination");
  texts->addWidget(lbFileName);
  texts->addWidget(lbDestination);
  body->addWidget(ilShowFile, 0, Qt::AlignTop);
  body->addLayout(texts, 1);
  layout->addLayout(body);

  QToolBar *bar = FormUtil::NewToolBar(frame, "tbHint");
  tbtnExplorer = bar->addAction("Explorer");
  tbtnExplorer->setObjectName("tbtnExplorer");
  tbtnRun = bar->addAction("Run");
  tbtnRun->setObjectName("tbtnRun");
  layout->addWidget(bar);

  tmrClose = new QTimer(this);
  tmrClose->setObjectName("tmrClose");
  tmrClose->setSingleShot(true);
  tmrClose->setInterval(MyHintAppApi::DefaultCloseTimeMs);

  connect(tbnClose, &QToolButton::clicked, this, &QWidget::close);
  connect(tbtnExplorer, &QAction::triggered, this, [this] { MyExplore::OpenFolder(FilePath); });
  connect(tbtnRun, &QAction::triggered, this, [this] { MyExplore::OpenFile(FilePath); });
  connect(tmrClose, &QTimer::timeout, this, &TfrmHint::CloseByTimer);
  FormUtil::BindEseClose(this);
  HintPlace::MoveToBottomRight(this);
}

TfrmHint::~TfrmHint() {
  if (BoundFaces) {
    BoundFaces->ShowHint = nullptr;
    BoundFaces->SetCloseTime = nullptr;
  }
}

void TfrmHint::Bind(THintFaceInfo &Faces) {
  BoundFaces = &Faces;
  Faces.ShowHint = [this](const TShowHintParams &Params) { ShowHint(Params); };
  Faces.SetCloseTime = [this](int CloseTimeMs) { SetCloseTime(CloseTimeMs); };
}

void TfrmHint::ShowHint(const TShowHintParams &Params) {
  FilePath = Params.FileName;
  IsFile = Params.IsFile;
  tbtnExplorer->setEnabled(true);
  tbtnRun->setEnabled(IsFile);
  SetIcon();
  lbTitle->setText(QString::fromStdString(Params.FormCaption));
  lbFileName->setText("Files: " + QString::fromStdString(std::string(
                                      MyFilePath::getLastName(FilePath))));
  lbDestination->setText(QString::fromStdString(Params.DestinationType + ": " +
                                                Params.Destination));
  tmrClose->start();
  show();
  raise();
}

void TfrmHint::SetCloseTime(int CloseTimeMs) { tmrClose->setInterval(CloseTimeMs); }

void TfrmHint::CloseByTimer() {
  tmrClose->stop();
  close();
}

void TfrmHint::SetIcon() {
  try {
    TMyIcon &icons = TMyIcon::Global();
    const int index = IsFile ? icons.getIconByFilePath(FilePath)
                             : icons.getOwnIcon(TOwnIcon::Folder);
    ilShowFile->setPixmap(icons.getIcon(index).pixmap(TMyIcon::LargeSize, TMyIcon::LargeSize));
  } catch (...) {
    // A notice without its picture.
  }
}

void TfrmHint::enterEvent(QEnterEvent *Event) {
  tmrClose->stop();
  QWidget::enterEvent(Event);
}

void TfrmHint::leaveEvent(QEvent *Event) {
  if (isVisible())
    tmrClose->start();
  QWidget::leaveEvent(Event);
}

} // namespace vm
