#pragma once
// What the restore-job operations reach outside themselves, as tests
// record or set it: the restore-job queue, the pop-up hints and the known
// computers.

#include "restore/RestoreDownApi.h"
#include "restore/RestoreJobInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

// What was queued on the restore-job handler, in order.
class TRecordingRestoreJobs final : public TRestoreDownJobQueue {
public:
  struct TQueued {
    bool IsNetwork = false;
    TRestoreKeyItemInfo Key;
    bool operator==(const TQueued &) const = default;
  };
  bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo> Job) override {
    std::lock_guard guard(Lock);
    if (!IsAccepting)
      return false;
    bool isNetwork = dynamic_cast<TNetworkRestorePathInfo *>(Job.get()) != nullptr;
    Queued.push_back({isNetwork, Job->getKey()});
    return true;
  }
  std::vector<TQueued> getQueued() {
    std::lock_guard guard(Lock);
    return Queued;
  }
  bool IsAccepting = true;

private:
  std::mutex Lock;
  std::vector<TQueued> Queued;
};

class TRecordingHints final : public TRestoreHints {
public:
  void ShowRestoring(const std::string &RestorePath, const std::string &SourceName,
                     bool IsFile) override {
    Hints.push_back("restoring " + RestorePath + " from " + SourceName + (IsFile ? " file" : ""));
  }
  void ShowRestoreCompelted(const std::string &RestorePath, const std::string &SourceName,
                            bool IsFile) override {
    Hints.push_back("completed " + RestorePath + " from " + SourceName + (IsFile ? " file" : ""));
  }
  std::vector<std::string> Hints;
};

// Known computers: a name and whether each is online.
class TOnlineTable final : public TNetPcInfoReader {
public:
  struct TPc {
    std::string Name;
    bool IsOnline = false;
  };
  std::map<std::string, TPc> Pcs;

  std::string ReadName(const std::string &PcID) override {
    auto pc = Pcs.find(PcID);
    return pc == Pcs.end() ? PcID : pc->second.Name;
  }
  bool ReadIsLanPc(const std::string &) override { return true; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return "PCANN001"; }
  bool ReadIsOnline(const std::string &PcID) override {
    auto pc = Pcs.find(PcID);
    return pc != Pcs.end() && pc->second.IsOnline;
  }
};

} // namespace vm::test
