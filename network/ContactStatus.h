#pragma once
// The status rows a contact writes: whether a computer was reached at an
// address, and whether this computer's own LAN or Internet socket was
// reached by another computer. The status views own the rows; until they
// exist, TTraceContactStatus puts each change in the activity trace of the
// contact thread.

#include <string>

namespace vm {

class TContactStatus {
public:
  virtual ~TContactStatus() = default;
  // The network status row of a computer: the address tried, and whether
  // it answered.
  virtual void SetConnInfo(const std::string &PcID, const std::string &Ip, bool IsLanConn,
                           bool IsConnect, const std::string &Port) = 0;
  // Another computer reached this one at its LAN or Internet socket.
  virtual void SetLanSocketSuccess() = 0;
  virtual void SetInternetSocketSuccess() = 0;
};

class TTraceContactStatus final : public TContactStatus {
public:
  void SetConnInfo(const std::string &PcID, const std::string &Ip, bool IsLanConn, bool IsConnect,
                   const std::string &Port) override;
  void SetLanSocketSuccess() override;
  void SetInternetSocketSuccess() override;
};

} // namespace vm
