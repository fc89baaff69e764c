/*
 * Turns values into text lines on a socket and back. Senders funnel through SendString, which
 * converts to the wire code page and ends the line; SendData adds the log entry and SendJsonStr
 * the envelope. Readers funnel through ReadLineText; the RevData family then expands a big string,
 * and the typed readers parse what is left. No state is kept here: code page, waits, log and size
 * limit come from the socket.
 */
#include "network/MySocketUtil.h"

#include "foundation/ValueText.h"
#include "network/WireJson.h"

namespace vm {

namespace {

const std::string &CodePage(const TTcpSocket &socket) {
  return socket.Setup().Settings.WireCodePage;
}

} // namespace

int64_t MySocketUtil::SendString(TTcpSocket &Socket, std::string_view Text, TWireTextKind Kind) {
  std::string bytes;
  // Text that cannot be converted fails before anything is sent, so no partial line goes out.
  if (!MyWireText::ToWire(Text, CodePage(Socket), Kind, bytes))
    return -1;
  bytes += "\r\n";
  // The count is of converted bytes, not characters: a value of 2 wire bytes gives 4 with the line
  // end.
  return Socket.Send(bytes) ? static_cast<int64_t>(bytes.size()) : -1;
}

bool MySocketUtil::SendData(TTcpSocket &Socket, std::string_view Text, TWireTextKind Kind) {
  // Logged before the send, so a line that then fails is in the log too.
  Socket.Setup().LineLog.Sent(Text);
  return SendString(Socket, Text, Kind) != -1;
}

bool MySocketUtil::SendData(TTcpSocket &Socket, int32_t Value) {
  return SendData(Socket, MyNumberStr::getIntStr(Value));
}

bool MySocketUtil::SendData(TTcpSocket &Socket, int64_t Value) {
  return SendData(Socket, MyNumberStr::getIntStr(Value));
}

bool MySocketUtil::SendJsonStr(TTcpSocket &Socket, std::string_view Key, std::string_view Value,
                               TWireTextKind Kind) {
  return SendData(Socket, MyWireJson::getMsg(Key, Value), Kind);
}

bool MySocketUtil::SendJsonStr(TTcpSocket &Socket, std::string_view Key, int32_t Value) {
  return SendJsonStr(Socket, Key, MyNumberStr::getIntStr(Value));
}

bool MySocketUtil::SendJsonStr(TTcpSocket &Socket, std::string_view Key, int64_t Value) {
  return SendJsonStr(Socket, Key, MyNumberStr::getIntStr(Value));
}

bool MySocketUtil::ReadLineText(TTcpSocket &Socket, TDuration WaitTime, std::string &Text) {
  std::string bytes;
  // Every result but Done counts as failure and leaves Text untouched; the callers pass an empty
  // string, so they return empty.
  if (Socket.ReadLine(bytes, WaitTime) != TTcpSocket::TRead::Done)
    return false;
  Text = MyWireText::FromWire(bytes, CodePage(Socket));
  return true;
}

std::string MySocketUtil::ExpandBigString(TTcpSocket &Socket, std::string Text) {
  // Only a line equal to the whole marker starts a big string; one that merely contains it is
  // ordinary text.
  return Text == BigStringStart ? RevBigString(Socket) : Text;
}

std::string MySocketUtil::RevData(TTcpSocket &Socket) {
  // RevString goes to the RevData overload with a wait, which does not log, so each read is logged
  // once. A big string is logged joined, and a failed read as empty text.
  std::string text = RevString(Socket);
  Socket.Setup().LineLog.Received(text);
  return text;
}

std::string MySocketUtil::RevData(TTcpSocket &Socket, TDuration WaitTime) {
  std::string text;
  if (!ReadLineText(Socket, WaitTime, text))
    return {};
  // WaitTime covers the first line only; the lines of a big string are each read with the read
  // wait of the timings.
  return ExpandBigString(Socket, std::move(text));
}

std::string MySocketUtil::RevLine(TTcpSocket &Socket, TDuration WaitTime) {
  std::string text;
  ReadLineText(Socket, WaitTime, text);
  return text;
}

std::string MySocketUtil::RevString(TTcpSocket &Socket) {
  return RevData(Socket, Socket.Setup().Timings.ReadWait);
}

int32_t MySocketUtil::RevIntData(TTcpSocket &Socket) {
  return MyNumberStr::ReadInt32(RevData(Socket));
}

int64_t MySocketUtil::RevInt64Data(TTcpSocket &Socket) {
  return MyNumberStr::ReadInt64(RevData(Socket));
}

bool MySocketUtil::RevBoolData(TTcpSocket &Socket) {
  // A lost connection reads as false, so the caller cannot tell it from a sent false.
  return MyBoolean::ReadBool(RevData(Socket), false);
}

std::string MySocketUtil::ReadMsgToMsgStr(const std::string &Text) {
  std::string msgType, msgStr;
  if (Text.empty() || !MyWireJson::ReadMsg(Text, msgType, msgStr))
    return {};
  return msgStr;
}

std::string MySocketUtil::RevJsonStr(TTcpSocket &Socket) {
  return ReadMsgToMsgStr(RevData(Socket));
}

std::string MySocketUtil::RevJsonStr(TTcpSocket &Socket, TDuration WaitTime) {
  return ReadMsgToMsgStr(RevData(Socket, WaitTime));
}

bool MySocketUtil::RevJsonBool(TTcpSocket &Socket) {
  return MyBoolean::ReadBool(RevJsonStr(Socket), false);
}

int32_t MySocketUtil::RevJsonInt(TTcpSocket &Socket) {
  return MyNumberStr::ReadInt32(RevJsonStr(Socket));
}

int64_t MySocketUtil::RevJsonInt64(TTcpSocket &Socket) {
  return MyNumberStr::ReadInt64(RevJsonStr(Socket));
}

int64_t MySocketUtil::RevBuf(TTcpSocket &Socket, void *Buffer, size_t Size) {
  return Socket.ReadSome(Buffer, Size, Socket.Setup().Timings.ReadWait);
}

std::string MySocketUtil::RevBigString(TTcpSocket &Socket) {
  // The limit belongs to the socket and is read once, before any content line.
  const size_t limit = Socket.getBigStringLimit();
  // Only an answer this computer asked for may be a big string; from
  // anyone else one is out of step, and nothing of it is held.
  if (limit == 0) {
    Socket.Disconnect();
    return {};
  }
  std::string joined;
  std::string line;
  // Content lines are taken as they are: a start marker among them begins
  // no second big string. An empty line ends it as a lost connection.
  while (ReadLineText(Socket, Socket.Setup().Timings.ReadWait, line)) {
    if (line == BigStringStop)
      return joined;
    if (line.empty())
      return {};
    // Tested before the line is added, so joined never exceeds the limit. With a limit of 10 and 6
    // bytes held, a line of 4 fits exactly, while one of 5 shuts the connection down.
    if (joined.size() + line.size() > limit) {
      Socket.Disconnect();
      return {};
    }
    joined += line;
  }
  // What was joined so far is dropped, so a caller never takes half a value for a whole one.
  return {};
}

} // namespace vm
