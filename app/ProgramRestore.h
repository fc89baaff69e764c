#pragma once
// The restore side of the program's computer: the Restore page's views,
// the contexts of its restore operations and what those operations reach
// in the rest of the program. Made after the restore model and before the
// restore handlers, whose worker reports to these operations; freed after
// the handlers. The UI change queue is stopped before it is freed, so no
// posted change outlives the views.
//
// While it stands, the backup operations' announcements about local
// destinations come here (it installs itself as their listener).
//
// Restore jobs from local destinations run through the restore pipeline in
// place; jobs from other computers run it over a connection that the
// node's restore connection handler provides (TProgramRestoreConnect).

#include "backup/model/MyBackupEventInfo.h"
#include "network/NetworkNodeLinks.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/MyRestoreDownFaceInfo.h"
#include "restore/MyRestoreFaceInfo.h"
#include "restore/RestoreChangePost.h"
#include "restore/RestoreConfirm.h"
#include "restore/RestoreDownConnectLink.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreExplorerFaces.h"
#include "restore/RestoreExplorerRunner.h"
#include "restore/RestorePageState.h"
#include "restore/RestorePcFilterInfo.h"
#include "restore/RestorePreviewFaces.h"
#include "restore/RestorePreviewRunner.h"
#include "restore/RestorePreviewViews.h"
#include "restore/RestoreRunner.h"
#include "restore/RestoreShowApi.h"
#include "restore/RestoreShowLinks.h"

namespace vm {

class TVaultmoorObjects;
class TMyBackupCopyRemoveHandler;
class TMyCloudInfo;

// Computer facts from the node's computer model while there is one; an
// unknown computer otherwise (its ID as its name, on the LAN, offline).
class TNetPcInfoSlotReader final : public TNetPcInfoReader {
public:
  explicit TNetPcInfoSlotReader(TVaultmoorObjects &Objects) : Objects(Objects) {}
  std::string ReadName(const std::string &PcID) override;
  bool ReadIsLanPc(const std::string &PcID) override;
  bool ReadIsIos(const std::string &PcID) override;
  bool ReadIsMac(const std::string &PcID) override;
  std::string ReadMyPcID() override;
  bool ReadIsOnline(const std::string &PcID) override;

private:
  TNetPcInfoReader *Find();
  TVaultmoorObjects &Objects;
};

// The storage service's removal worker while the service stands; without
// it a removal is refused with a day-log line.
class TCloudServiceSlotRemoval final : public TRestoreFolderRemoval {
public:
  explicit TCloudServiceSlotRemoval(TVaultmoorObjects &Objects) : Objects(Objects) {}
  void AddRemovePath(const std::string &RootFolder, const std::string &Path) override;

private:
  TVaultmoorObjects &Objects;
};

// What the network tells the restore side of computers coming online and
// going offline: their restore jobs follow them, unfinished ones start
// again once they are back, and their copies leave the tree.
class TRestorePcEvents final : public TNetworkPcRestoreEvents {
public:
  TRestorePcEvents(const TRestoreDownOps &Down, const TRestoreShowOps &Show)
      : Down(Down), Show(Show) {}
  void SetPcOnline(const std::string &PcID, bool IsOnline) override;
  void CheckPcOnlineRestore(const std::string &PcID) override;
  void SetPcOffline(const std::string &PcID) override;

private:
  const TRestoreDownOps &Down;
  const TRestoreShowOps &Show;
};

class TProgramRestore {
public:
  TProgramRestore(TVaultmoorObjects &Objects, TMyRestoreDownInfo &Model, TMyCloudInfo &Cloud,
                  TMyBackupCopyRemoveHandler &CopyRemover, TRestoreHints &Hints,
                  TUiDispatcher &Ui, const TClock &Clock);
  ~TProgramRestore();
  TProgramRestore(const TProgramRestore &) = delete;
  TProgramRestore &operator=(const TProgramRestore &) = delete;

  // The Restore page.
  TRestorePageState PageState;
  TMyRestoreDownFaceInfo DownViews{PageState};
  TRestorePcFilterInfo PcFilter;
  TMyRestoreFaceInfo ShowViews{PcFilter};

private:
  TRestoreChangeQueues Post;
  TNetPcInfoSlotReader PcInfo;
  TRestoreDownHandlerQueue Jobs;
  TStorageApiPage StoragePage;
  TCloudServiceSlotRemoval FolderRemoval;
  TMyCloudFolderReader StorageFolders;

public:
  // The operations' contexts.
  const TRestoreDownOps DownOps;
  const TRestoreShowOps ShowOps;

  // What the rest of the program hands its restore work to.
  TRestoreDownAppOps DownApp{DownOps};
  TRestoreDownLogRequests LogRequests{DownOps};
  TRestoreDownReadHandles ReadJobs{DownOps};
  TRestoreListFromPeers PeerLists{ShowOps};
  TRestorePcEvents PcEvents{DownOps, ShowOps};
  TLocalBackupRestoreEvents LocalBackupEvents;

  // "Restore Confirm": the restore worker asks through it; the main window
  // gives it the dialog. Shut down before the restore handlers stop, so a
  // question waiting for its answer ends as Cancel.
  TRestoreConfirmAsker ConfirmAsker;
  // What the restore-job worker runs for each job.
  TRestoreDownJobRunner DownRunner;
  // The preview window's model, and what turns the preview worker's
  // answers and states and the connection handler's busy and
  // not-connected reports about previews into its changes.
  TRestorePreviewViews PreviewViews;
  RestorePreviewAppApi PreviewApp{PreviewViews, Post};
  // The restore explorer's trees and page controls, and what turns the
  // browse and search workers' answers and the connection handler's
  // busy and not-connected reports into their changes.
  TRestoreExplorerViews ExplorerViews;
  TRestoreExplorerAppLinks ExplorerLinks{ExplorerViews.Views, Post, PreviewApp};
  // What the browse and search workers run for each job.
  TRestoreExplorerSearchRunner ExplorerRunner;
  // What the preview worker runs for each job.
  TRestorePreviewRunner PreviewRunner{PreviewApp};
};

} // namespace vm

namespace vm {

// The node's restore connection handler, which the restore-job runner and
// the browse and search runner get their network jobs' connections from
// while it stands: made after the node and the restore operations, it
// gives the runners their connections; at its stop (and at the latest
// when it goes) the runners have none, so a network job started later is
// reported not connected (a browse or search ends).
class TProgramRestoreConnect {
public:
  TProgramRestoreConnect(TNetworkNode &Node, TProgramRestore &Restore,
                         TNodeRestoreDownConnectParts Parts);
  ~TProgramRestoreConnect();
  TProgramRestoreConnect(const TProgramRestoreConnect &) = delete;
  TProgramRestoreConnect &operator=(const TProgramRestoreConnect &) = delete;

  // Every wait for a connection ends, then the runner lets go of the
  // handler.
  void StopRun();
  TMyRestoreDownConnectHandler &Handler() { return Connect.Handler(); }

private:
  TRestoreDownJobRunner &Runner;
  TRestoreExplorerSearchRunner &ExplorerRunner;
  TRestorePreviewRunner &PreviewRunner;
  TNodeRestoreDownConnect Connect;
  TRestoreDownConnectSource Source{Connect.Handler()};
  TRestoreWorkConnectSource WorkSource{Connect.Handler()};
};

} // namespace vm
