#pragma once
// The storage-folder section of the XML store, "mcif" under the document
// element: the folders in order, each with the items stored in it. The
// writers are XML changes, run on the XML thread under the XML lock; an
// item writer whose folder element is missing writes nothing. The start-up
// reader fills the model (and the folder rows) and never writes back.

#include "backup/model/MyCloudFaceInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/MyXmlUtil.h"

#include <string>

namespace vm {

namespace CloudXml {
inline constexpr const char *Section = "mcif";
inline constexpr const char *CloudPathList = "cpl";
inline constexpr const char *CloudPath = "cp";
inline constexpr const char *BackupList = "cbl";
inline constexpr const char *BackupPath = "bp";
inline constexpr const char *OwnerID = "oi";
inline constexpr const char *IsFile = "if";
inline constexpr const char *FileCount = "fc";
inline constexpr const char *ItemSize = "is";
inline constexpr const char *LastBackupTime = "lbt";
inline constexpr const char *IsSaveDeleted = "isd";
inline constexpr const char *IsEncrypted = "ie";
inline constexpr const char *Password = "pd";
inline constexpr const char *PasswordHint = "pdh";
inline constexpr const char *IsIncomplete = "iic";
} // namespace CloudXml

class TCloudPathChangeXml : public TXmlChangeInfo {
public:
  explicit TCloudPathChangeXml(std::string CloudPath) : CloudPath(std::move(CloudPath)) {}

protected:
  // Finds or creates "mcif" and "cpl", then looks for the folder's
  // element; false when the folder element is missing (or no store).
  bool FindCloudPath();
  std::string CloudPath;
  TXmlNode CloudPathListNode, CloudPathNode;
};

class TCloudPathAddXml final : public TCloudPathChangeXml {
public:
  using TCloudPathChangeXml::TCloudPathChangeXml;
  void Update() override;
};

// The folder's element goes with every item below it.
class TCloudPathRemoveXml final : public TCloudPathChangeXml {
public:
  using TCloudPathChangeXml::TCloudPathChangeXml;
  void Update() override;
};

class TCloudBackupWriteXml : public TCloudPathChangeXml {
public:
  TCloudBackupWriteXml(std::string CloudPath, std::string OwnerID, std::string BackupPath)
      : TCloudPathChangeXml(std::move(CloudPath)), OwnerID(std::move(OwnerID)),
        BackupPath(std::move(BackupPath)) {}

protected:
  // The folder's "cbl" and in it the item; false when the folder element
  // is missing.
  bool FindBackupItem();
  std::string OwnerID, BackupPath;
  TXmlNode BackupListNode, BackupItemNode;
};

// Adds the item when missing, then writes every field over the old ones.
class TCloudBackupAddXml final : public TCloudBackupWriteXml {
public:
  TCloudBackupAddXml(std::string CloudPath, TCloudBackupPathInfo Item)
      : TCloudBackupWriteXml(std::move(CloudPath), Item.OwnerID, Item.BackupPath),
        Item(std::move(Item)) {}
  void Update() override;

private:
  TCloudBackupPathInfo Item;
};

class TCloudBackupRemoveXml final : public TCloudBackupWriteXml {
public:
  using TCloudBackupWriteXml::TCloudBackupWriteXml;
  void Update() override;
};

// The start-up read of "mcif" from the installed store (the caller holds
// the XML lock): each folder is registered in the model and shown in the
// rows, each item recorded in the model; missing values read as empty, 0
// and false. Nothing is written back and nothing is sent.
class TMyCloudInfoReadXml {
public:
  TMyCloudInfoReadXml(TMyCloudInfo &Info, TCloudPathRows &Rows) : Info(Info), Rows(Rows) {}
  void Update();

private:
  void ReadBackupList(const std::string &CloudPath, TXmlNode BackupListNode);

  TMyCloudInfo &Info;
  TCloudPathRows &Rows;
};

} // namespace vm
