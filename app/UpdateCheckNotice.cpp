/*
 * Builds the message box for a check result and leaves showing it to the caller. The wording, and
 * whether there is any, comes from getNoticeText; the state picks the icon and buttons.
 */
#include "app/UpdateCheckNotice.h"

#include "foundation/ui/FormUtil.h"

#include <QMessageBox>
#include <QPushButton>

namespace vm {

namespace {
constexpr const char *OpenPageName = "btnOpenPage";
}

std::unique_ptr<QMessageBox> TUpdateNotice::Prepare(const TUpdateCheckResult &Result,
                                                    bool IsByHand, QWidget *Parent) {
  const std::string text = UpdateCheckUtil::getNoticeText(Result, IsByHand);
  if (text.empty())
    return nullptr;
  auto box = std::make_unique<QMessageBox>(Parent);
  box->setWindowTitle(Caption);
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(text));
  if (Result.State == TUpdateCheckState::Newer) {
    box->setIcon(QMessageBox::Information);
    QPushButton *open = box->addButton(OpenPageCaption, QMessageBox::AcceptRole);
    // The name is how getOpenPageButton finds this button again; boxes for the other states have
    // none.
    open->setObjectName(OpenPageName);
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(open);
    const QString page = QString::fromStdString(Result.Description.Page);
    // The page is captured by value, since the box may be answered after Result is gone. With the
    // box as context, the connection ends with it.
    QObject::connect(open, &QPushButton::clicked, box.get(),
                     [page] { MyInternetExplorer::OpenWeb(page); });
  } else {
    box->setIcon(Result.State == TUpdateCheckState::Failed ? QMessageBox::Warning
                                                           : QMessageBox::Information);
    box->addButton(QMessageBox::Ok);
  }
  return box;
}

QPushButton *TUpdateNotice::getOpenPageButton(QMessageBox &Box) {
  return Box.findChild<QPushButton *>(OpenPageName);
}

} // namespace vm
