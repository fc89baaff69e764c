#include "app/Vaultmoor.h"

#include "app/AppAdminRunas.h"
#include "app/AppTrace.h"
#include "app/FrmDebugInfo.h"
#include "app/NetPcInfoModelReader.h"
#include "app/NetworkProgramLinks.h"
#include "app/NetworkTimerLink.h"
#include "app/ProgramHints.h"
#include "app/ProgramMobileBox.h"
#include "app/ProgramNetworkViews.h"
#include "app/ProgramReports.h"
#include "app/ProgramRestore.h"
#include "app/ProgramSettings.h"
#include "app/RefreshSpeedHandler.h"
#include "app/SettingInfo.h"
#include "app/XmlReadHandle.h"
#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupCopyRemove.h"
#include "backup/engine/BackupFileConnectLink.h"
#include "backup/engine/BackupLogLink.h"
#include "backup/engine/CloudFileHandlerLink.h"
#include "backup/engine/CloudNodeLink.h"
#include "backup/engine/NetworkBackupEventLink.h"
#include "app/SettingCloudPathRows.h"
#include "backup/engine/BackupJob.h"
#include "backup/model/AutoBackupCheck.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupRoots.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyAppDataUtil.h"
#include "foundation/MyIniFile.h"
#include "foundation/MyXmlUtil.h"
#include "foundation/ProgramFiles.h"
#include "network/ComputerID.h"
#include "network/MyUrl.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkNode.h"
#include "network/NetworkStandIns.h"
#include "network/NetworkXmlInfo.h"
#include "restore/AutoRestoreCheck.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/RestoreDownConnectLink.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePreviewFaces.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace vm {

namespace {

std::string ErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void CallStore(const std::function<void()> &hook) {
  if (hook)
    hook();
}

// How the backup operations reach the backup worker.
class TBackupJobQueueLink final : public TBackupJobQueue {
public:
  explicit TBackupJobQueueLink(TMyBackupHandler &handler) : Handler(handler) {
    TBackupJobQueue::Install(this);
  }
  ~TBackupJobQueueLink() override {
    if (&TBackupJobQueue::Current() == this)
      TBackupJobQueue::Install(nullptr);
  }
  void AddLocalBackupJob(const std::string &DesItemID, const std::string &BackupPath) override {
    Add(std::make_unique<TLocalBackupPathInfo>(), DesItemID, BackupPath);
  }
  void AddNetworkBackupJob(const std::string &DesItemID,
                           const std::string &BackupPath) override {
    Add(std::make_unique<TNetworkBackupPathInfo>(), DesItemID, BackupPath);
  }

private:
  void Add(std::unique_ptr<TBackupJobInfo> job, const std::string &desItemID,
           const std::string &backupPath) {
    job->SetItemInfo(desItemID, backupPath);
    Handler.AddBackupJob(std::move(job));
  }
  TMyBackupHandler &Handler;
};

// How the backup operations reach the timer; looks the timer up at each
// call, so it never outlives it.
class TBackupTimerLink final : public TBackupTimerCheck {
public:
  explicit TBackupTimerLink(TVaultmoorObjects &objects) : Objects(objects) {
    TBackupTimerCheck::Install(this);
  }
  ~TBackupTimerLink() override {
    if (&TBackupTimerCheck::Current() == this)
      TBackupTimerCheck::Install(nullptr);
  }
  void NowCheck(const std::string &HandleType) override {
    if (auto *timer = Objects.Get<TMyTimerHandler>(VaultmoorSlot::MyTimerHandler))
      timer->NowCheck(HandleType);
  }

private:
  TVaultmoorObjects &Objects;
};

// What the program tells the network of this computer: whether the
// settings set a security ID and its digest, and whether a local
// destination holds a backup.
class TProgramHostInfo final : public TNetworkHostInfo {
public:
  explicit TProgramHostInfo(TVaultmoorObjects &objects) : Objects(objects) {}
  bool getIsCloudSafe() override {
    auto *safe = Objects.Get<TCloudSafeSettingInfo>(VaultmoorSlot::CloudSafeSettingInfo);
    return safe && safe->getIsCloudSafe();
  }
  std::string getCloudIDNumMD5() override {
    auto *safe = Objects.Get<TCloudSafeSettingInfo>(VaultmoorSlot::CloudSafeSettingInfo);
    return safe ? safe->getCloudIDNumMD5() : std::string();
  }
  bool getIsExistLocalBackup() override { return DesItemInfoReadUtil::ReadIsExistLocalBackup(); }

private:
  TVaultmoorObjects &Objects;
};

// What the network node links to: the program's timer, settings, backup
// and restore operations, message boxes and network views, and the switch
// through which the storage folders and the mobile box hear computers come
// online once they are wired to the node.
struct TProgramNetworkLinks {
  TProgramNetworkLinks(TMyTimerHandler &timer, TMyCloudInfo &cloud,
                       TNetworkPcRestoreEvents &restoreEvents, TNetworkFacePost &faces,
                       TVaultmoorObjects &objects)
      : Timer(timer), Host(objects), CloudPaths(cloud), Faces(faces),
        RestoreEvents(restoreEvents) {}
  TNetworkNodeLinks Links() {
    return {Timer,
            CloudPaths,
            CloudSwitch,
            Host,
            Store,
            Faces,
            {BackupEvents, RestoreEvents, CloudSwitch},
            Ask,
            nullptr,
            nullptr,
            [](const std::string &line) { MyAppTrace::Line(line); }};
  }

  TNetworkTimerLink Timer;
  TProgramHostInfo Host;
  TBackupPcEventLink BackupEvents;
  TMessageBoxAskUser Ask;
  TMyCloudPathReader CloudPaths;
  // The storage folders once they are wired to the node.
  TCloudNodeEventsSwitch CloudSwitch;
  TNetworkXmlStore Store;
  TNetworkFacePost &Faces;
  TNetworkPcRestoreEvents &RestoreEvents;
};

} // namespace

// ---- objects --------------------------------------------------------------

void TVaultmoorObjects::Put(const std::string &name, std::unique_ptr<TVaultmoorObject> object) {
  std::lock_guard guard(Lock);
  for (const auto &held : Held)
    if (held.first == name)
      throw std::logic_error("slot " + name + " is already filled");
  Held.emplace_back(name, std::move(object));
}

TVaultmoorObject *TVaultmoorObjects::Find(const std::string &name) {
  std::lock_guard guard(Lock);
  for (const auto &held : Held)
    if (held.first == name)
      return held.second.get();
  return nullptr;
}

bool TVaultmoorObjects::StopObject(const std::string &name) {
  // Not under the lock: a stopping worker may still look up its peers.
  TVaultmoorObject *object = Find(name);
  if (!object)
    return false;
  object->StopRun();
  return true;
}

bool TVaultmoorObjects::FreeObject(const std::string &name) {
  std::unique_ptr<TVaultmoorObject> object;
  {
    std::lock_guard guard(Lock);
    auto found = std::find_if(Held.begin(), Held.end(),
                              [&](const auto &held) { return held.first == name; });
    if (found == Held.end())
      return false;
    object = std::move(found->second);
    Held.erase(found);
  }
  object.reset();
  return true;
}

void TVaultmoorObjects::FreeAll() {
  while (true) {
    std::string name;
    {
      std::lock_guard guard(Lock);
      if (Held.empty())
        return;
      name = Held.back().first;
    }
    FreeObject(name);
  }
}

std::vector<std::string> TVaultmoorObjects::Names() {
  std::lock_guard guard(Lock);
  std::vector<std::string> names;
  for (const auto &held : Held)
    names.push_back(held.first);
  return names;
}

// ---- progress -------------------------------------------------------------

void TVaultmoorProgress::Enter(const std::string &step) {
  std::lock_guard guard(Lock);
  Step = step;
}

std::string TVaultmoorProgress::Current() {
  std::lock_guard guard(Lock);
  return Step;
}

// ---- start-up -------------------------------------------------------------

std::vector<TVaultmoorStep> TVaultmoorCreate::Steps() {
  using namespace VaultmoorSlot;
  return {
      // The maker's web pages under the web-service address of the
      // settings (none while it is empty); made first and freed last, as
      // the main window uses them.
      {ProductUrl,
       [](TVaultmoorObjects &o) {
         auto &urls = o.Make(ProductUrl, std::make_unique<MyProductUrl>());
         urls.IniUrl(TNetworkSettings::ProgramWebBaseAddress(
             MyAppDataUtil::getPath() + std::string(ProgramFiles::SettingFile)));
       }},
      // Settings, first made and last freed.
      {CloudSafeSettingInfo,
       [](TVaultmoorObjects &o) {
         o.Make(CloudSafeSettingInfo, std::make_unique<TCloudSafeSettingInfo>());
       }},
      {ApplicationSettingInfo,
       [](TVaultmoorObjects &o) {
         o.Make(ApplicationSettingInfo, std::make_unique<TApplicationSettingInfo>());
       }},
      {HintSettingInfo,
       [](TVaultmoorObjects &o) {
         o.Make(HintSettingInfo, std::make_unique<THintSettingInfo>());
       }},
      // The XML store and its queue: the document is made and loaded before
      // the queue whose changes edit it.
      {MyXmlStore,
       [](TVaultmoorObjects &o) {
         auto &store = o.Make(MyXmlStore, std::make_unique<TXmlStore>());
         TXmlStore::Install(&store);
       }},
      {"LoadXml", [](TVaultmoorObjects &o) { CallStore(o.Stores.LoadXml); }, true},
      {MyXmlChange,
       [](TVaultmoorObjects &o) {
         auto &queue = o.Make(MyXmlChange, std::make_unique<TMyXmlChange>(),
                              [](TMyXmlChange &q) { q.StopThread(); });
         TMyXmlChange::Install(&queue);
       }},
      {MyFaceChange,
       [](TVaultmoorObjects &o) {
         auto &queue = o.Make(MyFaceChange, std::make_unique<TMyFaceChange>(o.UiDispatcher),
                              [](TMyFaceChange &q) { q.StopThread(); });
         TMyFaceChange::Install(&queue);
       }},
      // The hints post through the UI queue; the restore operations and the
      // mobile box call them.
      {HintAppApi,
       [](TVaultmoorObjects &o) {
         if (auto *setting = o.Get<THintSettingInfo>(HintSettingInfo))
           o.Make(HintAppApi, std::make_unique<TProgramHints>(*setting));
       }},
      // Speed and timer: the transfers count their bytes from their start,
      // the timer shows them as speeds once a second.
      {MyRefreshSpeedHandler,
       [](TVaultmoorObjects &o) {
         o.Make(MyRefreshSpeedHandler, std::make_unique<TProgramSpeeds>(o.Clock),
                [](TProgramSpeeds &s) { s.Handler.StopRun(); });
       }},
      {MyTimerHandler,
       [](TVaultmoorObjects &o) {
         auto &timer = o.Make(MyTimerHandler, std::make_unique<TMyTimerHandler>(o.Clock),
                              [](TMyTimerHandler &t) { t.StopRun(); });
         if (auto *speeds = o.Get<TProgramSpeeds>(MyRefreshSpeedHandler))
           SetRefreshSpeedJob(timer, speeds->Handler);
         timer.SetJob(TimerJob::SaveXml, [&o] { CallStore(o.Stores.SaveXmlNow); });
         // What the user did is saved within about two seconds.
         timer.SetJob(TimerJob::SaveXmlSoon, [&o] { CallStore(o.Stores.SaveXmlSoon); });
         timer.AddTimer(TimerJob::SaveXmlSoon, 1);
         timer.SetJob(TimerJob::AotuBackup, [] { AutoBackupApi::CheckAuto(); });
         timer.SetJob(TimerJob::BackupBusy, [] { AutoBackupApi::CheckBusy(); });
         timer.SetJob(TimerJob::BackupIncompleted, [] { AutoBackupApi::CheckIncompleted(); });
         o.Make(BackupTimerLink, std::make_unique<TBackupTimerLink>(o));
       }},
      // Backup.
      {MyBackupInfo,
       [](TVaultmoorObjects &o) {
         o.Make(MyBackupInfo, std::make_unique<TMyBackupRoots>(o.Clock));
       }},
      {"MyBackupHandler",
       [](TVaultmoorObjects &o) {
         auto &reporter =
             o.Make(BackupApiReporter, std::make_unique<TBackupApiReporter>());
         auto &handler = o.Make("MyBackupHandler",
                                std::make_unique<TMyBackupHandler>(reporter, o.Clock),
                                [](TMyBackupHandler &h) { h.StopScan(); });
         // What the jobs send goes into the upload speed.
         if (auto *speeds = o.Get<TProgramSpeeds>(MyRefreshSpeedHandler))
           handler.ReadSpeedMeter().SetSink(&speeds->Handler);
         // Network jobs reach their storage computers through the node's
         // connection handler, made later and looked up at each job.
         handler.SetConnectLookup([&o]() -> TMyBackupFileConnectHandler * {
           auto *connect = o.Get<TNodeBackupFileConnect>(MyBackupFileConnectHandler);
           return connect ? &connect->Handler() : nullptr;
         });
         o.Make(BackupJobQueueLink, std::make_unique<TBackupJobQueueLink>(handler));
       }},
      {MyBackupCopyRemoveHandler,
       [](TVaultmoorObjects &o) {
         o.Make(MyBackupCopyRemoveHandler,
                std::make_unique<TMyBackupCopyRemoveHandler>(
                    [](const std::string &line) { MyDayLog::WriteErrorLine(line); }),
                [](TMyBackupCopyRemoveHandler &r) { r.StopRun(); });
       }},
      // Storage for other computers.
      // This computer's storage folders, before the node that lists them.
      {MyCloudInfo,
       [](TVaultmoorObjects &o) {
         o.Make(MyCloudInfo, std::make_unique<TMyCloudInfo>());
         o.Make(CloudPathRows, std::make_unique<TSettingCloudPathRows>(
                                   [&o] { return o.Get<TProgramSettings>(SettingForm); }));
         o.Make(CloudXmlQueue, std::make_unique<TCloudXmlQueue>());
       }},
      // Restore: this computer's restore jobs; the Restore page's views and
      // the restore operations, which hear the local backups from now on;
      // then the four handlers that run its restore work, whose restore-job
      // worker reports to those operations.
      {MyRestoreDownInfo,
       [](TVaultmoorObjects &o) {
         o.Make(MyRestoreDownInfo, std::make_unique<TMyRestoreDownInfo>());
       }},
      {RestoreOperations,
       [](TVaultmoorObjects &o) {
         auto *model = o.Get<TMyRestoreDownInfo>(MyRestoreDownInfo);
         auto *cloud = o.Get<TMyCloudInfo>(MyCloudInfo);
         auto *remover = o.Get<TMyBackupCopyRemoveHandler>(MyBackupCopyRemoveHandler);
         auto *hints = o.Get<TProgramHints>(HintAppApi);
         if (!model || !cloud || !remover || !hints)
           throw std::logic_error("the restore operations need the restore model, the storage "
                                  "folders, the backup copy remover and the hints");
         auto &restore = o.Make(
             RestoreOperations,
             std::make_unique<TProgramRestore>(o, *model, *cloud, *remover, hints->RestoreHints,
                                               o.UiDispatcher, o.Clock),
             [](TProgramRestore &r) { r.ConfirmAsker.Shutdown(); });
         // What restores receive goes into the download speed.
         if (auto *speeds = o.Get<TProgramSpeeds>(MyRefreshSpeedHandler))
           restore.DownRunner.SetTransferSpeeds(&speeds->Handler);
         // The automatic restore checks on the timer's thread.
         if (auto *timer = o.Get<TMyTimerHandler>(MyTimerHandler)) {
           const TRestoreDownOps &ops = restore.DownOps;
           timer->SetJob(TimerJob::RestoreBusy, [&ops] { AutoRestoreApi::CheckBusy(ops); });
           timer->SetJob(TimerJob::RestoreLostConn,
                         [&ops] { AutoRestoreApi::CheckLostConn(ops); });
           timer->SetJob(TimerJob::RestoreIncompleted,
                         [&ops] { AutoRestoreApi::CheckIncompleted(ops); });
         }
       }},
      {MyRestoreJobHandlers,
       [](TVaultmoorObjects &o) {
         auto *model = o.Get<TMyRestoreDownInfo>(MyRestoreDownInfo);
         auto *restore = o.Get<TProgramRestore>(RestoreOperations);
         if (!model || !restore)
           throw std::logic_error("the restore job handlers need the restore model and operations");
         o.Make(MyRestoreJobHandlers,
                std::make_unique<TRestoreJobHandlers>(
                    *model, TRestoreWorkLinks{restore->DownRunner, restore->DownApp,
                                              restore->ExplorerRunner,
                                              restore->ExplorerLinks.ExplorerReporter(),
                                              restore->ExplorerRunner,
                                              restore->ExplorerLinks.SearchReporter(),
                                              restore->PreviewRunner, restore->PreviewApp}),
                [](TRestoreJobHandlers &handlers) { handlers.StopRun(); });
         auto &handlers = *o.Get<TRestoreJobHandlers>(MyRestoreJobHandlers);
         o.Make(RestorePreviewRequests, std::make_unique<RestorePreviewUserApi>(handlers.Preview()));
       }},
      // The files and folders shared with mobile devices, before the
      // start-up read that fills them.
      {MyMobileBox,
       [](TVaultmoorObjects &o) {
         auto *hints = o.Get<TProgramHints>(HintAppApi);
         if (!hints)
           throw std::logic_error("the mobile box needs the hints");
         o.Make(MyMobileBox, std::make_unique<TProgramMobileBox>(hints->Parts));
       }},
      // The two roots of the storage page.
      {"BackupStorageRoots", [](TVaultmoorObjects &) { StorageApi::AddRoots(); }},
      // The network's views, before the node that posts their changes.
      {NetworkViews,
       [](TVaultmoorObjects &o) {
         o.Make(NetworkViews, std::make_unique<TProgramNetworkViews>());
       }},
      // Network: this computer's node holds every network object, made in
      // its order and stopped in its own; then this computer's identity and
      // election tie-breakers, the backup side's reader over its computer
      // model and its way to the node's network error panel.
      {NetworkNode,
       [](TVaultmoorObjects &o) {
         auto *timer = o.Get<TMyTimerHandler>(MyTimerHandler);
         auto *cloud = o.Get<TMyCloudInfo>(MyCloudInfo);
         auto *restore = o.Get<TProgramRestore>(RestoreOperations);
         auto *views = o.Get<TProgramNetworkViews>(NetworkViews);
         if (!timer || !cloud || !restore || !views)
           throw std::logic_error("the network node needs the timer, the storage folders, the "
                                  "restore operations and the network views");
         auto &links = o.Make(NetworkNodeLinks,
                              std::make_unique<TProgramNetworkLinks>(
                                  *timer, *cloud, restore->PcEvents, views->Post(), o));
         TNetworkSettings settings = TNetworkSettings::Program(
             MyAppDataUtil::getPath() + std::string(ProgramFiles::SettingFile));
         const TNetworkTimings timings = TNetworkTimings().Scaled(settings.TimeScale);
         auto &node = o.Make(NetworkNode,
                             std::make_unique<TNetworkNode>(std::move(settings), links.Links(),
                                                            timings),
                             [](TNetworkNode &node) { node.StopRun(); });
         // The identity for a store that cannot be read; the start-up read
         // gives the stored one, or first values with the ports.
         node.Model.PcInfo.PcID.Set(MyComputerID::get());
         node.Model.PcInfo.PcName.Set(MyComputerName::get(node.Environment));
         node.Model.SetStartSortInfo(o.Clock);
         // Other computers' storage services announce the copies they keep
         // for this one.
         node.MsgReceivers.RestoreList = &restore->PeerLists;
         o.Make(NetworkErrorStatusLink,
                std::make_unique<TNetworkErrorStatusLink>(node.StatusApis.ErrorStatus));
         o.Make(NetPcInfoReaderLink,
                std::make_unique<TNetPcInfoModelReader>(
                    node.Model, [&node](const std::string &ip) {
                      return MyNetworkConnUtil::getIsLanIp(node.Environment, ip);
                    }));
       }},
      // The worker loops' error reports name this computer and go to the
      // web service of the node's settings, only while the user lets them.
      {WebDebug,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *app = o.Get<TApplicationSettingInfo>(ApplicationSettingInfo);
         if (!node || !app)
           return;
         o.Make(WebDebug,
                std::make_unique<TWebDebugLink>(TWebReportSource{
                    [app] { return app->IsSendReport.load(); },
                    [node] { return node->Settings.WebBaseAddress; },
                    [node] { return node->Model.PcInfo.PcID.get(); },
                    [node] { return node->Model.PcInfo.PcName.get(); }}));
       }},
      // The debug window's logs take the lines of the node's connections
      // while their switches are on: made after the node, freed before it.
      {DebugInfo,
       [](TVaultmoorObjects &o) {
         if (auto *node = o.Get<TNetworkNode>(NetworkNode))
           o.Make(DebugInfo, std::make_unique<TFrmDebugInfo>(node->LineLog));
       }},
      // The connections to the computers that keep this computer's backups
      // go through its node (none without one): made after it, stopped
      // and freed before it. The backup handler is looked up at each test,
      // so it is never outlived.
      {MyBackupFileConnectHandler,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         if (!node)
           return;
         auto isBackupRun = [&o] {
           auto *backup = o.Get<TMyBackupHandler>("MyBackupHandler");
           return backup && backup->getIsRun();
         };
         o.Make(MyBackupFileConnectHandler,
                std::make_unique<TNodeBackupFileConnect>(
                    *node, TNodeBackupFileConnectParts{isBackupRun, o.Clock}),
                [](TNodeBackupFileConnect &connect) { connect.StopRun(); });
       }},
      // The connections of the restore work to the computers that hold this
      // computer's copies go through its node as well: made after it and
      // the restore operations, stopped and freed before the node. The
      // handlers' run tests are looked up at each test; the restore-job
      // runner takes its network jobs' connections from it while it stands.
      {MyRestoreDownConnectHandler,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *restore = o.Get<TProgramRestore>(RestoreOperations);
         if (!node || !restore)
           return;
         auto handlers = [&o] { return o.Get<TRestoreJobHandlers>(MyRestoreJobHandlers); };
         TNodeRestoreDownConnectParts parts;
         parts.WorkReporter = &restore->ExplorerLinks;
         parts.WorkRuns.IsDownRun = [handlers] {
           auto *h = handlers();
           return h && h->Down().getIsRun();
         };
         parts.WorkRuns.IsExplorerRun = [handlers] {
           auto *h = handlers();
           return h && h->Explorer().getIsRun();
         };
         parts.WorkRuns.IsSearchRun = [handlers] {
           auto *h = handlers();
           return h && h->Search().getIsRun();
         };
         o.Make(MyRestoreDownConnectHandler,
                std::make_unique<TProgramRestoreConnect>(*node, *restore, parts),
                [](TProgramRestoreConnect &connect) { connect.StopRun(); });
       }},
      // Backup-log requests of the backup-log window: served beside the
      // node, over its connections to storage computers; made after them,
      // stopped after them (so a wait for a connection has ended) and
      // freed before them.
      {MyBackupLogHandler,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         if (!node)
           return;
         auto *restore = o.Get<TProgramRestore>(RestoreOperations);
         auto *previews = o.Get<RestorePreviewUserApi>(RestorePreviewRequests);
         if (!restore || !previews)
           throw std::logic_error(
               "the backup-log handler needs the restore operations and the preview requests");
         auto *connect = o.Get<TNodeBackupFileConnect>(MyBackupFileConnectHandler);
         auto &log = o.Make(MyBackupLogHandler,
                            std::make_unique<TNodeBackupLog>(
                                *node, connect ? &connect->Handler() : nullptr, *previews,
                                restore->LogRequests),
                            [](TNodeBackupLog &log) {
                              TBackupLogRequestQueue::Install(nullptr);
                              log.StopRun();
                            });
         TBackupLogRequestQueue::Install(&log);
       }},
      // The storage service for the other computers takes the node's
      // storage connections over this computer's storage folders: made
      // after both, stopped and freed before the node.
      {MyCloudFileHandler,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *info = o.Get<TMyCloudInfo>(MyCloudInfo);
         if (!node || !info)
           return;
         auto &cloud = o.Make(MyCloudFileHandler,
                              std::make_unique<TNodeCloudFileHandler>(*node, *info, o.Clock),
                              [](TNodeCloudFileHandler &cloud) { cloud.StopRun(); });
         // What it receives and sends goes into the speeds.
         if (auto *speeds = o.Get<TProgramSpeeds>(MyRefreshSpeedHandler))
           cloud.Handler().ReadSpeedMeter().SetSink(&speeds->Handler);
       }},
      // The backup model's announcements to storage computers go over the
      // node's group link while both stand.
      {NetworkBackupEventLink,
       [](TVaultmoorObjects &o) {
         if (auto *node = o.Get<TNetworkNode>(NetworkNode))
           o.Make(NetworkBackupEventLink,
                  std::make_unique<TNetworkBackupEventLink>(node->Client,
                                                            node->Model.PcInfo.PcID, o.Clock));
       }},
      // The storage folders answer the node's messages and its computers
      // coming online, and hand removals and connections back to the
      // storage service: wired after both, freed before them.
      {MyCloudNodeLink,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *links = o.Get<TProgramNetworkLinks>(NetworkNodeLinks);
         auto *info = o.Get<TMyCloudInfo>(MyCloudInfo);
         auto *rows = o.Get<TSettingCloudPathRows>(CloudPathRows);
         auto *xml = o.Get<TCloudXmlQueue>(CloudXmlQueue);
         auto *cloud = o.Get<TNodeCloudFileHandler>(MyCloudFileHandler);
         if (!node || !links || !info || !rows || !xml || !cloud)
           return;
         o.Make(MyCloudNodeLink,
                std::make_unique<TNodeMyCloud>(
                    *node, TNodeMyCloudParts{*info, *rows, *xml, cloud->Handler(), {},
                                             &links->CloudSwitch}));
       }},
      // The mobile box hears of mobile devices through the storage folders'
      // link: wired after it, stopped and freed before the node.
      {MobileBoxNodeLink,
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *cloud = o.Get<TNodeMyCloud>(MyCloudNodeLink);
         auto *info = o.Get<TMyCloudInfo>(MyCloudInfo);
         auto *box = o.Get<TProgramMobileBox>(MyMobileBox);
         if (!node || !cloud || !info || !box)
           return;
         o.Make(MobileBoxNodeLink, std::make_unique<TNodeMobileBox>(*node, *cloud, *info, *box),
                [](TNodeMobileBox &link) { link.StopRun(); });
       }},
      // The settings from the INI file, then the start-up read of the XML
      // store into the models (or the first-run defaults).
      {"LoadIni",
       [](TVaultmoorObjects &o) {
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *cloud = o.Get<TNodeMyCloud>(MyCloudNodeLink);
         auto *views = o.Get<TProgramNetworkViews>(NetworkViews);
         auto *app = o.Get<TApplicationSettingInfo>(ApplicationSettingInfo);
         auto *safe = o.Get<TCloudSafeSettingInfo>(CloudSafeSettingInfo);
         auto *hint = o.Get<THintSettingInfo>(HintSettingInfo);
         if (!node || !cloud || !views || !app || !safe || !hint)
           throw std::logic_error("the settings need the network node, the storage folders, "
                                  "the network views and the settings objects");
         auto &settings = o.Make(
             SettingForm,
             std::make_unique<TProgramSettings>(TProgramSettingParts{
                 *app, *safe, *hint, node->Ops, node->Environment, cloud->Parts(), *views,
                 MyIniFile::getIniFilePath(), getProgramPath(),
                 [hints = o.Get<TProgramHints>(HintAppApi)](int Seconds) {
                   if (hints)
                     MyHintAppApi::SetShowHintTime(hints->Parts, Seconds);
                 }}));
         settings.LoadAtStart();
       },
       true},
      {"XmlRead",
       [](TVaultmoorObjects &o) {
         const bool isNewStore = o.Stores.IsNewXml && o.Stores.IsNewXml();
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         std::optional<TNetworkStartRead> network;
         if (node)
           // The settings' LAN port is the first one; "0" (any free
           // port) in test programs.
           network.emplace(TNetworkStartRead{
               node->ReadTarget,
               [node] { NetworkModeApi::SelectLocalNetwork(node->Ops); },
               [node] {
                 return MyPcFirstInfo::get(node->Environment, node->Settings.LanPort);
               }});
         auto *cloudInfo = o.Get<TMyCloudInfo>(MyCloudInfo);
         auto *cloudRows = o.Get<TSettingCloudPathRows>(CloudPathRows);
         auto *cloudLink = o.Get<TNodeMyCloud>(MyCloudNodeLink);
         std::optional<TCloudStartRead> cloud;
         if (cloudInfo && cloudRows)
           cloud.emplace(TCloudStartRead{*cloudInfo, *cloudRows, [cloudLink] {
                                           if (cloudLink)
                                             MyCloudPathUserApi::AddFirstItem(cloudLink->Parts());
                                         }});
         std::optional<TRestoreStartRead> restore;
         auto *restoreInfo = o.Get<TMyRestoreDownInfo>(MyRestoreDownInfo);
         auto *restoreOps = o.Get<TProgramRestore>(RestoreOperations);
         if (restoreInfo && restoreOps)
           restore.emplace(TRestoreStartRead{
               *restoreInfo, restoreOps->ReadJobs,
               [restoreOps](const std::vector<TRestoreShowInfo> &copies) {
                 RestoreShowReadApi::ReadLocal(restoreOps->ShowOps, copies);
                 RestoreShowReadApi::ReadHeldLocal(restoreOps->ShowOps, copies);
               }});
         auto *mobileBox = o.Get<TProgramMobileBox>(MyMobileBox);
         TMyXmlReadHandle read(isNewStore, std::move(network), cloud ? &*cloud : nullptr,
                               restore ? &*restore : nullptr,
                               mobileBox ? &mobileBox->Parts : nullptr);
         read.Update();
         // Kept for the usage report.
         o.Make(BackupAnalyzeSummary, std::make_unique<TBackupAnalyzeSummary>(
                                          TBackupAnalyzeSummary{read.getBackupAnalyze()}));
       },
       true},
      // Also after a failed read: unfinished local items start again, and
      // the timer checks the schedules at its next tick.
      {"BackupOnlineStart",
       [](TVaultmoorObjects &) {
         BackupItemAppApi::LocalOnlineBackup();
         BackupItemAppApi::AutoBackupNowCheck();
       }},
      // Also after a failed read: unfinished restore jobs from local
      // destinations start again.
      {"RestoreOnlineStart",
       [](TVaultmoorObjects &o) {
         if (auto *restore = o.Get<TProgramRestore>(RestoreOperations))
           RestoreDownAppApi::CheckLocalRestoreOnline(restore->DownOps);
       }},
      {"ShowMobileBoxButton",
       [](TVaultmoorObjects &o) {
         auto *box = o.Get<TProgramMobileBox>(MyMobileBox);
         auto *info = o.Get<TMyCloudInfo>(MyCloudInfo);
         if (box && info)
           box->ShowButtonAfterRead(*info);
       }},
      // The network cycles begin: addresses, listeners, discovery, the
      // election and the group link.
      {"StartNetwork",
       [](TVaultmoorObjects &o) {
         if (auto *node = o.Get<TNetworkNode>(NetworkNode))
           node->StartRun();
       }},
      // The usage report and the update check, with the file-type summary
      // of the start-up read.
      {VaultmoorAutoApi,
       [](TVaultmoorObjects &o) {
         auto *timer = o.Get<TMyTimerHandler>(MyTimerHandler);
         auto *app = o.Get<TApplicationSettingInfo>(ApplicationSettingInfo);
         auto *node = o.Get<TNetworkNode>(NetworkNode);
         auto *urls = o.Get<MyProductUrl>(ProductUrl);
         if (!timer || !app || !node || !urls)
           return;
         auto *summary = o.Get<TBackupAnalyzeSummary>(BackupAnalyzeSummary);
         o.Make(VaultmoorAutoApi,
                std::make_unique<TProgramAutoApi>(*timer, *app, *node, *urls,
                                                  summary ? summary->Text : std::string()),
                [](TProgramAutoApi &api) { api.StopRun(); });
       }},
      {"AddStartTimers",
       [](TVaultmoorObjects &o) {
         if (auto *timer = o.Get<TMyTimerHandler>(MyTimerHandler)) {
           timer->AddTimer(TimerJob::MarkAppRunTime, 30);
           timer->AddTimer(TimerJob::DownloadRarDll, 10);
           timer->AddTimer(TimerJob::CheckForUpdate, 5);
         }
       }},
      {"StartTimer",
       [](TVaultmoorObjects &o) {
         if (auto *timer = o.Get<TMyTimerHandler>(MyTimerHandler))
           timer->StartRun();
       }},
  };
}

TVaultmoorCreate::TVaultmoorCreate(TVaultmoorObjects &objects, std::vector<TVaultmoorStep> steps)
    : Objects(objects), CreateSteps(std::move(steps)) {}

bool TVaultmoorCreate::Update() {
  for (const auto &step : CreateSteps) {
    if (!step.Run)
      continue;
    try {
      step.Run(Objects);
    } catch (...) {
      std::string text = ErrorText(std::current_exception());
      if (step.IsReadStep) {
        MyDayLog::WriteErrorLine("start-up step " + step.Name + " failed, going on: " + text);
        continue;
      }
      FailedStep = step.Name;
      FailedText = text;
      MyDayLog::WriteErrorLine("start-up failed at " + step.Name + ": " + text);
      return false;
    }
  }
  return true;
}

// ---- shut-down ------------------------------------------------------------

std::vector<std::string> TVaultmoorDestory::StopSteps() {
  return {
      // The reports' workers end with their transfers.
      VaultmoorSlot::VaultmoorAutoApi,
      // Their connections end while the node still stands.
      VaultmoorSlot::MyBackupFileConnectHandler,
      VaultmoorSlot::MyBackupLogHandler,
      VaultmoorSlot::MyCloudFileHandler,
      VaultmoorSlot::MyRestoreDownConnectHandler,
      // The folder's watcher ends before the group link it sends over.
      VaultmoorSlot::MobileBoxNodeLink,
      VaultmoorSlot::NetworkNode,
      VaultmoorSlot::MyFaceChange,
      VaultmoorSlot::MyTimerHandler,
      "MyBackupHandler",
      VaultmoorSlot::MyBackupCopyRemoveHandler,
      // A restore question still waiting ends as Cancel; then browsing,
      // searching, restore jobs and previews, in that order.
      VaultmoorSlot::RestoreOperations,
      VaultmoorSlot::MyRestoreJobHandlers,
      "MyRefreshSpeedHandler",
      // Last: it runs every change the others posted while they stopped.
      VaultmoorSlot::MyXmlChange,
  };
}

std::vector<std::string> TVaultmoorDestory::FreeSteps() {
  return {
      // They read the node, the timer and the settings.
      VaultmoorSlot::VaultmoorAutoApi,
      VaultmoorSlot::WebDebug,
      VaultmoorSlot::DebugInfo,
      VaultmoorSlot::NetPcInfoReaderLink,
      VaultmoorSlot::NetworkErrorStatusLink,
      VaultmoorSlot::MyBackupLogHandler,
      VaultmoorSlot::MyBackupFileConnectHandler,
      VaultmoorSlot::MyRestoreDownConnectHandler,
      // The settings' links reach the node and the storage folders.
      VaultmoorSlot::SettingForm,
      VaultmoorSlot::MobileBoxNodeLink,
      VaultmoorSlot::MyCloudNodeLink,
      // After the folders' link that hands it removals.
      VaultmoorSlot::MyCloudFileHandler,
      VaultmoorSlot::NetworkBackupEventLink,
      VaultmoorSlot::NetworkNode,
      VaultmoorSlot::NetworkNodeLinks,
      // Previews, browsing, searching and restore jobs, in that order; then
      // what they handed their work to, and the model they read.
      VaultmoorSlot::RestorePreviewRequests,
      VaultmoorSlot::MyRestoreJobHandlers,
      // The views and operations after the workers that report to them,
      // before the model and the backup copy remover they use.
      VaultmoorSlot::RestoreOperations,
      VaultmoorSlot::MyRestoreDownInfo,
      VaultmoorSlot::BackupAnalyzeSummary,
      VaultmoorSlot::MyCloudInfo,
      VaultmoorSlot::CloudPathRows,
      VaultmoorSlot::CloudXmlQueue,
      VaultmoorSlot::MyBackupCopyRemoveHandler,
      VaultmoorSlot::BackupJobQueueLink,
      "MyBackupHandler",
      VaultmoorSlot::BackupApiReporter,
      "MyBackupInfo",
      VaultmoorSlot::BackupTimerLink,
      VaultmoorSlot::MyTimerHandler,
      "MyRefreshSpeedHandler",
      // Changes still queued are freed unrun; the views they edit go after
      // them.
      VaultmoorSlot::MyFaceChange,
      VaultmoorSlot::NetworkViews,
      VaultmoorSlot::MyMobileBox,
      VaultmoorSlot::HintAppApi,
      VaultmoorSlot::MyXmlChange,
      // The document goes after the queue whose changes edit it.
      VaultmoorSlot::MyXmlStore,
      VaultmoorSlot::CloudSafeSettingInfo,
      VaultmoorSlot::ApplicationSettingInfo,
      VaultmoorSlot::HintSettingInfo,
      // Held by the exit path after the back end: the set of web addresses.
      VaultmoorSlot::ProductUrl,
  };
}

TVaultmoorDestory::TVaultmoorDestory(TVaultmoorObjects &objects, TVaultmoorProgress &progress,
                                     bool isSaveAfterStop)
    : Objects(objects), Progress(progress), IsSaveAfterStop(isSaveAfterStop) {}

void TVaultmoorDestory::Update() {
  auto guarded = [this](const std::string &step, const std::function<void()> &run) {
    Progress.Enter(step);
    try {
      run();
    } catch (...) {
      MyDayLog::WriteErrorLine("shut-down step " + step +
                               " failed: " + ErrorText(std::current_exception()));
    }
  };
  for (const auto &name : StopSteps())
    if (Objects.Find(name))
      guarded("stop " + name, [&] { Objects.StopObject(name); });
  // What the workers posted while they stopped is in the document now.
  if (IsSaveAfterStop)
    guarded(SaveAfterStopStep, [this] { CallStore(Objects.Stores.LastSaveXml); });
  for (const auto &name : FreeSteps())
    if (Objects.Find(name))
      guarded("free " + name, [&] { Objects.FreeObject(name); });
  guarded("free the rest", [this] { Objects.FreeAll(); });
  Progress.Enter("");
}

// ---- watchdog -------------------------------------------------------------

TStopAppThread::TStopAppThread(TVaultmoorProgress &progress, std::chrono::milliseconds waitTime)
    : TDebugThread("TStopAppThread"), Progress(progress), Wait(waitTime) {}

TStopAppThread::~TStopAppThread() { Stop(); }

void TStopAppThread::Execute() {
  auto deadline = std::chrono::steady_clock::now() + Wait;
  while (!Terminated()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    WaitWake(left);
  }
  if (Terminated())
    return;
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Wait).count();
  MyDayLog::WriteErrorLine("shut-down did not end within " + std::to_string(seconds) +
                           " s, stuck at step \"" + Progress.Current() + "\"; ending the process");
  std::_Exit(WatchdogExitCode);
}

// ---- the back end ---------------------------------------------------------

TVaultmoor::TVaultmoor(TUiDispatcher &uiDispatcher, const TClock &clock, TVaultmoorStores stores,
                       std::vector<TVaultmoorStep> createSteps)
    : MyObjects(std::make_unique<TVaultmoorObjects>(uiDispatcher, clock, std::move(stores))),
      CreateSteps(std::move(createSteps)) {}

TVaultmoor::~TVaultmoor() { Destroy(); }

bool TVaultmoor::Create() {
  TVaultmoorCreate create(*MyObjects, CreateSteps);
  IsCreated = create.Update();
  FailedStep = create.getFailedStep();
  MyAppTrace::Line(IsCreated ? "back end started" : "back end failed to start");
  return IsCreated;
}

void TVaultmoor::RunExitStep(const std::string &name, const std::function<void()> &step) {
  Progress.Enter(name);
  try {
    if (step)
      step();
  } catch (...) {
    MyDayLog::WriteErrorLine("shut-down step " + name +
                             " failed: " + ErrorText(std::current_exception()));
  }
}

bool TVaultmoor::BeginExit() {
  if (Watchdog)
    return true;
  try {
    auto watchdog = std::make_unique<TStopAppThread>(Progress);
    watchdog->Start();
    Watchdog = std::move(watchdog);
    return true;
  } catch (...) {
    MyDayLog::WriteErrorLine("shut-down watchdog could not start");
    return false;
  }
}

void TVaultmoor::Exit() {
  if (IsDestroyed)
    return;
  // Without a watchdog nothing may hang: leave the rest to the end of the
  // process.
  if (!BeginExit())
    return;
  if (IsCreated) {
    RunExitStep("LastSaveXml", MyObjects->Stores.LastSaveXml);
    RunExitStep("SaveIni", MyObjects->Stores.SaveIni);
  }
  TVaultmoorDestory(*MyObjects, Progress, IsCreated).Update();
  IsDestroyed = true;
  MyAppTrace::Line("back end stopped");
  Watchdog->Stop();
  Watchdog.reset();
}

void TVaultmoor::Destroy() {
  if (IsDestroyed)
    return;
  IsDestroyed = true;
  TVaultmoorDestory(*MyObjects, Progress, false).Update();
}

} // namespace vm
