/*
 * Keeps one growing list of icons and answers file names and paths with indexes into it. The
 * constructor fills the first places from the resource, and later look-ups append theme icons;
 * nothing is removed or moved, so an index stays valid once handed out. A name is looked up by
 * extension, then by MIME type, and the theme is asked only when both caches miss.
 */
#include "foundation/ui/MyIcon.h"

#include <QFileInfo>
#include <QLabel>

#include <array>

// The resource lives in a static library: its initialiser is called by
// name, outside any namespace.
static void InitStatusIcons() { Q_INIT_RESOURCE(StatusIcons); }

namespace vm {

namespace {

// A name's position here becomes its icon's index, so the order has to follow TOwnIcon. A new enum
// value without a name would leave a null pointer at the end.
constexpr std::array<const char *, static_cast<size_t>(TOwnIcon::Count)> OwnIconFiles = {
    "file",        "folder",      "system",   "smallthen",  "bigthen",
    "backupincompleted",          "backupcompleted",        "waiting",
    "downloading", "loaded",      "loadederror",            "recycle",
    "uploading",   "analyze",     "date",     "networkpc",  "networkspace"};

QIcon ThemeIcon(const QMimeType &mime) {
  QIcon icon = QIcon::fromTheme(mime.iconName());
  if (icon.isNull())
    icon = QIcon::fromTheme(mime.genericIconName());
  return icon;
}

} // namespace

TMyIcon::TMyIcon() {
  // Registers the resource before the loop uses its paths, which would otherwise name nothing.
  InitStatusIcons();
  for (const char *name : OwnIconFiles)
    Icons.emplace_back(QString(":/vaultmoor/icons/%1.png").arg(name));
}

// Unregisters only itself; another source set in the meantime stays.
TMyIcon::~TMyIcon() {
  if (MyIconUtil::getSource() == this)
    MyIconUtil::SetSource(nullptr);
}

TMyIcon &TMyIcon::Global() {
  // Never deleted, so its icons are not destroyed after the application object has gone.
  static TMyIcon *global = [] {
    auto *icons = new TMyIcon;
    MyIconUtil::SetSource(icons);
    return icons;
  }();
  return *global;
}

// Looks at the last path part only, so dots in folder names do not count: "/a.b/Photo.JPG" gives
// ".jpg", "x.tar.gz" gives ".gz" and ".bashrc" gives nothing.
std::string TMyIcon::ExtensionOf(const std::string &FileName) {
  std::string name = FileName;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos)
    name.erase(0, slash + 1);
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0)
    return {};
  return QString::fromStdString(name.substr(dot)).toLower().toStdString();
}

int TMyIcon::Add(const QIcon &Icon) {
  Icons.push_back(Icon);
  return static_cast<int>(Icons.size()) - 1;
}

// Extensions of one kind share an entry, as .jpg and .jpeg do through image/jpeg. The fallback
// index is cached too, so a kind without a theme icon is not looked up again.
int TMyIcon::IndexOfMime(const QMimeType &Mime) {
  const std::string kind = Mime.name().toStdString();
  if (auto found = ByKind.find(kind); found != ByKind.end())
    return found->second;
  QIcon icon = ThemeIcon(Mime);
  int index = icon.isNull() ? getOwnIcon(TOwnIcon::File) : Add(icon);
  ByKind.emplace(kind, index);
  return index;
}

int TMyIcon::getIconByFileExt(const std::string &FileName) {
  const std::string extension = ExtensionOf(FileName);
  if (extension.empty())
    return getOwnIcon(TOwnIcon::File);
  if (auto found = ByExtension.find(extension); found != ByExtension.end())
    return found->second;
  // The file name is made up, such as "x.txt" for ".txt": MatchExtension goes by the name and
  // needs no file. An unknown extension gives the default type and so the own file icon.
  QMimeType mime = Mimes.mimeTypeForFile(QString::fromStdString("x" + extension),
                                         QMimeDatabase::MatchExtension);
  int index = mime.isDefault() ? getOwnIcon(TOwnIcon::File) : IndexOfMime(mime);
  ByExtension.emplace(extension, index);
  return index;
}

// A path that does not exist gets the plain file icon, whatever its extension.
int TMyIcon::getIconByFilePath(const std::string &FilePath) {
  QFileInfo info(QString::fromStdString(FilePath));
  if (FilePath.empty() || !info.exists())
    return getOwnIcon(TOwnIcon::File);
  if (info.isDir()) {
    auto found = ByKind.find("inode/directory");
    if (found != ByKind.end())
      return found->second;
    QIcon icon = QIcon::fromTheme("folder");
    int index = icon.isNull() ? getOwnIcon(TOwnIcon::Folder) : Add(icon);
    ByKind.emplace("inode/directory", index);
    return index;
  }
  // A file takes the icon of its extension; content is not read.
  return getIconByFileExt(info.fileName().toStdString());
}

QIcon TMyIcon::getIcon(int Index) const {
  if (Index < 0 || Index >= Count())
    return Icons[static_cast<size_t>(getOwnIcon(TOwnIcon::File))];
  return Icons[static_cast<size_t>(Index)];
}

// The callback holds this object, so it must not be called after the list has gone.
TViewModelAdapter::TIconSource TMyIcon::getIconSource() {
  return [this](int index) { return getIcon(index); };
}

void TMyIcon::Set32Icon(QLabel *Label, const std::string &FilePath) {
  if (!Label)
    return;
  Label->setPixmap(getIcon(getIconByFilePath(FilePath)).pixmap(LargeSize, LargeSize));
}

} // namespace vm
