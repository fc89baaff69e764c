#pragma once
// Shows the network menu's view in the main window's drop-down menu and its
// toolbar button: the fixed entries are the window's own actions, the group
// and address entries are made here, the selected entry carries a check
// mark, and names show as typed (an "&" is not a shortcut). The menu is
// laid out again after every change of the view. UI thread only.

#include "network/NetworkModeViews.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace vm {

class TPmNetworkBinder final : public QObject {
public:
  using TClick = std::function<void(const TNetworkMenuEntry &)>;

  // Listens to the view until destroyed (with the menu, or earlier); the
  // view outlives it. Button may be null.
  TPmNetworkBinder(TNetworkMenuView &View, QMenu *PmNetwork, QAction *Button, TClick Click);
  ~TPmNetworkBinder() override;

  void Refresh();
  // A caption as a menu shows it literally.
  static QString MenuText(const std::string &Caption);

private:
  TNetworkMenuView &View;
  QPointer<QMenu> PmNetwork;
  QPointer<QAction> Button;
  TClick Click;
  // The actions made here for the group and address entries.
  std::vector<QAction *> Made;
};

} // namespace vm
