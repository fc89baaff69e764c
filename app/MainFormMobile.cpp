/*
 * Connects the Mobile page's tree, buttons and file drops to the mobile box's add and remove
 * operations. The constructor shows the box's rows through an adapter, connects the actions and
 * lends two commands to the Backup page; the destructor takes these back. Files and folders chosen
 * or dropped end in MobileBoxApi::AddItem, whose last argument is true for a file and false for a
 * folder. The form, the Backup page, the box and the cloud model are held by reference and must
 * outlive this object.
 */
#include "app/MainFormMobile.h"

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/ProgramMobileBox.h"
#include "backup/model/MyCloudInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

#include <filesystem>
#include <system_error>

namespace vm {

TMainFormMobile::TMainFormMobile(TfrmMainForm &Form, TMainFormBackup &BackupPage,
                                 TProgramMobileBox &MobileBox, TMyCloudInfo &CloudInfo)
    : Form(Form), BackupPage(BackupPage), MobileBox(MobileBox), CloudInfo(CloudInfo),
      Rows(std::make_unique<TViewModelAdapter>(MobileBox.Faces.VstMobileBox)) {
  // The model is set before the connection below, because a Qt view gets a new selection model
  // with each model it is given.
  Form.SetTreeModel(Form.vstMobileBox, Rows.get());
  connect(Form.vstMobileBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionChanged(); });
  connect(Form.tbtnShareMobileFile, &QAction::triggered, this, [this] { ShareFiles(); });
  connect(Form.tbtnShareMobileFolder, &QAction::triggered, this, [this] { ShareFolder(); });
  connect(Form.tbtnRemoveMobile, &QAction::triggered, this, [this] { RemoveSelected(); });
  connect(&Form, &TfrmMainForm::FilesDropped, this, [this](const QStringList &Paths) {
    // The signal belongs to the whole window, so drops made while another page shows are left
    // alone here.
    if (this->Form.getPageIndex() != TfrmMainForm::MobilePage)
      return;
    for (const QString &path : Paths)
      SharePath(path.toStdString());
  });
  Form.tbtnShareMobileFile->setEnabled(true);
  Form.tbtnShareMobileFolder->setEnabled(true);
  MobileBox.Hints.Faces.ShowMoblieBoxBtn = [this] { this->Form.tbtnMobileBox->setVisible(true); };
  // The Backup page's rows of mobile devices: files dropped on one are
  // shared, a double-click opens the device's folder.
  TBackupPageCommands commands = BackupPage.getCommands();
  commands.AddMobileItem = [this](const std::string &FilePath) {
    MobileBoxApi::AddItem(this->MobileBox.Parts, FilePath, true);
  };
  commands.ShowMobileBox = [this](const std::string &DesItemID) { OpenMobileBox(DesItemID); };
  BackupPage.SetCommands(std::move(commands));
  SelectionChanged();
}

TMainFormMobile::~TMainFormMobile() {
  // Both commands capture this object, so they must be gone before it is. The set is copied,
  // changed and handed back whole, which keeps the Backup page's other commands.
  TBackupPageCommands commands = BackupPage.getCommands();
  commands.AddMobileItem = nullptr;
  commands.ShowMobileBox = nullptr;
  BackupPage.SetCommands(std::move(commands));
  MobileBox.Hints.Faces.ShowMoblieBoxBtn = nullptr;
  // The tree lets go of the adapter here, since Rows is destroyed only after this body has run.
  Form.vstMobileBox->setModel(nullptr);
  Form.tbtnShareMobileFile->setEnabled(false);
  Form.tbtnShareMobileFolder->setEnabled(false);
  Form.ApplyMobileSelection(false);
}

void TMainFormMobile::SelectionChanged() {
  QItemSelectionModel *selection = Form.vstMobileBox->selectionModel();
  Form.ApplyMobileSelection(selection && selection->hasSelection());
}

void TMainFormMobile::ShareFiles() {
  for (const QString &path : MyBackupDialogs::ChooseFiles(&Form, ShareFileTitle))
    MobileBoxApi::AddItem(MobileBox.Parts, path.toStdString(), true);
}

void TMainFormMobile::ShareFolder() {
  const QString folder = MyBackupDialogs::ChooseFolder(&Form, ShareFolderTitle, LastFolder);
  // An empty name means that no folder was chosen; LastFolder then keeps its earlier value.
  if (folder.isEmpty())
    return;
  LastFolder = folder;
  MobileBoxApi::AddItem(MobileBox.Parts, folder.toStdString(), false);
}

void TMainFormMobile::RemoveSelected() {
  QItemSelectionModel *selection = Form.vstMobileBox->selectionModel();
  if (!selection)
    return;
  // The paths are copied out before the first removal, because the model indexes may not survive a
  // change of the rows.
  std::vector<std::string> paths;
  for (const QModelIndex &row : selection->selectedRows())
    paths.push_back(row.data(TViewModelAdapter::KeyRole).toString().toStdString());
  for (const std::string &path : paths)
    MobileBoxApi::RemoveItem(MobileBox.Parts, path);
}

void TMainFormMobile::SharePath(const std::string &Path) {
  std::error_code error;
  // The error_code overload reports an unreadable path without throwing, and such a path is
  // skipped like a missing one.
  const auto status = std::filesystem::status(Path, error);
  if (error || !std::filesystem::exists(status))
    return;
  MobileBoxApi::AddItem(MobileBox.Parts, Path, !std::filesystem::is_directory(status));
}

std::string TMainFormMobile::getMobileBoxFolder(const std::string &MobileBoxPath,
                                                const std::string &DesItemID) {
  if (MobileBoxPath.empty() || DesItemID.empty())
    return MobileBoxPath;
  // The device is the part before the first colon, or the whole ID when there is none. With /box
  // as the folder, "A1:x" gives /box/A1/ios_Driver.
  const std::string device = DesItemID.substr(0, DesItemID.find(':'));
  // A device ID is one name below the folder, never a way out of it.
  if (device.empty() || device == "." || device == ".." || device.find('/') != std::string::npos)
    return MobileBoxPath;
  std::string folder = MobileBoxPath;
  if (folder.back() != '/')
    folder += '/';
  return folder + device + "/ios_Driver";
}

void TMainFormMobile::OpenMobileBox(const std::string &DesItemID) {
  const std::string folder =
      getMobileBoxFolder(MyCloudInfoReadUtil::ReadMobileBoxPath(CloudInfo), DesItemID);
  if (folder.empty())
    return;
  std::error_code error;
  // A failure does not throw here, and the open that follows is tried either way.
  std::filesystem::create_directories(folder, error);
  MyExplore::OpenFolderOrWarn(folder);
}

} // namespace vm
