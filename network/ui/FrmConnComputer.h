#pragma once
// "Connect to a Computer": the address and port of a computer to connect to
// directly, and on a second page this computer's own addresses for the other
// side. OK checks the address and the port (a number between 1 and 65535)
// and connects; a wrong value gets its error box and the window stays
// open. UI thread only; the window is shown without waiting.

#include "network/ConnComputerInfo.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vm {

class TfrmConnComputer final : public QDialog {
public:
  static constexpr const char *FormName = "frmConnComputer";
  static constexpr const char *Caption = "Connect to a Computer";

  // OK connects through Target; the own addresses come from the settings
  // dialog's view.
  TfrmConnComputer(TConnToPcTarget &Target, const TNetworkSettingsView &Settings,
                   QWidget *parent = nullptr);

  // From the menu: an empty address and the usual port.
  void ShowConnToPc();
  // From the warning board: the remembered address and port.
  void ShowDnsError(const std::string &Ip, const std::string &Port);

  // ---- controls ----
  QTabWidget *pcMain = nullptr;
  QWidget *tsConnToOther = nullptr, *tsConnByOther = nullptr;
  QLineEdit *edtIp = nullptr, *edtPort = nullptr;
  QLineEdit *edtLanIp = nullptr, *edtLanPort = nullptr;
  QLineEdit *edtInternetIp = nullptr, *edtInternetPort = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void ShowInfo();
  void OkClick();

  TConnToPcTarget &Target;
  const TNetworkSettingsView &Settings;
  TConnComputerInfo Info;
};

} // namespace vm
