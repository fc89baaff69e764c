#include "backup/model/ui/BackupIcons.h"

#include "backup/model/MyBackupFaceInfo.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace vm {

namespace {

QStyle::StandardPixmap PixmapOf(int index) {
  switch (index) {
  case 0:
    return QStyle::SP_DriveNetIcon;
  case 3:
  case 4:
  case 11:
  case 12:
    return QStyle::SP_ComputerIcon;
  case 7:
  case 8:
    return QStyle::SP_DriveCDIcon;
  case 9:
    return QStyle::SP_DriveHDIcon;
  case 10:
    return QStyle::SP_DriveNetIcon;
  case BackupImage::File:
    return QStyle::SP_FileIcon;
  case BackupImage::Folder:
    return QStyle::SP_DirIcon;
  case BackupImage::FileIncompleted:
    return QStyle::SP_MessageBoxInformation;
  case BackupImage::FileCompleted:
    return QStyle::SP_DialogApplyButton;
  case BackupImage::Waiting:
    return QStyle::SP_BrowserReload;
  case BackupImage::LoadedError:
    return QStyle::SP_MessageBoxCritical;
  case BackupImage::UpLoading:
    return QStyle::SP_ArrowUp;
  case BackupImage::Analyze:
    return QStyle::SP_FileDialogContentsView;
  case BackupImage::NetworkSpace:
    return QStyle::SP_DriveFDIcon;
  default:
    return QStyle::SP_CustomBase;
  }
}

} // namespace

QIcon BackupIconOf(int imageIndex) {
  static QHash<int, QIcon> cache;
  auto found = cache.constFind(imageIndex);
  if (found != cache.constEnd())
    return *found;
  QStyle::StandardPixmap pixmap = PixmapOf(imageIndex);
  QIcon icon;
  if (pixmap != QStyle::SP_CustomBase && QApplication::style())
    icon = QApplication::style()->standardIcon(pixmap);
  cache.insert(imageIndex, icon);
  return icon;
}

} // namespace vm
