#pragma once
// How one computer's storage service is wired into its network node: the
// node's connections of type "CloudFileRequest", its computer model and
// settings, and the answers to a request to connect back over the node's
// group link.

#include "backup/engine/CloudFileHandler.h"

#include <atomic>

namespace vm {

class TMyClient;
class TNetworkNode;
class TSharedText;

// "nb_bbcb", "nb_bbce", "nb_rbcb", "nb_rbce" with this computer's ID,
// through the client link to the computer that asked.
class TCloudBackConnEventLink final : public TCloudBackConnEvent {
public:
  TCloudBackConnEventLink(TMyClient &Client, const TSharedText &MyPcID)
      : Client(Client), MyPcID(MyPcID) {}
  void BackupConnBusy(const std::string &PcID) override;
  void BackupConnError(const std::string &PcID) override;
  void RestoreConnBusy(const std::string &PcID) override;
  void RestoreConnError(const std::string &PcID) override;

private:
  template <class TMsg> void Send(const std::string &PcID);
  TMyClient &Client;
  const TSharedText &MyPcID;
};

// Until the storage-folder model exists: this computer has no storage
// folder, so every header is answered "NotExit"; each one is day-logged
// and counted.
class TNoCloudStorageFolders final : public TCloudStorageFolders {
public:
  bool ReadCloudPathExist(const std::string &CloudPath) override;
  std::string ReadCloudPcPath(const std::string &, const std::string &) override { return {}; }
  std::string ReadCloudFilePath(const std::string &, const std::string &,
                                const std::string &) override {
    return {};
  }
  std::string ReadCloudRecyclePath(const std::string &, const std::string &,
                                   const std::string &) override {
    return {};
  }
  int getRefusedCount() const { return RefusedCount.load(); }

private:
  std::atomic<int> RefusedCount{0};
};

// The storage service of one node. Made after the node, stopped before the
// node stops and freed before it; the connection type then has no handler
// again.
class TNodeCloudFileHandler {
public:
  TNodeCloudFileHandler(TNetworkNode &Node, TCloudStorageFolders &Folders,
                        const TClock &Clock = TClock::System());
  ~TNodeCloudFileHandler();
  TNodeCloudFileHandler(const TNodeCloudFileHandler &) = delete;
  TNodeCloudFileHandler &operator=(const TNodeCloudFileHandler &) = delete;

  TMyCloudFileHandler &Handler() { return CloudFileHandler; }
  void StopRun() { CloudFileHandler.StopRun(); }

private:
  TNetworkNode &Node;
  TCloudBackConnEventLink BackConnEvent;
  TMyCloudFileHandler CloudFileHandler;
};

} // namespace vm
