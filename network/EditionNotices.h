#pragma once
// What the opening handshake tells about computers that run another
// protocol edition: a host is shown as running an older or a newer
// edition, and taken off the list of such hosts after a handshake with it
// succeeds. A node's notices go to its error panel and that list.

#include "network/NetworkStatusApi.h"

#include <string>

namespace vm {

class TEditionNotices {
public:
  virtual ~TEditionNotices() = default;
  virtual void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) = 0;
  virtual void RemoveItem(const std::string &Ip) = 0;
};

class TEditionStatusNotices final : public TEditionNotices {
public:
  TEditionStatusNotices(NetworkErrorStatusApi &ErrorStatus, NetworkConnEditionErrorApi &EditionError)
      : ErrorStatus(ErrorStatus), EditionError(EditionError) {}
  void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) override {
    ErrorStatus.ShowExistOldEdition(Ip, IsNewEdition);
  }
  void RemoveItem(const std::string &Ip) override { EditionError.RemoveItem(Ip); }

private:
  NetworkErrorStatusApi &ErrorStatus;
  NetworkConnEditionErrorApi &EditionError;
};

} // namespace vm
