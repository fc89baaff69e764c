#pragma once
// The one shared icon list. It hands out indexes: the program's own status
// icons (a resource of this library) hold the fixed first indexes, and
// icons of the desktop's icon theme are added on first use, one entry per
// file kind, never one per call. Extensions and kinds are cached, so asking
// again for a known extension adds nothing. Used on the UI thread only.

#include "foundation/MyIconUtil.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QIcon>
#include <QMimeDatabase>

#include <map>
#include <string>
#include <vector>

class QLabel;

namespace vm {

class TMyIcon final : public TIconIndexSource {
public:
  static constexpr int SmallSize = 16;
  static constexpr int LargeSize = 32;

  TMyIcon();
  ~TMyIcon() override;
  TMyIcon(const TMyIcon &) = delete;
  TMyIcon &operator=(const TMyIcon &) = delete;

  // The process-wide list, made on first use (after the QApplication) and
  // registered as the core's icon source.
  static TMyIcon &Global();

  int getIconByFilePath(const std::string &FilePath);
  int getIconByFileExt(const std::string &FileName);
  int getOwnIcon(TOwnIcon Icon) const { return MyIconUtil::getOwnIndex(Icon); }

  int Count() const { return static_cast<int>(Icons.size()); }
  // The icon of an index; the own file icon for an unknown index.
  QIcon getIcon(int Index) const;
  // What the item-model adapter asks for an index.
  TViewModelAdapter::TIconSource getIconSource();
  // Shows the path's large icon in the label; nothing on error.
  void Set32Icon(QLabel *Label, const std::string &FilePath);

  int IconByFilePath(const std::string &FilePath) override { return getIconByFilePath(FilePath); }
  int IconByFileExt(const std::string &FileName) override { return getIconByFileExt(FileName); }
  int OwnIcon(TOwnIcon Icon) override { return getOwnIcon(Icon); }

  // The lower-case extension with its dot ("" without one), as cached.
  static std::string ExtensionOf(const std::string &FileName);

private:
  int IndexOfMime(const QMimeType &Mime);
  int Add(const QIcon &Icon);

  QMimeDatabase Mimes;
  std::vector<QIcon> Icons;
  std::map<std::string, int> ByExtension;
  std::map<std::string, int> ByKind;
};

} // namespace vm
