#pragma once
// What the tests of the backup connections share: the request to connect
// back and the handler's reports, recorded.

#include "backup/engine/BackupFileConnect.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

// The request to connect back, and where the handler reports, recorded in
// one journal: "nb_bbc <PcID>", "busy <DesItemID> <SourcePath>", "not
// connected <DesItemID>", "log busy", "log not connected".
class TRecordingSeams final : public TNetworkBackConnEvent,
                              public TBackupDesConnReporter,
                              public TBackupLogAppStates {
public:
  void AddItem(const std::string &PcID) override {
    Add("nb_bbc " + PcID);
    if (OnAddItem)
      OnAddItem(PcID);
  }
  void SetIsDesBusy(const std::string &desItemID, const std::string &sourcePath) override {
    Add("busy " + desItemID + " " + sourcePath);
  }
  void SetNotConnected(const std::string &desItemID) override {
    Add("not connected " + desItemID);
  }
  void CloudPcBusy() override { Add("log busy"); }
  void CloudPcNotConn() override { Add("log not connected"); }

  std::vector<std::string> Lines() {
    std::lock_guard guard(Lock);
    return Journal;
  }
  bool Has(const std::string &line) {
    std::lock_guard guard(Lock);
    return std::find(Journal.begin(), Journal.end(), line) != Journal.end();
  }

  // Runs on the requesting thread, after the request was recorded.
  std::function<void(const std::string &PcID)> OnAddItem;

private:
  void Add(std::string line) {
    std::lock_guard guard(Lock);
    Journal.push_back(std::move(line));
  }
  std::mutex Lock;
  std::vector<std::string> Journal;
};

} // namespace vm::test
