#pragma once
// The pictures behind the icon indexes of the backup views, drawn from the
// style's standard icons until the program has its own icon list.

#include <QIcon>

namespace vm {

QIcon BackupIconOf(int imageIndex);

} // namespace vm
