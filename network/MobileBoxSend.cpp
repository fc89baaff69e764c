/*
 * Turns a change line into one message per mobile device. FileChangeHandle checks the link, then
 * the receivers, then the encoding, and gives up at the first that fails, so a line is logged as
 * unsendable only when somebody would have received it. The list sent when a device comes online
 * passes through the same checks, path by path.
 */
#include "network/MobileBoxSend.h"

#include "foundation/DayLog.h"
#include "network/MobileChangeLine.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/WireText.h"

namespace vm {

bool TNodeMobileChangeClient::getIsConnServer() { return Node.Client.getIsConnServer(); }

std::string TNodeMobileChangeClient::getPcID() { return Node.Model.PcInfo.PcID.get(); }

void TNodeMobileChangeClient::SendMsgToPc(const std::string &PcID, TMsgBase &Msg) {
  Node.Client.SendMsgToPc(PcID, Msg);
}

TMobileChangeSender::TMobileChangeSender(TMobileChangeClient &Client, TMyNetPcInfo &NetPcInfo,
                                         std::string WireCodePage, TLog Log)
    : Client(Client), NetPcInfo(NetPcInfo), WireCodePage(std::move(WireCodePage)),
      Log(Log ? std::move(Log) : TLog(&MyDayLog::WriteErrorLine)) {}

void TMobileChangeSender::FileChangeHandle(const std::string &Line) {
  if (!Client.getIsConnServer())
    return;
  const std::vector<std::string> devices = MyNetPcInfoReadUtil::ReadIosList(NetPcInfo);
  if (devices.empty())
    return;
  // Checked as a name: a character the code page lacks refuses the line
  // instead of becoming "?".
  std::string bytes;
  // The converted bytes serve only as a test; the messages below are given the original Line.
  if (!MyWireText::ToWire(Line, WireCodePage, TWireTextKind::Name, bytes)) {
    Log("mobile devices are not told of a path the wire cannot carry: " + Line);
    return;
  }
  const std::string ownID = Client.getPcID();
  for (const std::string &device : devices) {
    // Built anew for each device, because SendMsgToPc takes the message by non-const reference and
    // could change it.
    TFileChangeNotifyMsg msg;
    msg.SetPcID(ownID);
    msg.SetFileChangeStr(Line);
    Client.SendMsgToPc(device, msg);
  }
}

void MobileBoxSendUtil::SendMobileBoxList(TMyMobileBox &MyMobileBox, TMobileChangeSender &Sender) {
  // The paths are a copy, so the mobile box is not locked during sending. With three paths and two
  // devices, up to six messages go out.
  for (const std::string &path : MobileBoxReadUtil::ReadPathList(MyMobileBox))
    Sender.FileChangeHandle(MobileChangeLine::ReadExistLine(path));
}

void TMobileBoxListOnline::MobileDeviceOnline(const std::string &) {
  MobileBoxSendUtil::SendMobileBoxList(MyMobileBox, Sender);
}

} // namespace vm
