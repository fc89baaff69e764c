#pragma once
// The restore section of the XML store, "mrdi" under the document element:
// the restore jobs ("rdl") with their resume marks and chosen kept
// editions, the restore speed limit ("rs") and the copies held in local
// destinations ("rsl"). Copies held by other computers and the run state
// of a job are not stored.
//
// The writers are XML changes, run on the XML thread under the XML lock.
// A job change finds the first job element with its key; a change whose
// job, destination or copy element is missing writes nothing, except that
// the adds create it (but a copy under a missing destination and a mark of
// a missing job are not written). A job's password is kept in the
// stored-secret form of MyEncrypt, never as typed.
//
// The readers run once at start-up and hold the XML lock while they walk
// the document; they never write back.

#include "backup/model/MyCloudInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/MyDatetime.h"
#include "foundation/MyXmlUtil.h"
#include "restore/MyRestoreDataInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

namespace RestoreXml {
inline constexpr const char *Section = "mrdi";
inline constexpr const char *RestoreDownList = "rdl";
inline constexpr const char *RestorePath = "rp";
inline constexpr const char *RestoreOwner = "ro";
inline constexpr const char *RestoreFrom = "rf";
inline constexpr const char *IsFile = "if";
inline constexpr const char *IsCompleted = "ic";
inline constexpr const char *OwnerName = "OwnerName";
inline constexpr const char *FileCount = "fc";
inline constexpr const char *FileSize = "fs";
inline constexpr const char *CompletedSize = "cs";
inline constexpr const char *IsDeleted = "id";
inline constexpr const char *EditionNum = "en";
inline constexpr const char *IsEncrypt = "ie";
inline constexpr const char *Password = "pd";
inline constexpr const char *SavePath = "sp";
inline constexpr const char *RestoreType = "rdt";
// The user cancelled the job's overwrite question: only the user starts it
// again. Stores written before it was kept read as not cancelled.
inline constexpr const char *IsUserCancelled = "iuc";
inline constexpr const char *RestoreTypeLocal = "l";
inline constexpr const char *RestoreTypeNetwork = "n";
inline constexpr const char *ContinusList = "sdcl";
inline constexpr const char *FilePath = "fp";
inline constexpr const char *FileTime = "ft";
inline constexpr const char *FileEditionList = "fei";
inline constexpr const char *Speed = "rs";
inline constexpr const char *IsLimit = "il";
inline constexpr const char *LimitType = "lt";
inline constexpr const char *LimitValue = "lv";
inline constexpr const char *ShowList = "rsl";
inline constexpr const char *DesItemID = "diid";
inline constexpr const char *ShowItemList = "rsil";
inline constexpr const char *BackupPath = "bp";
inline constexpr const char *OwnerID = "oid";
inline constexpr const char *ItemSize = "is";
inline constexpr const char *LastBackupTime = "lbt";
inline constexpr const char *IsSaveDeleted = "isd";
inline constexpr const char *IsIncomplete = "iic";
inline constexpr const char *IsEncrypted = "ie";
inline constexpr const char *PasswordHint = "ph";
} // namespace RestoreXml

// ---- restore jobs ----------------------------------------------------------

class TRestoreDownChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mrdi" and "rdl"; false without a store.
  bool FindRestoreDownList();
  TXmlNode MyRestoreDownNode, RestoreDownNodeList;
};

class TRestoreDownWriteXml : public TRestoreDownChangeXml {
public:
  explicit TRestoreDownWriteXml(TRestoreKeyItemInfo Key) : Key(std::move(Key)) {}

protected:
  // The first job element with the key; false when it is missing.
  bool FindRestoreDown();
  TRestoreKeyItemInfo Key;
  TXmlNode RestoreDownNode;
};

// Adds the job when missing, then writes every value over the old ones;
// its marks and editions stay.
class TRestoreDownAddXml : public TRestoreDownWriteXml {
public:
  TRestoreDownAddXml(TRestoreKeyItemInfo Key, std::string OwnerName, TRestoreDownValues Values)
      : TRestoreDownWriteXml(std::move(Key)), OwnerName(std::move(OwnerName)),
        Values(std::move(Values)) {}
  void Update() override;

protected:
  // Writes "rdt".
  virtual void SetRestoreType() = 0;

private:
  std::string OwnerName;
  TRestoreDownValues Values;
};

class TRestoreDownAddLocalXml final : public TRestoreDownAddXml {
public:
  using TRestoreDownAddXml::TRestoreDownAddXml;

protected:
  void SetRestoreType() override;
};

class TRestoreDownAddNetworkXml final : public TRestoreDownAddXml {
public:
  using TRestoreDownAddXml::TRestoreDownAddXml;

protected:
  void SetRestoreType() override;
};

// The job element goes with its marks and editions.
class TRestoreDownRemoveXml final : public TRestoreDownWriteXml {
public:
  using TRestoreDownWriteXml::TRestoreDownWriteXml;
  void Update() override;
};

class TRestoreDownSetIsCompletedXml final : public TRestoreDownWriteXml {
public:
  TRestoreDownSetIsCompletedXml(TRestoreKeyItemInfo Key, bool IsCompleted)
      : TRestoreDownWriteXml(std::move(Key)), IsCompleted(IsCompleted) {}
  void Update() override;

private:
  bool IsCompleted;
};

class TRestoreDownSetSpaceInfoXml final : public TRestoreDownWriteXml {
public:
  TRestoreDownSetSpaceInfoXml(TRestoreKeyItemInfo Key, int32_t FileCount, int64_t FileSize,
                              int64_t CompletedSize)
      : TRestoreDownWriteXml(std::move(Key)), FileCount(FileCount), FileSize(FileSize),
        CompletedSize(CompletedSize) {}
  void Update() override;

private:
  int32_t FileCount;
  int64_t FileSize, CompletedSize;
};

// "cs" += the amount ("cs" missing or unreadable counts as 0), held at
// the 64-bit limits.
class TRestoreDownSetAddCompletedSpaceXml final : public TRestoreDownWriteXml {
public:
  TRestoreDownSetAddCompletedSpaceXml(TRestoreKeyItemInfo Key, int64_t AddCompletedSpace)
      : TRestoreDownWriteXml(std::move(Key)), AddCompletedSpace(AddCompletedSpace) {}
  void Update() override;

private:
  int64_t AddCompletedSpace;
};

class TRestoreDownSetCompletedSizeXml final : public TRestoreDownWriteXml {
public:
  TRestoreDownSetCompletedSizeXml(TRestoreKeyItemInfo Key, int64_t CompletedSize)
      : TRestoreDownWriteXml(std::move(Key)), CompletedSize(CompletedSize) {}
  void Update() override;

private:
  int64_t CompletedSize;
};

class TRestoreDownSetIsUserCancelledXml final : public TRestoreDownWriteXml {
public:
  TRestoreDownSetIsUserCancelledXml(TRestoreKeyItemInfo Key, bool IsUserCancelled)
      : TRestoreDownWriteXml(std::move(Key)), IsUserCancelled(IsUserCancelled) {}
  void Update() override;

private:
  bool IsUserCancelled;
};

// The password the user gave again, enciphered as every stored one.
class TRestoreDownSetPasswordXml final : public TRestoreDownWriteXml {
public:
  TRestoreDownSetPasswordXml(TRestoreKeyItemInfo Key, std::string Password)
      : TRestoreDownWriteXml(std::move(Key)), Password(std::move(Password)) {}
  void Update() override;

private:
  std::string Password;
};

class TRestoreDownContinusChangeXml : public TRestoreDownWriteXml {
public:
  using TRestoreDownWriteXml::TRestoreDownWriteXml;

protected:
  // The job element and its "sdcl" (created); false when the job is
  // missing.
  bool FindContinusList();
  TXmlNode ShareDownContinusNodeList;
};

class TRestoreDownContinusWriteXml : public TRestoreDownContinusChangeXml {
public:
  TRestoreDownContinusWriteXml(TRestoreKeyItemInfo Key, std::string FilePath)
      : TRestoreDownContinusChangeXml(std::move(Key)), FilePath(std::move(FilePath)) {}

protected:
  // The job's first mark for the file; false when the job or the mark is
  // missing.
  bool FindContinus();
  std::string FilePath;
  TXmlNode ShareDownContinusNode;
};

// An existing mark for the file is left as it is.
class TRestoreDownContinusAddXml final : public TRestoreDownContinusWriteXml {
public:
  TRestoreDownContinusAddXml(TRestoreKeyItemInfo Key, const TRestoreDownContinusInfo &Continus)
      : TRestoreDownContinusWriteXml(std::move(Key), Continus.FilePath),
        FileSize(Continus.FileSize), FileTime(Continus.FileTime) {}
  void Update() override;

private:
  int64_t FileSize;
  TDateTime FileTime;
};

class TRestoreDownContinusRemoveXml final : public TRestoreDownContinusWriteXml {
public:
  using TRestoreDownContinusWriteXml::TRestoreDownContinusWriteXml;
  void Update() override;
};

class TRestoreFileEditionWriteXml : public TRestoreDownWriteXml {
public:
  using TRestoreDownWriteXml::TRestoreDownWriteXml;

protected:
  // The job element and its "fei" (created); false when the job is
  // missing.
  bool FindFileEditionList();
  TXmlNode FileEditionList;
};

class TRestoreFileEditonClearXml final : public TRestoreFileEditionWriteXml {
public:
  using TRestoreFileEditionWriteXml::TRestoreFileEditionWriteXml;
  void Update() override;
};

// Appended, repeats included.
class TRestoreFileEditionAddXml final : public TRestoreFileEditionWriteXml {
public:
  TRestoreFileEditionAddXml(TRestoreKeyItemInfo Key, TFileEditionInfo Edition)
      : TRestoreFileEditionWriteXml(std::move(Key)), Edition(std::move(Edition)) {}
  void Update() override;

private:
  TFileEditionInfo Edition;
};

// ---- restore speed limit ---------------------------------------------------

class TRestoreSpeedChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mrdi" and "rs"; false without a store.
  bool FindRestoreSpeed();
  TXmlNode MyRestoreDownNode, RestoreSpeedNode;
};

class TRestoreSpeedLimitXml final : public TRestoreSpeedChangeXml {
public:
  explicit TRestoreSpeedLimitXml(TRestoreSpeedInfo Speed) : Speed(Speed) {}
  void Update() override;

private:
  TRestoreSpeedInfo Speed;
};

// ---- copies in local destinations ------------------------------------------

// One copy that a local destination holds, as the restorable-copies list
// keeps it: what the backup item offered (its owner is "My Computer", its
// password the MD5 text) and the owner's name.
struct TRestoreShowItemInfo : TCloudBackupPathInfo {
  std::string OwnerName;
  bool operator==(const TRestoreShowItemInfo &) const = default;
};

// A local destination and its copies, in stored order.
struct TRestoreShowInfo {
  std::string DesItemID;
  std::vector<TRestoreShowItemInfo> ShowItemList;
  bool operator==(const TRestoreShowInfo &) const = default;
};

class TRestoreShowChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mrdi" and "rsl"; false without a store.
  bool FindRestoreShowList();
  TXmlNode MyRestoreDownNode, RestoreShowNodeList;
};

class TRestoreShowWriteXml : public TRestoreShowChangeXml {
public:
  explicit TRestoreShowWriteXml(std::string DesItemID) : DesItemID(std::move(DesItemID)) {}

protected:
  // The first destination element with the ID; false when it is missing.
  bool FindRestoreShow();
  std::string DesItemID;
  TXmlNode RestoreShowNode;
};

class TRestoreShowAddXml final : public TRestoreShowWriteXml {
public:
  using TRestoreShowWriteXml::TRestoreShowWriteXml;
  void Update() override;
};

// The destination element goes with its copies.
class TRestoreShowRemoveXml final : public TRestoreShowWriteXml {
public:
  using TRestoreShowWriteXml::TRestoreShowWriteXml;
  void Update() override;
};

class TRestoreShowItemChangeXml : public TRestoreShowWriteXml {
public:
  using TRestoreShowWriteXml::TRestoreShowWriteXml;

protected:
  // The destination element and its "rsil" (created); false when the
  // destination is missing.
  bool FindRestoreShowItemList();
  TXmlNode RestoreShowItemNodeList;
};

class TRestoreShowItemWriteXml : public TRestoreShowItemChangeXml {
public:
  TRestoreShowItemWriteXml(std::string DesItemID, std::string BackupPath, std::string OwnerID)
      : TRestoreShowItemChangeXml(std::move(DesItemID)), BackupPath(std::move(BackupPath)),
        OwnerID(std::move(OwnerID)) {}

protected:
  // The destination's first copy element with the backup path and owner;
  // false when the destination or the copy is missing.
  bool FindRestoreShowItem();
  std::string BackupPath, OwnerID;
  TXmlNode RestoreShowItemNode;
};

// Adds the copy when missing, then writes every value over the old ones;
// nothing under a destination that is not stored.
class TRestoreShowItemAddXml final : public TRestoreShowItemWriteXml {
public:
  TRestoreShowItemAddXml(std::string DesItemID, TRestoreShowItemInfo Item)
      : TRestoreShowItemWriteXml(std::move(DesItemID), Item.BackupPath, Item.OwnerID),
        Item(std::move(Item)) {}
  void Update() override;

private:
  TRestoreShowItemInfo Item;
};

class TRestoreShowItemRemoveXml final : public TRestoreShowItemWriteXml {
public:
  using TRestoreShowItemWriteXml::TRestoreShowItemWriteXml;
  void Update() override;
};

// ---- start-up readers ------------------------------------------------------

// One job as stored: its kind, key, values, marks and editions, whether
// the user cancelled its overwrite question (the rest of the run state is
// never stored and reads as false), and its owner's name.
struct TRestoreDownStoreInfo {
  TRestoreDownInfo Item;
  std::string OwnerName;
  bool operator==(const TRestoreDownStoreInfo &) const = default;
};

struct TRestoreDownStoreRead {
  std::vector<TRestoreDownStoreInfo> RestoreDownList;
  TRestoreSpeedInfo RestoreSpeedInfo;
};

class MyRestoreXmlReadUtil {
public:
  // The jobs in document order and the speed limit. A job with an empty
  // key part is left out: it would restore a whole destination or owner.
  // A job whose "rdt" is not "l" (missing too) is a network job; a
  // password that does not decipher reads as empty. Missing values read as
  // "", 0 and false, a missing mark time as now.
  static TRestoreDownStoreRead ReadRestoreDown();
  // The local destinations and their copies, in document order.
  static std::vector<TRestoreShowInfo> ReadRestoreShow();
};

// Where the start-up read of the jobs puts them, job by job in document
// order, then the speed limit.
class TRestoreDownReadSink {
public:
  virtual ~TRestoreDownReadSink() = default;
  // One job with its marks and editions.
  virtual void ReadRestoreDown(const TRestoreDownStoreInfo &Stored) = 0;
  virtual void ReadRestoreSpeed(const TRestoreSpeedInfo &Speed) = 0;
};

// Into the model alone, through its writers: a key stored twice is one
// job, and of two marks for one file the first stands.
class TRestoreDownModelReadSink final : public TRestoreDownReadSink {
public:
  explicit TRestoreDownModelReadSink(TMyRestoreDownInfo &Info) : Info(Info) {}
  void ReadRestoreDown(const TRestoreDownStoreInfo &Stored) override;
  void ReadRestoreSpeed(const TRestoreSpeedInfo &Speed) override;

private:
  TMyRestoreDownInfo &Info;
};

// The start-up read of the jobs and the speed limit, into the model alone
// or through a sink (the restore operations' read handles, which give the
// job list its rows too).
class TMyRestoreDownReadXml {
public:
  explicit TMyRestoreDownReadXml(TMyRestoreDownInfo &Info)
      : ModelSink(std::in_place, Info), Sink(*ModelSink) {}
  explicit TMyRestoreDownReadXml(TRestoreDownReadSink &Sink) : Sink(Sink) {}
  void Update();
  // The jobs as they were read, for the job list.
  const std::vector<TRestoreDownStoreInfo> &getRestoreDownList() const { return Read.RestoreDownList; }

private:
  std::optional<TRestoreDownModelReadSink> ModelSink;
  TRestoreDownReadSink &Sink;
  TRestoreDownStoreRead Read;
};

} // namespace vm
