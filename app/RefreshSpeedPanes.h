#pragma once
// The status bar's two speed labels show the speed panes' texts.

#include "app/RefreshSpeedHandler.h"

class QLabel;

namespace vm {

// The labels show the panes now and after every change, until the panes
// are bound to other labels; neither may be null.
void BindSpeedPanes(TStatusBarSpeeds &Panes, QLabel *sbUpSpeed, QLabel *sbDownSpeed);

} // namespace vm
