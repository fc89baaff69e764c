/*
 * Shows one notice about a file or folder, with its icon, name and destination, and offers to open
 * it. Bind hooks the window to a set of hint faces, whose calls then arrive in ShowHint and
 * SetCloseTime. ShowHint stores the path and kind first, since the icon and both buttons work from
 * these stored values.
 */
#include "app/FrmHint.h"

#include "foundation/MyFilePath.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int HintWidth = 320;
constexpr int HintHeight = 120;

} // namespace

TfrmHint::TfrmHint(QWidget *Parent)
    : THintPopup(Parent, "frmHint", MyHintAppApi::DefaultCloseTimeMs) {
  setFixedSize(HintWidth, HintHeight);
  auto *body = new QHBoxLayout;
  ilShowFile = new QLabel(Frame);
  ilShowFile->setObjectName("ilShowFile");
  ilShowFile->setFixedSize(TMyIcon::LargeSize, TMyIcon::LargeSize);
  auto *texts = new QVBoxLayout;
  lbFileName = NewLabel(Frame, "lbFileName");
  lbDestination = NewLabel(Frame, "lbDestination");
  texts->addWidget(lbFileName);
  texts->addWidget(lbDestination);
  body->addWidget(ilShowFile, 0, Qt::AlignTop);
  body->addLayout(texts, 1);
  Body->addLayout(body);

  QToolBar *bar = FormUtil::NewToolBar(Frame, "tbHint");
  tbtnExplorer = bar->addAction("Explorer");
  tbtnExplorer->setObjectName("tbtnExplorer");
  tbtnRun = bar->addAction("Run");
  tbtnRun->setObjectName("tbtnRun");
  Body->addWidget(bar);

  // Both buttons read FilePath when clicked, not when connected, so they act on the notice shown
  // last.
  connect(tbtnExplorer, &QAction::triggered, this, [this] { MyExplore::OpenFolderOrWarn(FilePath, this); });
  connect(tbtnRun, &QAction::triggered, this, [this] { MyExplore::OpenFileOrWarn(FilePath, this); });
}

// The bound callbacks capture this window, so they are emptied before it goes. The faces are held
// by plain pointer and must still exist at this point.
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

// FilePath and IsFile must be set before SetIcon, which chooses the icon from them. ShowNotice
// comes last, when the texts and buttons already belong to the new notice. Run is enabled for a
// file; for a folder just Explorer is left.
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
  ShowNotice();
}

void TfrmHint::SetCloseTime(int CloseTimeMs) { tmrClose->setInterval(CloseTimeMs); }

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

} // namespace vm
