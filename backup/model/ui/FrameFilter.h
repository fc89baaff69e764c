#pragma once
// The filter editor of the Add Backup Items dialog: an include frame above
// an exclude frame, each a list of rules kept grouped by kind, with the
// small dialogs "Files Select", "Enter a File Type" and "Space Limit".

#include "backup/model/FileBaseInfo.h"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;

namespace vm {

class TCheckFileTree;

class TfrmFileSelect final : public QDialog {
  Q_OBJECT
public:
  explicit TfrmFileSelect(QWidget *parent = nullptr);
  // One expanded root node per root path, then every path to preselect
  // checked in the tree.
  void AddRootFolder(const std::vector<std::string> &RootPaths,
                     const std::vector<std::string> &SelectPaths);
  // Every root that is not checked at all becomes fully checked.
  void AddDefaultRoot();
  std::vector<std::string> getSelectFileList() const;

  TCheckFileTree *vstFileSelect = nullptr;
};

class TFrmEnterMask final : public QDialog {
  Q_OBJECT
public:
  static constexpr const char *BadMaskText =
      "Please input a file type such as *.doc: the mask is empty or not valid.";
  explicit TFrmEnterMask(QWidget *parent = nullptr);
  std::string getMaskStr() const;
  // An empty or malformed mask is refused with a warning; the dialog stays.
  void accept() override;

  QLineEdit *edtMask = nullptr;
};

class TfrmSpaceLimit final : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSpaceLimit(QWidget *parent = nullptr);
  void AddSmallerThan();
  void AddLargerThan();
  int64_t getSpaceValue() const;

  QLabel *lbSpace = nullptr;
  QSpinBox *seValue = nullptr;
  QComboBox *cbbUnit = nullptr;
};

class TFrameFilter final : public QWidget {
  Q_OBJECT
public:
  explicit TFrameFilter(QWidget *parent = nullptr);

  void SetIsInclude(bool IsInclude);
  bool getIsInclude() const { return IsInclude; }
  // Empty; the exclude frame then holds system and hidden files.
  void SetDefaultStatus();
  void ClearMask();
  std::vector<std::string> ReadPathList() const;
  bool ReadExistPath() const { return !Rows.empty(); }
  void AddPath(const std::string &Path);
  void SetRootPathList(std::vector<std::string> Paths) { RootPathList = std::move(Paths); }
  void SetFilterList(const TFileFilterList &FilterList);
  TFileFilterList getFilterList() const { return Rows; }
  // The rule as the buttons add it (see FilterRowUtil::AddRule).
  void AddRule(const TFileFilterInfo &Rule);

  // The buttons' commands.
  void SelectFiles();
  void SelectType();
  void SelectSize(bool IsSmaller);
  void AddAttribute(const char *FilterType);
  void RemoveSelected();

  QListWidget *LvMask = nullptr;
  QPushButton *btnSelectFile = nullptr, *btnSelectType = nullptr, *btnSelectSize = nullptr,
              *btnExcludeMore = nullptr, *btnRemove = nullptr;
  QMenu *pmSize = nullptr, *pmExcludeMore = nullptr;

private:
  void ShowRows();
  bool IsInclude = true;
  TFileFilterList Rows;
  std::vector<std::string> RootPathList;
};

class TFrameFilterPage final : public QWidget {
  Q_OBJECT
public:
  explicit TFrameFilterPage(QWidget *parent = nullptr);
  void IniFrame();
  void SetDefaultStatus();
  void SetClearMask();
  void SetRootPathList(const std::vector<std::string> &Paths);
  void SetIncludeFilterList(const TFileFilterList &List) { FrameInclude->SetFilterList(List); }
  void SetExcludeFilterList(const TFileFilterList &List) { FrameExclude->SetFilterList(List); }
  TFileFilterList getIncludeFilterList() const { return FrameInclude->getFilterList(); }
  TFileFilterList getExcludeFilterList() const { return FrameExclude->getFilterList(); }

  TFrameFilter *FrameInclude = nullptr;
  TFrameFilter *FrameExclude = nullptr;
};

} // namespace vm
