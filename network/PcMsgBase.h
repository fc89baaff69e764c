#pragma once
// The base of every message between computers of a group: the sending
// computer's PC ID, published first.

#include "foundation/MsgInfo.h"

#include <string>

namespace vm {

class TPcMsgBase : public TMsgBase {
public:
  void SetPcID(std::string Value) { PcID = std::move(Value); }
  const std::string &getPcID() const { return PcID; }

  void PublishFields(TPublishedFields &Fields) override { Fields.Add("PcID", PcID); }

protected:
  std::string PcID;
};

} // namespace vm
