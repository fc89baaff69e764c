#pragma once
// The debug window: the activity report, the live worker threads, and the
// received and sent lines of the peer connections while their switches
// are on. It shows TFrmDebugInfo, which outlives it.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace vm {

class TDebugLock;
class TDebugLogMemo;
class TFrmDebugInfo;
class TViewModelAdapter;

class TfrmDebugForm : public QWidget {
  Q_OBJECT
public:
  TfrmDebugForm(TFrmDebugInfo &Info, TDebugLock &Table, QWidget *parent = nullptr);
  ~TfrmDebugForm() override;

  // Shows the window centred on Owner (or where it is without one).
  void ShowCentred(QWidget *Owner);

  void btnRefreshClick();
  void btnClearClick();
  void btnClearSendClick();
  void btnCloseClick();

  QLabel *lbEditionNumber = nullptr;
  QPushButton *btnRefresh = nullptr;
  QPushButton *btnClose = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *tsDetails = nullptr;
  QWidget *tsList = nullptr;
  QWidget *tsReceive = nullptr;
  QWidget *tsSend = nullptr;
  QPlainTextEdit *mmoResult = nullptr;
  QTreeView *lvDebug = nullptr;
  QPlainTextEdit *mmoReceive = nullptr;
  QCheckBox *chkMarkReceive = nullptr;
  QPushButton *btnClear = nullptr;
  QPlainTextEdit *mmoSend = nullptr;
  QCheckBox *chkSend = nullptr;
  QPushButton *btnClearSend = nullptr;

private:
  static void ShowMemo(TDebugLogMemo &Memo, QPlainTextEdit *Edit);

  TFrmDebugInfo &Info;
  TDebugLock &Table;
  TViewModelAdapter *DebugAdapter = nullptr;
};

} // namespace vm
