#pragma once
// The Mobile page of the main window over the program's mobile box: its
// rows, "Share File", "Share Folder", "Remove", and files and folders
// dropped on the window while the page shows; the backup page's drops on
// a mobile device's row and its double-click on one come here too. Made
// once the back end runs, released before it goes. UI thread only.

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace vm {

class TfrmMainForm;
class TMainFormBackup;
class TMyCloudInfo;
class TViewModelAdapter;
struct TProgramMobileBox;

class TMainFormMobile final : public QObject {
public:
  static constexpr const char *ShareFileTitle = "Share File";
  static constexpr const char *ShareFolderTitle = "Select your backup folder";

  TMainFormMobile(TfrmMainForm &Form, TMainFormBackup &BackupPage, TProgramMobileBox &MobileBox,
                  TMyCloudInfo &CloudInfo);
  ~TMainFormMobile() override;

  // ---- commands ----
  void ShareFiles();
  void ShareFolder();
  void RemoveSelected();
  // An existing file or folder is shared as what it is.
  void SharePath(const std::string &Path);
  // The mobile-box folder, or below it the "ios_Driver" folder of the
  // device whose destination ID is given; made when missing.
  void OpenMobileBox(const std::string &DesItemID = {});
  static std::string getMobileBoxFolder(const std::string &MobileBoxPath,
                                        const std::string &DesItemID);

private:
  void SelectionChanged();

  TfrmMainForm &Form;
  TMainFormBackup &BackupPage;
  TProgramMobileBox &MobileBox;
  TMyCloudInfo &CloudInfo;
  std::unique_ptr<TViewModelAdapter> Rows;
  // Share Folder starts where it ended last during this run.
  QString LastFolder;
};

} // namespace vm
