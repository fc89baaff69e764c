#pragma once
// The lines every exchange between two computers is made of, on one
// connection: bare lines that carry one value, key/value lines (one
// envelope whose "MsgType" is the key and whose "MsgStr" is the value), big
// strings (content lines between two marker lines), and raw reads for file
// data. Every line ends in CR LF; its text is in the wire code page
// (TNetworkSettings::WireCodePage).
//
// Values: strings as they are, numbers as decimal text, Booleans "-1" and
// "0". A reader returns the empty text (or its type's default) when the
// connection is dead, the time runs out or a line is over its bound; every
// caller takes an empty read for a lost connection. Readers never raise;
// senders never raise and give false on failure.
//
// A reader without a limit of its own waits the read wait of the timings
// (60 s); those are the lines the receive log sees. Every line sent with a
// value (SendData, SendJsonStr) goes to the send log.

#include "network/TcpSocket.h"
#include "network/WireText.h"

#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

class MySocketUtil {
public:
  using TDuration = std::chrono::milliseconds;

  static constexpr std::string_view BigStringStart = "</Sedgewickmarsh_Big_Mark_RevStr_Start>";
  static constexpr std::string_view BigStringStop = "</Sedgewickmarsh_Big_Mark_RevStr_Stop>";

  // One line, not logged. The byte count (CR LF included), -1 on failure
  // (also for a name the wire cannot carry).
  static int64_t SendString(TTcpSocket &Socket, std::string_view Text,
                            TWireTextKind Kind = TWireTextKind::Text);
  // One bare line.
  static bool SendData(TTcpSocket &Socket, std::string_view Text,
                       TWireTextKind Kind = TWireTextKind::Text);
  static bool SendData(TTcpSocket &Socket, int32_t Value);
  static bool SendData(TTcpSocket &Socket, int64_t Value);
  template <std::same_as<bool> TBool> static bool SendData(TTcpSocket &Socket, TBool Value) {
    return SendData(Socket, BoolText(Value));
  }
  // One key/value line.
  static bool SendJsonStr(TTcpSocket &Socket, std::string_view Key, std::string_view Value,
                          TWireTextKind Kind = TWireTextKind::Text);
  static bool SendJsonStr(TTcpSocket &Socket, std::string_view Key, int32_t Value);
  static bool SendJsonStr(TTcpSocket &Socket, std::string_view Key, int64_t Value);
  template <std::same_as<bool> TBool>
  static bool SendJsonStr(TTcpSocket &Socket, std::string_view Key, TBool Value) {
    return SendJsonStr(Socket, Key, BoolText(Value));
  }

  // One line within the read wait, logged.
  static std::string RevData(TTcpSocket &Socket);
  // One line within WaitTime, not logged.
  static std::string RevData(TTcpSocket &Socket, TDuration WaitTime);
  // One line; a big string is read whole.
  static std::string RevString(TTcpSocket &Socket);
  // One line as it came within WaitTime, not logged: a big string's start
  // marker is a line like any other. The opening handshake and the group
  // links (control lines only) read this way, so a connection keeps to
  // the bound and the wait of the exchange it is in.
  static std::string RevLine(TTcpSocket &Socket, TDuration WaitTime);
  static int32_t RevIntData(TTcpSocket &Socket);
  static int64_t RevInt64Data(TTcpSocket &Socket);
  static bool RevBoolData(TTcpSocket &Socket);

  // The value of one key/value line; the key is not looked at.
  static std::string RevJsonStr(TTcpSocket &Socket);
  static std::string RevJsonStr(TTcpSocket &Socket, TDuration WaitTime);
  static bool RevJsonBool(TTcpSocket &Socket);
  static int32_t RevJsonInt(TTcpSocket &Socket);
  static int64_t RevJsonInt64(TTcpSocket &Socket);
  // "MsgStr" of an envelope text already read; empty for anything else.
  static std::string ReadMsgToMsgStr(const std::string &Text);

  // At most Size raw bytes within the read wait: their count, -1 on a
  // time-out or a dead connection.
  static int64_t RevBuf(TTcpSocket &Socket, void *Buffer, size_t Size);
  // The content lines up to the stop marker, joined without separators;
  // empty when the connection ends first or the whole is over the socket's
  // big string bound (the connection is then shut down). A socket that
  // reads no bulk answer now refuses a big string the same way.
  static std::string RevBigString(TTcpSocket &Socket);

private:
  static std::string BoolText(bool Value) { return Value ? "-1" : "0"; }
  static bool ReadLineText(TTcpSocket &Socket, TDuration WaitTime, std::string &Text);
  static std::string ExpandBigString(TTcpSocket &Socket, std::string Text);
};

} // namespace vm
