#pragma once
// What the backup operations hand on beyond the model, the views and the
// store, through narrow interfaces whose real owners come with other parts
// of the program:
//   TLocalBackupEvent     the announcements about local destinations and
//                         items (the restore side's list of local copies);
//   TNetworkBackupEvent   the announcements to storage computers;
//   TNetPcInfoReader      what the computer model knows about a computer,
//                         and this computer's own ID;
//   TNetworkErrorStatus   the network error notice of the main window.
// Each has a stand-in that does nothing (or answers as for an unknown
// computer) until the real one is installed.
//
// TBackupChangeSink is where the operations post their UI and XML changes
// and ask for the store to be saved soon; by default it hands them to the
// process's two change queues and the XML store.

#include "foundation/ChangeInfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vm {

// What a finished backup item announces. Password is the MD5 text of the
// item's password, never the password.
struct TBackupCompletedEventParams {
  std::string DesItemID;
  std::string SourcePath;
  bool IsFile = false;
  int32_t FileCount = 0;
  int64_t FileSpce = 0;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  std::string Password;
  std::string PasswordHint;
};

class TLocalBackupEvent {
public:
  virtual ~TLocalBackupEvent() = default;
  virtual void AddDesPath(const std::string &DesPath) = 0;
  virtual void RemoveDesPath(const std::string &DesPath) = 0;
  virtual void RemoveBackupItem(const std::string &DesPath, const std::string &SourcePath) = 0;
  // A local item finished a run: the restore side lists its copy.
  virtual void BackupCompleted(const TBackupCompletedEventParams &) {}
  // A local item's copy holds files while its job is not completed: the
  // restore side lists it as incomplete.
  virtual void CopyHeld(const TBackupCompletedEventParams &Params) = 0;

  static void Install(TLocalBackupEvent *Event);
  static TLocalBackupEvent &Current();
};

class TNetworkBackupEvent {
public:
  virtual ~TNetworkBackupEvent() = default;
  virtual void RemoveBackupItem(const std::string &DesItemID, const std::string &SourcePath) = 0;
  // A network item finished a run: its storage computer learns of it.
  virtual void BackupCompleted(const TBackupCompletedEventParams &Params) = 0;
  // A network item's copy holds files while its job is not completed: its
  // storage computer lists it as incomplete.
  virtual void CopyHeld(const TBackupCompletedEventParams &Params) = 0;

  static void Install(TNetworkBackupEvent *Event);
  static TNetworkBackupEvent &Current();
};

class TNetPcInfoReader {
public:
  virtual ~TNetPcInfoReader() = default;
  // The computer's name; the ID itself when the computer is unknown.
  virtual std::string ReadName(const std::string &PcID) = 0;
  // True when unknown.
  virtual bool ReadIsLanPc(const std::string &PcID) = 0;
  virtual bool ReadIsIos(const std::string &PcID) = 0;
  virtual bool ReadIsMac(const std::string &PcID) = 0;
  // This computer's PC ID.
  virtual std::string ReadMyPcID() = 0;
  // False when unknown.
  virtual bool ReadIsOnline(const std::string &) { return false; }

  static void Install(TNetPcInfoReader *Reader);
  static TNetPcInfoReader &Current();
};

class TNetworkErrorStatus {
public:
  virtual ~TNetworkErrorStatus() = default;
  virtual void HideError() = 0;

  static void Install(TNetworkErrorStatus *Status);
  static TNetworkErrorStatus &Current();
};

class TBackupChangeSink {
public:
  virtual ~TBackupChangeSink() = default;
  virtual void AddFace(std::unique_ptr<TFaceChangeInfo> Change);
  virtual void AddXml(std::unique_ptr<TXmlChangeInfo> Change);
  // Asks for the store to be saved soon, once the XML changes posted so
  // far have run.
  virtual void SaveXmlSoon();

  static void Install(TBackupChangeSink *Sink);
  static TBackupChangeSink &Current();
  // Post through the current sink: what every backup operation does.
  static void PostFace(std::unique_ptr<TFaceChangeInfo> Change) {
    Current().AddFace(std::move(Change));
  }
  static void PostXml(std::unique_ptr<TXmlChangeInfo> Change) {
    Current().AddXml(std::move(Change));
  }
  // What every operation of the user and every completed job does last.
  static void PostSaveSoon() { Current().SaveXmlSoon(); }
};

} // namespace vm
