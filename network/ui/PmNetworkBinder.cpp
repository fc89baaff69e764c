/*
 * Rebuilds a menu from a list of entries each time the view reports a change. Refresh empties the
 * menu, then adds actions back in the order of the entries, reusing separators and the window's
 * own actions and making the rest anew; a click on a made action hands its entry to Click.
 */
#include "network/ui/PmNetworkBinder.h"

#include <QAction>
#include <QMenu>

namespace vm {

TPmNetworkBinder::TPmNetworkBinder(TNetworkMenuView &View, QMenu *PmNetwork, QAction *Button,
                                   TClick Click)
    : QObject(PmNetwork), View(View), PmNetwork(PmNetwork), Button(Button),
      Click(std::move(Click)) {
  View.OnChanged = [this] { Refresh(); };
  Refresh();
}

// The callback holds this object's address, so it must not outlast it.
TPmNetworkBinder::~TPmNetworkBinder() { View.OnChanged = nullptr; }

QString TPmNetworkBinder::MenuText(const std::string &Caption) {
  // "R&D" becomes "R&&D", which a menu draws as "R&D".
  return QString::fromStdString(Caption).replace('&', "&&");
}

void TPmNetworkBinder::Refresh() {
  if (!PmNetwork)
    return;
  const QList<QAction *> before = PmNetwork->actions();
  std::vector<QAction *> separators;
  for (QAction *action : before)
    if (action->isSeparator())
      separators.push_back(action);
  for (QAction *action : before)
    PmNetwork->removeAction(action);
  // Deletion waits for the event loop, because Refresh may run from the click of one of these very
  // actions.
  for (QAction *action : Made)
    action->deleteLater();
  Made.clear();

  size_t separatorUsed = 0;
  for (const TNetworkMenuEntry &entry : View.getEntries()) {
    QAction *action = nullptr;
    if (entry.Kind == TNetworkMenuKind::Separator) {
      if (separatorUsed < separators.size()) {
        action = separators[separatorUsed++];
      } else {
        action = new QAction(PmNetwork);
        action->setSeparator(true);
        separators.push_back(action);
        ++separatorUsed;
      }
    } else if (entry.Kind == TNetworkMenuKind::Fixed) {
      for (QAction *own : before)
        if (own->objectName().toStdString() == entry.Name)
          action = own;
      // A fixed entry whose name matches no action of the menu is left out.
      if (!action)
        continue;
    } else {
      action = new QAction(MenuText(entry.Caption), PmNetwork);
      Made.push_back(action);
      // The entry is copied, since the view's list may have changed by the time of the click.
      connect(action, &QAction::triggered, this, [this, entry] {
        if (Click)
          Click(entry);
      });
    }
    if (!action->isSeparator()) {
      action->setCheckable(entry.ImageIndex == TNetworkMenuEntry::SelectedImage);
      action->setChecked(entry.ImageIndex == TNetworkMenuEntry::SelectedImage);
    }
    PmNetwork->addAction(action);
  }
  if (Button)
    Button->setText(MenuText(View.getButtonCaption()));
}

} // namespace vm
