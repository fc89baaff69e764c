#pragma once
// "Nework Status": the known computers (a failed address below its
// computer) and this computer's own network facts with the explanation of
// the selected row's problem. The window shows the status views; only
// their changes edit them. Closing only hides it. UI thread only.

#include "network/NetworkStatusViews.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;
class QTabWidget;
class QTreeView;

namespace vm {

class TViewModelAdapter;

class TfrmNeworkStatus final : public QWidget {
public:
  static constexpr const char *FormName = "frmNeworkStatus";
  static constexpr const char *Caption = "Nework Status";

  // The views outlive the window.
  explicit TfrmNeworkStatus(TNetworkStatusWindowInfo &Views, QWidget *parent = nullptr);
  ~TfrmNeworkStatus() override;

  QTabWidget *PcMain = nullptr;
  QWidget *tsNetworkConn = nullptr, *tsMyPcConn = nullptr;
  QTreeView *vstNetworkStatus = nullptr, *LvMyNetworkStatus = nullptr;
  QWidget *plHint = nullptr;
  QStackedWidget *PcErrorMsg = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void LvMyNetworkStatusChange();

  TNetworkStatusWindowInfo &Views;
  std::unique_ptr<TViewModelAdapter> ComputerAdapter, MyStatusAdapter;
};

// The hosts that run an older edition, opened from the board's "Details".
class TfrmEditonNotMatch final : public QWidget {
public:
  static constexpr const char *FormName = "frmEditonNotMatch";

  explicit TfrmEditonNotMatch(TViewTree<TConnEditonData> &LvComputerView,
                              QWidget *parent = nullptr);
  ~TfrmEditonNotMatch() override;

  QLabel *lbTitle = nullptr;
  QTreeView *lvComputer = nullptr;

private:
  std::unique_ptr<TViewModelAdapter> Adapter;
};

} // namespace vm
