#pragma once
// The pictures of the network's status icons, drawn from the program's own
// icon list. UI thread only.

#include "network/NetworkStatusViews.h"

#include <QIcon>

#include <functional>

namespace vm {

class NetworkStatusIcons {
public:
  static QIcon getIcon(TNetworkStatusIcon Icon);
  // What an item-model adapter over a view with that image list asks.
  static std::function<QIcon(int)> getSource(TNetworkImageList List);
};

} // namespace vm
