#pragma once
// How one computer's storage service is wired into its network node: the
// node's connections of type "CloudFileRequest", its computer model and
// settings, the computer's storage folders, and the answers to a request
// to connect back over the node's group link.

#include "backup/engine/CloudFileHandler.h"
#include "backup/model/MyCloudInfo.h"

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

// The storage service's view of one computer's storage-folder model: a
// folder is one of its storage folders when the model holds it and its
// volume is present; the paths are the model's.
class TMyCloudStorageFolders final : public TCloudStorageFolders {
public:
  explicit TMyCloudStorageFolders(TMyCloudInfo &Info) : Info(Info) {}
  bool ReadCloudPathExist(const std::string &CloudPath) override;
  std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &OwnerID) override;
  std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &OwnerID,
                                const std::string &FilePath) override;
  std::string ReadCloudRecyclePath(const std::string &CloudPath, const std::string &OwnerID,
                                   const std::string &FilePath) override;

private:
  TMyCloudInfo &Info;
};

// The storage service of one node over the node's storage folders. Made
// after the node and the folder model, stopped before the node stops and
// freed before it; the connection type then has no handler again.
class TNodeCloudFileHandler {
public:
  TNodeCloudFileHandler(TNetworkNode &Node, TMyCloudInfo &Info,
                        const TClock &Clock = TClock::System());
  ~TNodeCloudFileHandler();
  TNodeCloudFileHandler(const TNodeCloudFileHandler &) = delete;
  TNodeCloudFileHandler &operator=(const TNodeCloudFileHandler &) = delete;

  TMyCloudFileHandler &Handler() { return CloudFileHandler; }
  void StopRun() { CloudFileHandler.StopRun(); }

private:
  TNetworkNode &Node;
  TMyCloudStorageFolders Folders;
  TCloudBackConnEventLink BackConnEvent;
  TMyCloudFileHandler CloudFileHandler;
};

} // namespace vm
