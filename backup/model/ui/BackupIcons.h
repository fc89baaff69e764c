#pragma once
// The pictures behind the icon indexes of the backup views: the file,
// status and transfer icons from the shared icon list, the main window's
// destination images from the style's standard icons.

#include <QIcon>

namespace vm {

QIcon BackupIconOf(int imageIndex);

} // namespace vm
