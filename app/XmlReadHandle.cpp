/*
 * Fills the program's models at start-up through one of two branches, which Update chooses by
 * IsNewStore: the stored sections or the first-run defaults. Both branches are a fixed sequence of
 * named steps run through Guarded. Network, Cloud, Restore and MobileBox are optional, and the
 * steps of a part that was not given are skipped. The backup jobs, the statistics and the first
 * destination need no such part.
 */
#include "app/XmlReadHandle.h"

#include "app/AppTrace.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "backup/model/MyCloudXmlInfo.h"
#include "backup/model/UserXmlInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyHardDisk.h"
#include "foundation/ProgramFiles.h"
#include "network/MobileBoxXml.h"
#include "network/MyNetworkConnInfo.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace vm {

// The two parts are joined with no separator added, so the drive path has to bring its own
// trailing slash.
std::string TMyXmlReadHandle::getFirstDesPath() {
  return MyHardDisk::getBiggestHardDisk() + std::string(ProgramFiles::StorageFolder);
}

void TMyXmlReadHandle::Update() {
  // Declared outside the if so that the lock lasts until Update returns. With no store installed
  // the guard stays empty and the read goes on without a lock.
  std::unique_lock<std::recursive_mutex> guard;
  if (TXmlStore *store = TXmlStore::Installed())
    guard = std::unique_lock(store->getXmlLock());
  if (IsNewStore)
    SetFirstRunDefaults();
  else
    ReadXml();
}

void TMyXmlReadHandle::Guarded(const std::string &Name, const std::function<void()> &Step) {
  try {
    Step();
  } catch (const std::exception &error) {
    MyDayLog::WriteErrorLine("start-up read of " + Name + " failed, going on: " + error.what());
  } catch (...) {
    // Something thrown that is not a std::exception has no text to report, but it must be caught
    // here too or it would end the whole read.
    MyDayLog::WriteErrorLine("start-up read of " + Name + " failed, going on");
  }
}

// The sections of the parts that are built.
void TMyXmlReadHandle::ReadXml() {
  if (Network) {
    Guarded("this computer", [this] {
      TMyPcXmlReadHandle(Network->Target, Network->FirstValues).Update();
    });
    Guarded("the known computers", [this] { TNetPcXmlRead(Network->Target).Update(); });
    Guarded("the network mode", [this] { TNetworkModeXmlRead(Network->Target).Update(); });
  }
  Guarded("the backup jobs", [] { TBackupReadXmlHandle().Update(); });
  if (Cloud)
    Guarded("the storage folders",
            [this] { TMyCloudInfoReadXml(Cloud->Info, Cloud->Rows).Update(); });
  if (Restore) {
    Guarded("the restorable copies",
            [this] { Restore->ReadCopies(MyRestoreXmlReadUtil::ReadRestoreShow()); });
    Guarded("the restore jobs", [this] {
      TMyRestoreDownReadXml(Restore->Jobs).Update();
      // The trace counts the model's jobs after the read, inside the same step, so a read that
      // throws leaves no count line.
      MyAppTrace::Line(
          "restore jobs read: " +
          std::to_string(RestoreDownInfoReadUtil::ReadRestoreDownList(Restore->Info).size()));
    });
  }
  if (MobileBox)
    Guarded("the mobile box", [this] { TMoblieBoxXmlReader(*MobileBox).Update(); });
  // BackupAnalyze is assigned only once the reader has returned, so a failed read leaves it as it
  // was.
  Guarded("the file-type statistics",
          [this] { BackupAnalyze = TBackupMaxAnalyzeReadXml().get(); });
}

void TMyXmlReadHandle::SetFirstRunDefaults() {
  if (Network) {
    Guarded("this computer's first values",
            [this] { Network->Target.FirstSetMyPcInfo(Network->FirstValues()); });
    Guarded("the first network mode", [this] { Network->SelectLocalNetwork(); });
  }
  // AddFirstCloudPath may be an empty function, and calling an empty one would throw.
  if (Cloud && Cloud->AddFirstCloudPath)
    Guarded("the first storage folder", [this] { Cloud->AddFirstCloudPath(); });
  Guarded("the first backup destination", [this] { SetFirstDesItem(); });
}

void TMyXmlReadHandle::SetFirstDesItem() {
  const std::string folder = getFirstDesPath();
  std::error_code error;
  // The error code overload does not throw, and its return value is ignored because it is also
  // false for a folder that already exists. The directory test below decides.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    MyDayLog::WriteErrorLine("the first backup destination " + folder +
                             " could not be made: " + error.message());
    // Leaving here means that a destination is added only for a folder that is really there.
    return;
  }
  DesItemUserApi::AddLocalItem(folder);
  MyAppTrace::Line("first-run destination " + folder);
}

} // namespace vm
