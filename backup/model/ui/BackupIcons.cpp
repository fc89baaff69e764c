/*
 * Finds the icon for an image index in two steps. The shared icon list is tried first; an index it
 * does not serve gets a standard icon of the application's style, which is then kept in a cache
 * for later calls. An index known to neither gives an empty icon. The cache is a plain static
 * without a lock, so the calls belong on the UI thread.
 */
#include "backup/model/ui/BackupIcons.h"

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/ui/MyIcon.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace vm {

namespace {

// SP_CustomBase is no picture of its own here but the mark for "none", which BackupIconOf turns
// into an empty icon.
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
  // This case and the named ones after it are also in OwnIndexOf, so their style icons are used
  // only when getOwnIndex returns a negative number.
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

// The program's own pictures for the file, status and transfer icons.
int OwnIndexOf(int index) {
  switch (index) {
  case BackupImage::File:
    return MyIconUtil::getOwnIndex(TOwnIcon::File);
  case BackupImage::Folder:
    return MyIconUtil::getOwnIndex(TOwnIcon::Folder);
  case BackupImage::FileIncompleted:
    return MyIconUtil::getOwnIndex(TOwnIcon::BackupIncompleted);
  case BackupImage::FileCompleted:
    return MyIconUtil::getOwnIndex(TOwnIcon::BackupCompleted);
  case BackupImage::Waiting:
    return MyIconUtil::getOwnIndex(TOwnIcon::Waiting);
  case BackupImage::LoadedError:
    return MyIconUtil::getOwnIndex(TOwnIcon::LoadedError);
  case BackupImage::UpLoading:
    return MyIconUtil::getOwnIndex(TOwnIcon::UpLoading);
  case BackupImage::Analyze:
    return MyIconUtil::getOwnIndex(TOwnIcon::Analyze);
  case BackupImage::NetworkSpace:
    return MyIconUtil::getOwnIndex(TOwnIcon::NetworkSpace);
  default:
    // Sends the caller on to the style's icons: index 3 takes this way and ends as the computer
    // icon.
    return -1;
  }
}

} // namespace

QIcon BackupIconOf(int imageIndex) {
  // Zero counts as a usable position in the shared list; only negative numbers fall through.
  if (int own = OwnIndexOf(imageIndex); own >= 0)
    return TMyIcon::Global().getIcon(own);
  static QHash<int, QIcon> cache;
  auto found = cache.constFind(imageIndex);
  if (found != cache.constEnd())
    return *found;
  QStyle::StandardPixmap pixmap = PixmapOf(imageIndex);
  QIcon icon;
  if (pixmap != QStyle::SP_CustomBase && QApplication::style())
    icon = QApplication::style()->standardIcon(pixmap);
  // Empty icons are stored too, so an index without a picture is not worked out again.
  cache.insert(imageIndex, icon);
  return icon;
}

} // namespace vm
