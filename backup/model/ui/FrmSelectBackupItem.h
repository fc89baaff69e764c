#pragma once
// The "Add Backup Items" dialog: sources, destinations, schedule and the
// advanced options (encryption, kept editions, filters) of a new backup
// job, or the options of one existing backup item. It adds and removes
// local destinations itself; everything else goes back to its caller
// through the getters after OK. UI thread only.

#include "backup/model/BackupItemDialogUtil.h"
#include "backup/model/FileBaseInfo.h"

#include <QDialog>
#include <QIdentityProxyModel>
#include <QStringList>

#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QAction;
class QTreeView;
class QTreeWidgetItem;

namespace vm {

class TCheckFileTree;
class TFrameFilterPage;
class TViewModelAdapter;
class TMyIniFile;
struct TNetworkDesData;
template <class TRow> class TViewTree;

// The destination list with check boxes of its own: the rows come from the
// backup views; which rows are checked is the dialog's business. A row that
// arrives (or changes) marked as chosen is checked once.
class TDesCheckModel final : public QIdentityProxyModel {
  Q_OBJECT
public:
  TDesCheckModel(TViewTree<TNetworkDesData> &tree, QObject *parent = nullptr);
  ~TDesCheckModel() override;

  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const TNetworkDesData *RowData(const QModelIndex &index) const;
  QModelIndex IndexOfKey(const std::string &DesItemID) const;
  void SetChecked(const std::string &DesItemID, bool Checked);
  bool IsChecked(const std::string &DesItemID) const { return Checked.count(DesItemID) != 0; }
  // Unchecks all; rows there now are not checked again by their mark.
  void UncheckAll();
  std::vector<std::string> getCheckedList(bool IsLocal) const;
  int RowCount() const { return rowCount(); }

private:
  void TakeMarks(int first, int last);
  TViewTree<TNetworkDesData> &Tree;
  TViewModelAdapter *Adapter = nullptr;
  std::set<std::string> Checked;
  std::set<std::string> MarkTaken;
};

class TfrmSelectBackupItem final : public QDialog {
  Q_OBJECT
public:
  static constexpr const char *FormName = TBackupParams::Section;
  static constexpr const char *AddDesTitle =
      "Add a backup destination(If you need back up to another computer that is not a network "
      "share, please also run Vaultmoor on that computer)";
  enum TPageIndex { FilesPage = 0, BackupToPage = 1, SchedulePage = 2, AdvancedPage = 3 };

  // Reads the remembered defaults from the INI file (IniPath, or
  // "MyConfig.dat" when empty); they are written back when the form goes.
  explicit TfrmSelectBackupItem(QWidget *parent = nullptr, std::string IniPath = {});
  ~TfrmSelectBackupItem() override;

  // New job: true when closed with OK.
  bool ShowAddItem(const std::vector<std::string> &DesItemList,
                   const std::vector<std::string> &SourceItemList);
  // Options of one item: true when closed with OK.
  bool ShowItemProperies(const std::string &SourcePath, bool IsFile,
                         const TBackupConfigInfo &BackupConfigInfo);
  // What the two above do before the dialog runs.
  void PrepareAddItem(const std::vector<std::string> &DesItemList,
                      const std::vector<std::string> &SourceItemList);
  void PrepareItemProperies(const std::string &SourcePath, bool IsFile,
                            const TBackupConfigInfo &BackupConfigInfo);

  // Results after OK.
  TBackupConfigInfo getBackupConfigInfo() const;
  std::vector<std::string> getSourcePathList() const;
  std::vector<std::string> getLocalDesList() const;
  std::vector<std::string> getNetworkDesList() const;
  bool getBackupImmediately() const;

  bool getIsAddItem() const { return IsAddItem; }
  const TBackupParams &getDefaultParams() const { return DefaultParams; }

  // OK: checks, repairs the include list, remembers the defaults.
  void accept() override;

  // Commands of the tool bars and of drops.
  void CheckSourcePath(const std::string &Path);
  void AddDestination(const std::string &Folder);
  void DropPaths(const QStringList &Paths);
  // Reads the drive roots again: new ones get a node and a menu item,
  // gone ones lose them.
  void RefreshDrives();
  void ShowPage(int Index);

  // ---- controls ----
  QTabWidget *PcMain = nullptr;
  QWidget *TsSelectFile = nullptr, *tsSelectDes = nullptr, *tsSchedule = nullptr,
          *tsGenernal = nullptr;

  // The shown source tool bar, and the never-shown one that holds every
  // source button and makes the tree's menu.
  QToolBar *tbSelectFile = nullptr, *tbSelectFileButtons = nullptr;
  QAction *tbtnNetworkFolder = nullptr, *tbtnSelectFile = nullptr, *tbtnSelectFolder = nullptr,
          *tbtnManuallyInput = nullptr, *tbtnUnselectAll = nullptr, *tbtnRefresh = nullptr;
  TCheckFileTree *vstSelectPath = nullptr;

  // The same for the destinations.
  QToolBar *tbDes = nullptr, *tbDesButtons = nullptr;
  QAction *tbtnAddDes = nullptr, *tbtnDesManually = nullptr, *tbtnDesRemove = nullptr;
  QMenu *pmAddDes = nullptr;
  QTreeView *vstNetworkDes = nullptr;
  TDesCheckModel *DesModel = nullptr;

  QComboBox *cbbSchedule = nullptr;
  QStackedWidget *pcAutoBackup = nullptr;
  QComboBox *cbbMin = nullptr, *cbbHour = nullptr, *cbbDay = nullptr, *cbbWeek1 = nullptr,
            *cbbWeek2 = nullptr, *cbbMonth1 = nullptr, *cbbMonth2 = nullptr;
  QCheckBox *ChkSyncTime = nullptr;
  QSpinBox *seSyncTime = nullptr;
  QComboBox *cbbSyncTime = nullptr;
  QCheckBox *BackupLaterCheckbox = nullptr;

  QRadioButton *rbEncrypt = nullptr, *rbKeepDeleted = nullptr, *rbFilter = nullptr,
               *rbSendEmail = nullptr;
  QStackedWidget *pcAdvance = nullptr;
  QWidget *tsEncrypt = nullptr, *tsKeepDelete = nullptr, *tsFilter = nullptr,
          *tsSendEmail = nullptr;
  QCheckBox *chkIsEncrypt = nullptr;
  QLineEdit *edtEncPassword = nullptr, *edtEncPassword2 = nullptr, *edtEncPasswordHint = nullptr;
  QLabel *lbReqPassword = nullptr, *lbReqPassword2 = nullptr;
  QCheckBox *chkIsKeepDeleted = nullptr;
  QSpinBox *seKeepEditionCount = nullptr;
  TFrameFilterPage *FrameFilter = nullptr;
  QCheckBox *isSendEmail = nullptr;
  QLineEdit *emailAddress = nullptr;

  QWidget *tsAdd = nullptr, *tsPro = nullptr;
  QPushButton *btnNext = nullptr, *btnOK = nullptr, *btnCancel = nullptr, *btnProOK = nullptr;

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  QWidget *CreateFilesPage();
  QWidget *CreateDesPage();
  QWidget *CreateSchedulePage();
  QWidget *CreateAdvancedPage();
  void ReadDefaultSettings();
  void ReadConfigSettings(const TBackupConfigInfo &Config);
  void SetSchedule(int Type, int Value1, int Value2);
  void getSchedule(int &Type, int &Value1, int &Value2) const;
  void SetAdvancePage(int Index);
  void EnterAdvancedPage();
  void RefreshButtons();
  void ManuallyInputSource();
  void ManuallyInputDes();
  void RemoveDestinations();
  std::vector<QTreeWidgetItem *> getCheckStart(const std::string &Path) const;
  TBackupParams CurrentParams() const;

  std::string IniPath;
  TBackupParams DefaultParams;
  bool IsDefaultsChanged = false;
  bool IsAddItem = true;
  std::string ItemPath;
  std::vector<std::string> LastDriverList;
  std::vector<std::string> OtherPathList;
  QString LastSelectFolder;
};

} // namespace vm
