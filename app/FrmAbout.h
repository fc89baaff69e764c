#pragma once
// "About": the program's name, its version and the program data folder,
// with a link to the maker's home page when its address is set. Esc and
// "OK" close it.

#include <QDialog>
#include <QString>

class QLabel;

namespace vm {

class TfrmAbout final : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(QWidget *parent = nullptr);

  // Fills the texts afresh: the data folder is read when shown. An empty
  // home page address hides the link.
  void SetAboutInfo(const QString &Edition, const QString &DataFolder, const QString &HomePage);

  QLabel *lbApp = nullptr;
  QLabel *lbEdition = nullptr;
  QLabel *lbDataFolder = nullptr;
  QLabel *ilApp = nullptr;
  QLabel *llbApp = nullptr;
};

} // namespace vm
