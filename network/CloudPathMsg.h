#pragma once
// Messages about this computer's storage folders. The heartbeat sends the
// free space of each; the receiving side of the storage-folder family
// ("nb_") comes with the storage folders themselves.

#include "network/PcStatusMsg.h"

#include <cstdint>
#include <string>

namespace vm {

namespace CloudPathMsgType {
inline constexpr const char *SetAvailableSpace = "nb_sas";
} // namespace CloudPathMsgType

// A storage folder of the computer named by PcID.
class TCloudPathChangeMsg : public TPcMsgBase {
public:
  using TPcMsgBase::TPcMsgBase;
  void SetCloudPath(std::string Value) { CloudPath = std::move(Value); }
  void PublishFields(TPublishedFields &Fields) override;

protected:
  std::string CloudPath;
};

// The free bytes of the disk that holds the folder.
class TCloudPathSetAvailableSpaceMsg final : public TCloudPathChangeMsg {
public:
  using TCloudPathChangeMsg::TCloudPathChangeMsg;
  void SetAvailableSpace(int64_t Value) { AvailableSpace = Value; }
  std::string getMsgType() const override { return CloudPathMsgType::SetAvailableSpace; }
  void PublishFields(TPublishedFields &Fields) override;

private:
  int64_t AvailableSpace = 0;
};

} // namespace vm
