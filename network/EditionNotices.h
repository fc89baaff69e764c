#pragma once
// What the opening handshake tells about computers that run another
// protocol edition: a host is shown as running an older or a newer
// edition, and taken off that list after a handshake with it succeeds.
//
// TEditionNoticeList stands in until the network status panel exists: it
// keeps the list (at most MaxHosts hosts) and writes a line when a host
// joins it.

#include <map>
#include <mutex>
#include <string>

namespace vm {

class TEditionNotices {
public:
  virtual ~TEditionNotices() = default;
  virtual void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) = 0;
  virtual void RemoveItem(const std::string &Ip) = 0;
};

class TEditionNoticeList final : public TEditionNotices {
public:
  static constexpr size_t MaxHosts = 256;

  void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) override;
  void RemoveItem(const std::string &Ip) override;
  // Host → whether it runs a newer edition.
  std::map<std::string, bool> Items();

private:
  std::mutex Lock;
  std::map<std::string, bool> Hosts;
};

} // namespace vm
