/*
 * Joins the restore operations to the rest of the program. Parts that come and go, such as the
 * computer model, the storage service and the job handlers, are looked up in the object slots at
 * each use, with a fallback while a slot is empty. TProgramRestore builds the operations' contexts
 * and the runners on top of these lookups. TProgramRestoreConnect later lends the runners their
 * network connections and takes them back at its stop.
 */
#include "app/ProgramRestore.h"

#include "app/NetPcInfoModelReader.h"
#include "app/Vaultmoor.h"
#include "backup/engine/CloudFileHandlerLink.h"
#include "foundation/DayLog.h"
#include "restore/RestoreHandler.h"

namespace vm {

// ---- computer facts ------------------------------------------------------------

TNetPcInfoReader *TNetPcInfoSlotReader::Find() {
  // Looked up on every call and not kept, since the slot can be filled or emptied during this
  // object's life.
  return Objects.Get<TNetPcInfoModelReader>(VaultmoorSlot::NetPcInfoReaderLink);
}

std::string TNetPcInfoSlotReader::ReadName(const std::string &PcID) {
  auto *reader = Find();
  return reader ? reader->ReadName(PcID) : PcID;
}

bool TNetPcInfoSlotReader::ReadIsLanPc(const std::string &PcID) {
  auto *reader = Find();
  // The fallback is turned round here: a missing reader gives true, whereas the other yes/no
  // questions use "reader &&" and give false.
  return !reader || reader->ReadIsLanPc(PcID);
}

bool TNetPcInfoSlotReader::ReadIsIos(const std::string &PcID) {
  auto *reader = Find();
  return reader && reader->ReadIsIos(PcID);
}

bool TNetPcInfoSlotReader::ReadIsMac(const std::string &PcID) {
  auto *reader = Find();
  return reader && reader->ReadIsMac(PcID);
}

std::string TNetPcInfoSlotReader::ReadMyPcID() {
  auto *reader = Find();
  // An empty ID means that the computer model is not there yet. PcFilter asks for its own
  // computer's ID through this method too.
  return reader ? reader->ReadMyPcID() : std::string();
}

bool TNetPcInfoSlotReader::ReadIsOnline(const std::string &PcID) {
  auto *reader = Find();
  return reader && reader->ReadIsOnline(PcID);
}

// ---- removals ---------------------------------------------------------------------

void TCloudServiceSlotRemoval::AddRemovePath(const std::string &RootFolder,
                                             const std::string &Path) {
  if (auto *cloud = Objects.Get<TNodeCloudFileHandler>(VaultmoorSlot::MyCloudFileHandler)) {
    cloud->Handler().AddRemovePath(RootFolder, Path);
    return;
  }
  // The path is not kept for a later try; once the service runs, the removal has to be asked for
  // again.
  MyDayLog::WriteErrorLine("restore: " + Path + " not removed: the storage service is not running");
}

// ---- computers online and offline ------------------------------------------------------

void TRestorePcEvents::SetPcOnline(const std::string &PcID, bool IsOnline) {
  RestoreDownAppApi::SetPcOnline(Down, PcID, IsOnline);
}

void TRestorePcEvents::CheckPcOnlineRestore(const std::string &PcID) {
  RestoreDownAppApi::CheckPcOnlineRestore(Down, PcID);
}

// This one works on the shown copies, the two above on the restore jobs, so SetPcOnline with false
// does not replace it.
void TRestorePcEvents::SetPcOffline(const std::string &PcID) {
  RestoreDesAppApi::SetPcOffline(Show, PcID);
}

// ---- the restore side ---------------------------------------------------------------------

TProgramRestore::TProgramRestore(TVaultmoorObjects &Objects, TMyRestoreDownInfo &Model,
                                 TMyCloudInfo &Cloud, TMyBackupCopyRemoveHandler &CopyRemover,
                                 TRestoreHints &Hints, TUiDispatcher &Ui, const TClock &Clock)
    : PcFilter([this] { return PcInfo.ReadMyPcID(); }), PcInfo(Objects),
      Jobs([&Objects]() -> TMyRestoreDownHandler * {
        // The handlers are made after this object, so the queue gets a lookup instead of a
        // pointer. It yields null as long as the slot is empty.
        auto *handlers = Objects.Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers);
        return handlers ? &handlers->Down() : nullptr;
      }),
      FolderRemoval(Objects), StorageFolders(Cloud),
      DownOps{Model, DownViews, Post, PcInfo, Jobs, Hints},
      ShowOps{ShowViews, Post, PcInfo, StoragePage, FolderRemoval, StorageFolders},
      LocalBackupEvents(ShowOps, CopyRemover, Clock), ConfirmAsker(Ui),
      DownRunner(DownOps, ConfirmAsker, Clock), ExplorerRunner(ExplorerLinks, Clock) {
  // Comes after all members are built, because an announcement may arrive as soon as the listener
  // is installed.
  TLocalBackupEvent::Install(&LocalBackupEvents);
}

TProgramRestore::~TProgramRestore() {
  // Clears the listener only if it is still this object's own; one installed since by another
  // object stays.
  if (&TLocalBackupEvent::Current() == &LocalBackupEvents)
    TLocalBackupEvent::Install(nullptr);
}

// ---- the restore connections ------------------------------------------------

TProgramRestoreConnect::TProgramRestoreConnect(TNetworkNode &Node, TProgramRestore &Restore,
                                               TNodeRestoreDownConnectParts Parts)
    : Runner(Restore.DownRunner), ExplorerRunner(Restore.ExplorerRunner),
      PreviewRunner(Restore.PreviewRunner), Connect(Node, Restore.DownOps, std::move(Parts)) {
  // The runners keep pointers to Source and WorkSource, which are members of this object, so the
  // pointers must be taken back before it goes.
  Runner.SetConnSource(&Source);
  ExplorerRunner.SetConnSource(&WorkSource);
  PreviewRunner.SetConnSource(&WorkSource);
}

// The body runs while the members still exist, so the runners lose their pointers before the
// sources are destroyed, even if nobody called StopRun earlier.
TProgramRestoreConnect::~TProgramRestoreConnect() { StopRun(); }

void TProgramRestoreConnect::StopRun() {
  // The waits end first, so the runner lets go of the handler at once.
  Connect.StopRun();
  Runner.SetConnSource(nullptr);
  ExplorerRunner.SetConnSource(nullptr);
  PreviewRunner.SetConnSource(nullptr);
}

} // namespace vm
