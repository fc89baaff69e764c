#pragma once
// The child-to panel: a small window beside "Restore to..." listing the
// names of the entries of one folder that are restored together, under
// the folder's path as its caption. Shown without being modal; "Restore
// to..." places and closes it. UI thread only.

#include "restore/RestoreChildToInfo.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QTreeView;

namespace vm {

class TViewModelAdapter;

class TfrmRestoreChildTo final : public QWidget {
public:
  static constexpr const char *FormName = "frmRestoreChildTo";
  static constexpr int ClientWidth = 220;

  explicit TfrmRestoreChildTo(QWidget *parent = nullptr);
  ~TfrmRestoreChildTo() override;

  // The caption: the folder path.
  void SetTitle(const std::string &FolderPath);
  // The list: each entry the name, "|" and a Boolean (true for a file).
  void ShowChild(const std::vector<std::string> &ChildList);
  // Moves the panel to the right edge of the window, top edges aligned,
  // keeping its size, and shows it.
  void SetIniPosition(const QWidget *Window);

  TRestoreChildToInfo List;

  // ---- controls ----
  QTreeView *lvFiles = nullptr;

private:
  std::unique_ptr<TViewModelAdapter> Adapter;
};

} // namespace vm
