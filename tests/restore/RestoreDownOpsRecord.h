#pragma once
// What the restore-job operations reach outside themselves, as tests
// record or set it: the restore-job queue, the pop-up hints and the known
// computers; and a fixture with the operations of one computer over its
// real model, job list and a store in a temporary folder.

#include "restore/RestoreDownApi.h"
#include "restore/RestoreJobInfo.h"
#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/RestorePageRecord.h"
#include "tests/restore/RestoreStoreTest.h"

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

// What the user adds: an encrypted folder of three files.
inline TRestoreDownAddParams AddParams(const TRestoreKeyItemInfo &Key, int64_t FileSize = 3000) {
  TRestoreDownAddParams params;
  params.RestorePath = Key.RestorePath;
  params.OwnerPcID = Key.OwnerPcID;
  params.RestoreFrom = Key.RestoreFrom;
  params.OwnerName = "Ann";
  params.IsFile = false;
  params.FileCount = 3;
  params.FileSize = FileSize;
  params.IsEncrypt = true;
  params.Password = "pass word";
  params.SavePath = Key.SavePath;
  return params;
}

// Bob ("PCBOB002") is online, Cat ("PCCAT003") is not.
class TRestoreDownOpsTest : public TRestoreStoreTest {
protected:
  TRestoreDownOpsTest() {
    Pcs.Pcs["PCBOB002"] = {"Bob", true};
    Pcs.Pcs["PCCAT003"] = {"Cat", false};
  }

  TMyRestoreDownInfo Model;
  TRecordingPageControls Controls;
  TMyRestoreDownFaceInfo Views{Controls};
  TRunningRestoreChanges Post;
  TOnlineTable Pcs;
  TRecordingRestoreJobs Jobs;
  TRecordingHints Hints;
  TRestoreDownOps Ops{Model, Views, Post, Pcs, Jobs, Hints};
};

} // namespace vm::test
