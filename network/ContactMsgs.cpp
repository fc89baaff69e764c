/*
 * Ties each message field to its name in the JSON body. Both computers must use the same names, so
 * renaming one here breaks the exchange with a computer that has the old name.
 */
#include "network/ContactMsgs.h"

namespace vm {

void TPingMsg::PublishFields(TPublishedFields &Fields) {
  Fields.Add("PcID", PcID);
  Fields.Add("PcName", PcName);
  Fields.Add("Ip", Ip);
  Fields.Add("Port", Port);
  Fields.Add("IsLanConn", IsLanConn);
  Fields.Add("ClientCount", ClientCount);
  Fields.Add("StartTime", StartTime);
  Fields.Add("RanNum", RanNum);
}

// These three names match those in TPingMsg, so election data looks alike in both directions.
void TPingMsg2::PublishFields(TPublishedFields &Fields) {
  Fields.Add("ClientCount", ClientCount);
  Fields.Add("StartTime", StartTime);
  Fields.Add("RanNum", RanNum);
}

void TContactServerInfoMsg::PublishFields(TPublishedFields &Fields) {
  Fields.Add("ServerPcID", ServerPcID);
  Fields.Add("ServerPcName", ServerPcName);
  Fields.Add("ServerLanIp", ServerLanIp);
  Fields.Add("ServerLanPort", ServerLanPort);
  Fields.Add("ServerInternetIp", ServerInternetIp);
  Fields.Add("ServerInternetPort", ServerInternetPort);
}

} // namespace vm
