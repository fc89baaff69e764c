/*
 * Shows the Mobile button after the start-up read and ties the mobile box to the running node. A
 * device coming online starts the folder watcher if there is none, then gets the list; the
 * watcher's change lines go to the sender. WatchLock guards the watcher and the stop flag.
 */
#include "app/ProgramMobileBox.h"

#include "backup/engine/CloudNodeLink.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/DayLog.h"
#include "network/NetworkNode.h"

namespace vm {

namespace {

// How long a device's coming online waits for the folder's first watches.
constexpr std::chrono::seconds WatchStartWait{2};

} // namespace

void TProgramMobileBox::ShowButtonAfterRead(const TMyCloudInfo &CloudInfo) {
  if (MobileBoxApi::ReadIsShowButton(Exist, CloudInfo))
    MyHintAppApi::ShowMoblieBoxBtn(Hints);
}

TNodeMobileBox::TNodeMobileBox(TNetworkNode &Node, TNodeMyCloud &Cloud, TMyCloudInfo &CloudInfo,
                               TProgramMobileBox &MobileBox)
    : Cloud(Cloud), CloudInfo(CloudInfo), Hints(MobileBox.Hints), Client(Node),
      Sender(Client, Node.Model.NetPcInfo, Node.Settings.WireCodePage),
      List(MobileBox.MyMobileBox, Sender) {
  // Registered last, when all members that a device event uses are built.
  Cloud.SetMobileList(this);
}

TNodeMobileBox::~TNodeMobileBox() {
  Cloud.SetMobileList(nullptr);
  StopRun();
}

void TNodeMobileBox::MobileDeviceOnline(const std::string &PcID) {
  // Watched before the list goes out: a device that has the list hears of
  // every change after it.
  StartWatch();
  List.MobileDeviceOnline(PcID);
  MyHintAppApi::ShowMoblieBoxBtn(Hints);
}

void TNodeMobileBox::StartWatch() {
  std::lock_guard guard(WatchLock);
  // Later devices share the first watcher. After StopRun the flag keeps a late device from
  // starting a new one.
  if (Watch || IsStopped)
    return;
  const std::string folder = MyCloudInfoReadUtil::ReadMobileBoxPath(CloudInfo);
  // Without a folder no watcher is kept, so the next device tries again.
  if (folder.empty())
    return;
  Watch = std::make_unique<TMobileBoxWatch>(
      folder, [this](const std::string &line) { Sender.FileChangeHandle(line); },
      [](const std::string &text) { MyDayLog::WriteErrorLine(text); });
  Watch->Start();
  // The wait runs under WatchLock, so StopRun and getIsWatching can be held up by it.
  Watch->getNotify().WaitWatching(WatchStartWait);
}

void TNodeMobileBox::StopRun() {
  std::unique_ptr<TMobileBoxWatch> watch;
  {
    std::lock_guard guard(WatchLock);
    IsStopped = true;
    // Taken out under the lock but stopped outside it, so Stop does not block others on WatchLock.
    // A second call finds nothing to stop.
    watch = std::move(Watch);
  }
  if (watch)
    watch->Stop();
}

bool TNodeMobileBox::getIsWatching() {
  std::lock_guard guard(WatchLock);
  return Watch != nullptr;
}

} // namespace vm
