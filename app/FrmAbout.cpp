/*
 * Builds the labels once and leaves the version, folder and link empty until SetAboutInfo fills
 * them, so that call belongs before the dialog is shown and may be repeated. The widgets are
 * children of the dialog, and Qt deletes them with it.
 */
#include "app/FrmAbout.h"

#include "foundation/ui/FormUtil.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vm {

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About");

  ilApp = new QLabel(this);
  ilApp->setObjectName("ilApp");
  ilApp->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
  lbApp = new QLabel("Vaultmoor", this);
  lbApp->setObjectName("lbApp");
  QFont big = lbApp->font();
  big.setBold(true);
  // Scaled from the current font, so it follows the desktop's setting: 10 points become 15.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  lbApp->setFont(big);
  lbEdition = new QLabel(this);
  lbEdition->setObjectName("lbEdition");
  lbDataFolder = new QLabel(this);
  lbDataFolder->setObjectName("lbDataFolder");
  // Plain text keeps a folder name that looks like markup readable as it is.
  lbDataFolder->setTextFormat(Qt::PlainText);
  lbDataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbDataFolder->setWordWrap(true);
  llbApp = new QLabel(this);
  llbApp->setObjectName("llbApp");
  llbApp->setTextFormat(Qt::RichText);
  // The label only reports the click; opening the address is done here.
  connect(llbApp, &QLabel::linkActivated, this,
          [](const QString &link) { MyInternetExplorer::OpenWeb(link); });

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto *texts = new QVBoxLayout;
  texts->addWidget(lbApp);
  texts->addWidget(lbEdition);
  texts->addWidget(lbDataFolder);
  texts->addWidget(llbApp);
  auto *top = new QHBoxLayout;
  top->addWidget(ilApp, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

void TfrmAbout::SetAboutInfo(const QString &Edition, const QString &DataFolder,
                             const QString &HomePage) {
  lbEdition->setText("Version " + Edition);
  lbDataFolder->setText("Data folder: " + DataFolder);
  // The address goes into both the attribute and the visible text, so quotes and ampersands are
  // escaped to keep the tag whole.
  QString link = HomePage.toHtmlEscaped();
  llbApp->setText("<a href=\"" + link + "\">" + link + "</a>");
  llbApp->setVisible(MyInternetExplorer::IsWebUrl(HomePage));
}

} // namespace vm
