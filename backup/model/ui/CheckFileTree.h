#pragma once
// A tree of files and folders with tri-state check boxes, listed lazily as
// folders are expanded: the source tree of the Add Backup Items dialog and
// the tree of the filter editor's "Files Select". A node is checked only
// by a click on its box or the space key; moving the focus checks nothing.

#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace vm {

class TCheckFileTree final : public QTreeWidget {
  Q_OBJECT
public:
  static constexpr int PathRole = Qt::UserRole + 1;
  static constexpr int IsFolderRole = Qt::UserRole + 2;
  static constexpr int IsListedRole = Qt::UserRole + 3;

  explicit TCheckFileTree(QWidget *parent = nullptr);

  // Paths that are never listed as children (the dialog's other paths).
  void SetSkipPaths(std::vector<std::string> paths) { SkipPaths = std::move(paths); }

  // A new top-level node; Display empty shows the file name.
  QTreeWidgetItem *AddTopNode(const std::string &Path, const QString &Display = {});
  QTreeWidgetItem *FindTopNode(const std::string &Path) const;
  void RemoveTopNode(const std::string &Path);

  // Lists a folder node's children once (again when Refresh is set); a
  // child of a checked node starts checked.
  void ListChildren(QTreeWidgetItem *Item, bool Refresh = false);

  // Checks the node of the path, starting the walk among the given
  // top-level nodes (all when empty): parents are listed on the way and
  // end up partly checked. A path not found becomes a new checked
  // top-level node. False when the path does not exist.
  bool CheckPath(const std::string &Path, const std::vector<QTreeWidgetItem *> &Start = {});
  void SetChecked(QTreeWidgetItem *Item, bool Checked);
  void UncheckAll();
  bool HasChecked() const;

  // Every fully checked node, and below a partly checked node its checked
  // descendants.
  std::vector<std::string> getCheckedPaths() const;

  static std::string PathOf(const QTreeWidgetItem *Item);
  static bool IsFolder(const QTreeWidgetItem *Item);

signals:
  void CheckChanged();

private:
  QTreeWidgetItem *NewNode(const std::string &Path, const QString &Display);
  void FillNode(QTreeWidgetItem *Item, const std::string &Path, const QString &Display);
  bool IsSkipped(const std::string &Path) const;
  static void Collect(const QTreeWidgetItem *Item, std::vector<std::string> &Paths);

  std::vector<std::string> SkipPaths;
};

} // namespace vm
