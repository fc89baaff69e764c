#pragma once
// The mobile box of one computer's program: the files and folders shared
// with the group's mobile devices, their rows on the Mobile page and
// their part of the store (made before the start-up read); and, once the
// node runs, its link to the node: the shared list sent to a mobile
// device that comes online, and the watcher of the mobile-box folder and
// of what the system tells (mounts, servers, free space, default
// programs), made when the first mobile device comes online and stopped
// before the group link.

#include "app/HintApi.h"
#include "network/MobileBoxApi.h"
#include "network/MobileBoxSend.h"
#include "network/MobileBoxWatch.h"
#include "network/NetworkNodeLinks.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TNetworkNode;
class TNodeMyCloud;
class TMyCloudInfo;

struct TProgramMobileBox {
  explicit TProgramMobileBox(THintParts &Hints) : Hints(Hints) {}
  TProgramMobileBox(const TProgramMobileBox &) = delete;
  TProgramMobileBox &operator=(const TProgramMobileBox &) = delete;

  TMyMobileBox MyMobileBox;
  TMobileBoxExist Exist;
  TMobileBoxFaceInfo Faces;
  TMobileBoxQueues Queues;
  TMobileBoxParts Parts{MyMobileBox, Faces, Exist, Queues};
  // The hints show the main window's Mobile button (their face's
  // ShowMoblieBoxBtn, set by the Mobile page).
  THintParts &Hints;

  // After the start-up read: the button shows when the box or a storage
  // folder for mobile devices holds something; the UI queue runs it.
  void ShowButtonAfterRead(const TMyCloudInfo &CloudInfo);
};

class TNodeMobileBox final : public TMobileBoxOnline {
public:
  TNodeMobileBox(TNetworkNode &Node, TNodeMyCloud &Cloud, TMyCloudInfo &CloudInfo,
                 TProgramMobileBox &MobileBox);
  // The storage folders let go of the list first.
  ~TNodeMobileBox() override;
  TNodeMobileBox(const TNodeMobileBox &) = delete;
  TNodeMobileBox &operator=(const TNodeMobileBox &) = delete;

  // The shared list to the mobile devices, and the folder watched from
  // the first device on; the Mobile button shows.
  void MobileDeviceOnline(const std::string &PcID) override;
  // The watcher ends; nothing is sent after it returns.
  void StopRun();
  bool getIsWatching();
  // Each change line, for everybody the sender chooses.
  void FileChangeHandle(const std::string &Line) { Sender.FileChangeHandle(Line); }

private:
  void StartWatch();

  TNodeMyCloud &Cloud;
  TMyCloudInfo &CloudInfo;
  THintParts &Hints;
  TNodeMobileChangeClient Client;
  TMobileChangeSender Sender;
  TMobileBoxListOnline List;
  std::mutex WatchLock;
  bool IsStopped = false;
  std::unique_ptr<TMobileBoxWatch> Watch;
};

} // namespace vm
