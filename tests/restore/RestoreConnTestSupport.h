#pragma once
// What the tests of the restore connections share: the restore jobs of
// one computer with one network job, and where its flags are read.

#include "restore/RestoreDownApi.h"

#include "tests/restore/RestoreChangeRecord.h"
#include "tests/restore/RestorePageRecord.h"

#include <algorithm>
#include <string>

namespace vm::test {

// The computer facts the restore side reads: whether the holding computer
// is on the local network.
class TPcFacts final : public TNetPcInfoReader {
public:
  explicit TPcFacts(std::string MyPcID) : MyPcID(std::move(MyPcID)) {}
  std::string ReadName(const std::string &PcID) override { return PcID; }
  bool ReadIsLanPc(const std::string &) override { return IsLan; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return MyPcID; }
  bool ReadIsOnline(const std::string &) override { return true; }
  bool IsLan = true;

private:
  const std::string MyPcID;
};

class TTakeAllJobs final : public TRestoreDownJobQueue {
public:
  bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo>) override { return true; }
};

// The restore jobs of one computer, changed at once (a store must be
// installed for their XML changes).
struct TRestoreJobs {
  explicit TRestoreJobs(const std::string &MyPcID) : Facts(MyPcID) {}

  // A network folder job with its row, restoring to the key's target.
  bool AddJob(const TRestoreKeyItemInfo &Key) {
    TRestoreDownAddParams params;
    params.RestorePath = Key.RestorePath;
    params.OwnerPcID = Key.OwnerPcID;
    params.RestoreFrom = Key.RestoreFrom;
    params.OwnerName = "Ann";
    params.FileCount = 3;
    params.FileSize = 3000;
    params.SavePath = Key.SavePath;
    return RestoreDownUserApi::AddNetworkItem(DownOps, params);
  }
  bool IsDesBusy(const TRestoreKeyItemInfo &Key) {
    const auto busy = RestoreDownInfoReadUtil::ReadDesBusyList(Model);
    return std::find(busy.begin(), busy.end(), Key) != busy.end();
  }
  bool IsRowConnected(const TRestoreKeyItemInfo &Key) {
    const TVstRestoreDownData *row = Views.VstRestoreDown.Data(Views.FindJob(Key));
    return row && row->IsConnected;
  }

  TMyRestoreDownInfo Model;
  TRecordingPageControls Controls;
  TMyRestoreDownFaceInfo Views{Controls};
  TRunningRestoreChanges Post;
  TPcFacts Facts;
  TTakeAllJobs Jobs;
  TRestoreHintsTrace Hints;
  TRestoreDownOps DownOps{Model, Views, Post, Facts, Jobs, Hints};
};

} // namespace vm::test
