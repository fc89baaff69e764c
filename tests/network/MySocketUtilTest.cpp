// Lines and raw data on a real loopback connection to a scripted peer.

#include "network/MySocketUtil.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// Each test runs real sockets against a scripted peer. A test that needs other limits or waits
// changes Settings or Timings in its body before it builds a socket, and counts on Setup handing
// the changed value to that socket.
class LineTransport : public ::testing::Test {
protected:
  TNetworkSettings Settings = LoopbackSettings();
  TNetworkTimings Timings = ShortTimings();
  TLineLog LineLog;
  TTestEditionNotices Notices;
  // Members are initialised in the order they are declared, so Setup has to stay below the four
  // members it is built from.
  TSocketSetup Setup{Settings, Timings, LineLog, Notices.Notices};

  // A connection to a peer that runs `script`.
  std::unique_ptr<TTcpSocket> ConnectTo(TFakePeer &peer) {
    auto socket = std::make_unique<TTcpSocket>(Setup);
    // A fatal ASSERT_ needs a function that returns void, so a failed connect is only recorded
    // here and the socket is returned all the same.
    EXPECT_TRUE(socket->Connect("127.0.0.1", std::to_string(peer.Port())));
    return socket;
  }
};

enum class TReader { RevData, RevBoolData, RevIntData, RevInt64Data, RevJsonStr, RevJsonBool,
                     RevJsonInt, RevJsonInt64 };

// Turns the result of each reader into text, so that one table can hold the cases of all readers.
// Booleans become "true" or "false" and numbers their decimal form.
std::string ReadWith(TReader reader, TTcpSocket &socket) {
  switch (reader) {
  case TReader::RevData: return MySocketUtil::RevData(socket);
  case TReader::RevBoolData: return MySocketUtil::RevBoolData(socket) ? "true" : "false";
  case TReader::RevIntData: return std::to_string(MySocketUtil::RevIntData(socket));
  case TReader::RevInt64Data: return std::to_string(MySocketUtil::RevInt64Data(socket));
  case TReader::RevJsonStr: return MySocketUtil::RevJsonStr(socket);
  case TReader::RevJsonBool: return MySocketUtil::RevJsonBool(socket) ? "true" : "false";
  case TReader::RevJsonInt: return std::to_string(MySocketUtil::RevJsonInt(socket));
  case TReader::RevJsonInt64: return std::to_string(MySocketUtil::RevJsonInt64(socket));
  }
  // Reached only with a value outside the enumeration, since each named reader returns from the
  // switch.
  return {};
}

// The readers do not report a bad line: they return a default, which is false, 0 or an empty
// string. A plain reader takes the whole line as its value, while a RevJson reader takes MsgStr
// out of an envelope.
TEST_F(LineTransport, EachReaderTakesItsValueOrItsDefault) {
  struct TCase {
    std::string Line;
    TReader Reader;
    std::string Expected;
  };
  // The same line gives two answers. RevJsonBool reads the "-1" inside as true, but RevBoolData
  // sees the envelope itself, which is no boolean, and returns false.
  const std::string isServer = R"({"MsgType":"IsServer","MsgStr":"-1"})";
  // 9999999999 is above the 32-bit maximum of 2147483647, so RevIntData gives 0 where RevInt64Data
  // gives the number. An envelope has to be one object with a text MsgStr: an array around it, an
  // object as the value or words after the closing brace all read as empty.
  const TCase cases[] = {
      {isServer, TReader::RevJsonBool, "true"},
      {isServer, TReader::RevBoolData, "false"},
      {"-1", TReader::RevBoolData, "true"},
      {"True", TReader::RevBoolData, "true"},
      {"TRUE", TReader::RevBoolData, "true"},
      {"5", TReader::RevBoolData, "true"},
      {"0", TReader::RevBoolData, "false"},
      {"fALSE", TReader::RevBoolData, "false"},
      {"yes", TReader::RevBoolData, "false"},
      {"", TReader::RevBoolData, "false"},
      {"42", TReader::RevIntData, "42"},
      {"-7", TReader::RevIntData, "-7"},
      {"4 2", TReader::RevIntData, "0"},
      {"9999999999", TReader::RevIntData, "0"},
      {"9999999999", TReader::RevInt64Data, "9999999999"},
      {"OK", TReader::RevJsonStr, ""},
      {"OK", TReader::RevData, "OK"},
      {R"({"MsgType":"ConnResult","MsgStr":"OK"})", TReader::RevJsonStr, "OK"},
      {R"({"MsgType":"Size","MsgStr":"123"})", TReader::RevJsonInt, "123"},
      {R"({"MsgType":"Size","MsgStr":"12345678901"})", TReader::RevJsonInt64, "12345678901"},
      {R"({"MsgType":"Size","MsgStr":"x"})", TReader::RevJsonInt, "0"},
      {R"({"MsgType":"Flag","MsgStr":"True"})", TReader::RevJsonBool, "true"},
      {R"({"MsgType":"Flag"})", TReader::RevJsonStr, ""},
      {R"({"MsgType":"Flag","MsgStr":{"a":"b"}})", TReader::RevJsonStr, ""},
      {R"([{"MsgStr":"b"}])", TReader::RevJsonStr, ""},
      {R"({"MsgType":"a","MsgStr":"b"} tail)", TReader::RevJsonStr, ""},
  };
  // All lines travel over one connection in table order. Each reader therefore has to use up
  // exactly one line, also when it returns its default; one line too many or too few would shift
  // every later case.
  TPeerScript script;
  for (const auto &c : cases)
    script.Send(c.Line);
  auto peer = TFakePeer::Listen(script.Silent());
  auto socket = ConnectTo(*peer);
  for (const auto &c : cases)
    EXPECT_EQ(ReadWith(c.Reader, *socket), c.Expected) << c.Line;
}

TEST_F(LineTransport, AnEnvelopeTextReadsAsItsValue) {
  // The JSON text holds three escapes, for a quote, a slash and a backslash. Decoded, the value is
  // five characters: x, quote, slash, backslash and y.
  EXPECT_EQ(MySocketUtil::ReadMsgToMsgStr(R"({"MsgType":"a","MsgStr":"x\"\/\\y"})"), "x\"/\\y");
  EXPECT_EQ(MySocketUtil::ReadMsgToMsgStr(""), "");
  EXPECT_EQ(MySocketUtil::ReadMsgToMsgStr("not json"), "");
  // Nesting deeper than an envelope is not read at all.
  EXPECT_EQ(MySocketUtil::ReadMsgToMsgStr(std::string(100000, '[')), "");
}

// One Read in the script stands for each of the eight sends below, so a value that was written as
// two lines or as none would show in the transcript.
TEST_F(LineTransport, ValuesAreWrittenAsTheirLines) {
  auto peer = TFakePeer::Listen(TPeerScript()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Close());
  auto socket = ConnectTo(*peer);
  // True goes out as "-1" and not as "1"; RevBoolData reads that back as true.
  EXPECT_TRUE(MySocketUtil::SendData(*socket, true));
  EXPECT_TRUE(MySocketUtil::SendData(*socket, false));
  EXPECT_TRUE(MySocketUtil::SendData(*socket, int32_t{-12}));
  // 1 << 40 is 1099511627776, which a 32-bit path would cut off.
  EXPECT_TRUE(MySocketUtil::SendData(*socket, int64_t{1} << 40));
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "text"));
  EXPECT_TRUE(MySocketUtil::SendJsonStr(*socket, "IsServer", true));
  EXPECT_TRUE(MySocketUtil::SendJsonStr(*socket, "Size", int64_t{5}));
  // The quote, slash, backslash and tab are escaped on the wire, the slash as well although JSON
  // does not require it. The é goes out as it is.
  EXPECT_TRUE(MySocketUtil::SendJsonStr(*socket, "Path", "a\"b/c\\d\té"));
  // The peer runs beside the test, so its transcript is complete only once its script has ended.
  ASSERT_TRUE(peer->WaitDone(5s));
  EXPECT_EQ(peer->Transcript(),
            (std::vector<std::string>{"< -1", "< 0", "< -12", "< 1099511627776", "< text",
                                      R"(< {"MsgType":"IsServer","MsgStr":"-1"})",
                                      R"(< {"MsgType":"Size","MsgStr":"5"})",
                                      R"(< {"MsgType":"Path","MsgStr":"a\"b\/c\\d\té"})"}));
}

// Bytes that arrive together with a line belong to whichever reader comes next. RevData may not
// drop what it received beyond its line end, and RevBuf has to start with those bytes before it
// takes new ones.
TEST_F(LineTransport, ALineRawBytesAndALineInOneSegmentReachTheirReaders) {
  std::string raw;
  // 31 has no common factor with 256, so the pattern runs through all 256 byte values before it
  // repeats. The raw part therefore holds zeros, carriage returns and line feeds, which RevBuf
  // must pass on unchanged.
  for (int i = 0; i < 100000; ++i)
    raw += static_cast<char>(i * 31 % 256);
  auto peer = TFakePeer::Listen(TPeerScript().SendRaw("hello\r\n" + raw + "bye\r\n").Silent());
  auto socket = ConnectTo(*peer);
  EXPECT_EQ(MySocketUtil::RevData(*socket), "hello");
  std::string got;
  // 7000 does not divide 100000: fourteen full buffers make 98000 bytes and 2000 remain, so the
  // last request is smaller than the buffer.
  std::vector<char> buffer(7000);
  while (got.size() < raw.size()) {
    // RevBuf may return fewer bytes than asked for, hence the loop. The request is capped at what
    // is still due, because a larger one could swallow the start of the "bye" line.
    int64_t n = MySocketUtil::RevBuf(*socket, buffer.data(),
                                     std::min(buffer.size(), raw.size() - got.size()));
    // Has to be fatal: with 0 or -1 the string would not grow and the loop would not end.
    ASSERT_GT(n, 0);
    got.append(buffer.data(), static_cast<size_t>(n));
  }
  // Compared as a boolean, so that a mismatch does not print two strings of 100000 bytes.
  EXPECT_TRUE(got == raw);
  EXPECT_EQ(MySocketUtil::RevData(*socket), "bye");
}

TEST_F(LineTransport, APeerThatClosesIsSeenAtOnce) {
  // The real read wait: the reader must not sit it out.
  Timings = TNetworkTimings{};
  auto peer = TFakePeer::Listen(TPeerScript().Send("one").Close());
  auto socket = ConnectTo(*peer);
  EXPECT_EQ(MySocketUtil::RevData(*socket), "one");
  auto start = std::chrono::steady_clock::now();
  // An empty string alone does not tell why nothing came: an empty line, a time-out and a closed
  // connection all read this way. IsConnected separates the last from the others.
  EXPECT_EQ(MySocketUtil::RevData(*socket), "");
  EXPECT_LT(SecondsSince(start), 0.2);
  EXPECT_FALSE(socket->IsConnected());
  char byte;
  // Raw reads report the lost connection as -1, which cannot be mistaken for a count of bytes.
  EXPECT_EQ(MySocketUtil::RevBuf(*socket, &byte, 1), -1);
}

TEST_F(LineTransport, ASilentPeerRunsOutTheWaitTime) {
  auto peer = TFakePeer::Listen(TPeerScript().Silent());
  auto socket = ConnectTo(*peer);
  auto start = std::chrono::steady_clock::now();
  // The wait given with the call applies to this read in place of the one from Timings.
  EXPECT_EQ(MySocketUtil::RevData(*socket, 1s), "");
  const double seconds = SecondsSince(start);
  // The wait may run over because of scheduling, so the upper bound is loose, but it may not end
  // before its second is up.
  EXPECT_GE(seconds, 1.0);
  EXPECT_LE(seconds, 2.2);
  EXPECT_TRUE(socket->IsConnected()) << "a time-out is no lost connection";
}

TEST_F(LineTransport, DisconnectFromAnotherThreadWakesTheReader) {
  // Replaces the short test waits, since a read that timed out by itself could pass for one that
  // Disconnect had woken.
  Timings = TNetworkTimings{};
  auto peer = TFakePeer::Listen(TPeerScript().Silent());
  auto socket = ConnectTo(*peer);
  // The pause only makes it likely that the reader is inside its wait;
  // the result is the same either way.
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    socket->Disconnect();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MySocketUtil::RevData(*socket), "");
  EXPECT_LT(SecondsSince(start), 5.0);
  // The thread uses the socket by reference, so it has to end before the socket is destroyed.
  // Destroying a thread that was not joined would also terminate the program, which is why the
  // checks above are not fatal ones.
  closer.join();
}

TEST_F(LineTransport, AConnectThatHangsEndsAtTheConnectLimit) {
  THangingListener hanging;
  ASSERT_TRUE(hanging.IsReady);
  // Set before the socket is built. The lower bound below lies just under these 500 ms, so a
  // connect that is refused at once fails the test as surely as one that hangs on.
  Timings.ConnectLimit = 500ms;
  TTcpSocket socket(Setup);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(socket.Connect("127.0.0.1", hanging.Port));
  const double seconds = SecondsSince(start);
  EXPECT_GE(seconds, 0.45);
  EXPECT_LT(seconds, 2.0);
  EXPECT_FALSE(socket.IsConnected());
}

TEST_F(LineTransport, SmallLinesAreNotHeldBackWhileTheOtherSideWaits) {
  // Two lines and an answer, many times over: a sender that held back
  // its second line until the first was acknowledged would wait for the
  // other side's delayed acknowledgement (tens of milliseconds) each time.
  TListenSocket listener;
  ASSERT_TRUE(listener.Open("127.0.0.1", "0"));
  TTcpSocket client(Setup);
  ASSERT_TRUE(client.Connect("127.0.0.1", std::to_string(listener.getPort())));
  // Connecting before accepting works on one thread because the system completes the handshake for
  // a listening socket by itself. The other order would block in Accept.
  TTcpSocket server(Setup, listener.Accept());
  constexpr int Rounds = 200;
  std::thread answering([&] {
    for (int i = 0; i < Rounds; ++i) {
      // Takes the two lines of a round. An empty result means that the client is gone or has
      // stopped sending, and then the thread ends so that join below can return.
      if (MySocketUtil::RevData(server).empty() || MySocketUtil::RevData(server).empty())
        return;
      MySocketUtil::SendData(server, "ok");
    }
  });
  auto start = std::chrono::steady_clock::now();
  int answered = 0;
  for (int i = 0; i < Rounds; ++i) {
    MySocketUtil::SendData(client, "first");
    MySocketUtil::SendData(client, "second");
    // Stops at the first missing answer; otherwise each round left could sit out its own read
    // wait.
    if (MySocketUtil::RevData(client) != "ok")
      break;
    ++answered;
  }
  // The thread reads from and writes to server, so it has to end before server goes out of scope.
  answering.join();
  EXPECT_EQ(answered, Rounds);
  // With a delay of 40 ms in each round, 200 rounds would take 8 seconds.
  EXPECT_LT(SecondsSince(start), 2.0);
}

TEST_F(LineTransport, ALineOverItsBoundEndsTheConnection) {
  // 2 MiB without a line end, against the 1 MiB bound of control lines.
  auto peer = TFakePeer::Listen(TPeerScript().SendRaw(std::string(2 << 20, 'x')).Silent());
  auto socket = ConnectTo(*peer);
  EXPECT_EQ(MySocketUtil::RevData(*socket), "");
  EXPECT_FALSE(socket->IsConnected());
  // The reader has to give up close to the bound. The 128 KiB on top allow for what a last read
  // brings in, while a buffer that took the whole 2 MiB would fail.
  EXPECT_LE(socket->getBufferCapacity(), Settings.ControlLineLimit + 128 * 1024);
  ASSERT_TRUE(peer->WaitDone(5s));
  // Clearing a flag on this side is not enough: the peer has to see the connection end.
  EXPECT_EQ(peer->Transcript().back(), "< closed");
}

TEST_F(LineTransport, ALineOfExactlyTheBoundIsRead) {
  // The bound counts the text without its line end. A line of 1000 characters still passes, and
  // one of 1001 ends the connection.
  Settings.ControlLineLimit = 1000;
  auto peer = TFakePeer::Listen(
      TPeerScript().Send(std::string(1000, 'a')).Send(std::string(1001, 'b')).Silent());
  auto socket = ConnectTo(*peer);
  EXPECT_EQ(MySocketUtil::RevData(*socket), std::string(1000, 'a'));
  EXPECT_EQ(MySocketUtil::RevData(*socket), "");
  EXPECT_FALSE(socket->IsConnected());
}

TEST_F(LineTransport, ABigStringIsItsContentLinesJoined) {
  // The markers as every peer writes them.
  const std::string start = "</Sedgewickmarsh_Big_Mark_RevStr_Start>";
  const std::string stop = "</Sedgewickmarsh_Big_Mark_RevStr_Stop>";
  struct TCase {
    std::vector<std::string> Lines;
    bool IsClosed;
    std::string Expected;
  };
  // A string counts only once its stop marker has come. If the peer closes or sends an empty line
  // before that, the parts "ab" and "c" are dropped and not returned as half a string. A second
  // start marker inside is ordinary content.
  const TCase cases[] = {
      {{start, "ab", "c", stop}, false, "abc"},
      {{start, "ab", "c"}, true, ""},
      {{start, "ab", "c", ""}, false, ""},
      {{start, start, "x", stop}, false, start + "x"},
      {{start, stop}, false, ""},
  };
  for (const auto &c : cases) {
    TPeerScript script;
    for (const auto &line : c.Lines)
      script.Send(line);
    if (c.IsClosed)
      script.Close();
    else
      script.Send("after").Silent();
    auto peer = TFakePeer::Listen(script);
    auto socket = ConnectTo(*peer);
    // Without this scope the big string limit is 0 and the start marker alone would end the
    // connection.
    TBulkAnswerScope bulk(*socket);
    EXPECT_EQ(MySocketUtil::RevData(*socket), c.Expected) << c.Lines.size();
    // After a complete string the next read has to give the line behind the stop marker, which
    // shows that the marker was used up and did not reach the caller.
    if (!c.IsClosed && !c.Expected.empty()) {
      EXPECT_EQ(MySocketUtil::RevData(*socket), "after");
    }
  }
}

TEST_F(LineTransport, ABigStringOverTheBulkBoundEndsTheConnection) {
  // Each content line has 6 characters and fits, but together they make 12. The bound therefore
  // applies to the joined string and not to its single lines.
  Settings.BulkAnswerLimit = 10;
  auto peer = TFakePeer::Listen(TPeerScript()
                                    .Send(std::string(MySocketUtil::BigStringStart))
                                    .Send("123456")
                                    .Send("789012")
                                    .Send(std::string(MySocketUtil::BigStringStop))
                                    .Silent());
  auto socket = ConnectTo(*peer);
  TBulkAnswerScope bulk(*socket);
  EXPECT_EQ(MySocketUtil::RevString(*socket), "");
  EXPECT_FALSE(socket->IsConnected());
}

TEST_F(LineTransport, ABigStringThatWasNotAskedForEndsTheConnectionAtItsStart) {
  // 8 MiB of content lines follow the start marker; whichever reader
  // meets it, none of them is held.
  for (TReader reader : {TReader::RevData, TReader::RevJsonStr, TReader::RevJsonBool,
                         TReader::RevIntData}) {
    TPeerScript script;
    script.Send(std::string(MySocketUtil::BigStringStart));
    // 128 lines of 64 KiB make the 8 MiB. Each line is well within the control line bound, so only
    // the refused start marker can end the connection.
    for (int i = 0; i < 128; ++i)
      script.Send(std::string(64 * 1024, 'x'));
    script.Send(std::string(MySocketUtil::BigStringStop)).Silent();
    auto peer = TFakePeer::Listen(script);
    auto socket = ConnectTo(*peer);
    // The returned default is of no interest here; what counts is the state of the connection and
    // the size of the buffer.
    ReadWith(reader, *socket);
    EXPECT_FALSE(socket->IsConnected()) << static_cast<int>(reader);
    EXPECT_LE(socket->getBufferCapacity(), 1024 * 1024u);
  }
  // The bulk bound goes with the answer that asked for it.
  TTcpSocket socket(Setup);
  { TBulkAnswerScope bulk(socket); }
  EXPECT_EQ(socket.getBigStringLimit(), 0u);
  EXPECT_EQ(socket.getLineLimit(), Settings.ControlLineLimit);
}

// Callers hold UTF-8 on both sides. It is turned into the wire code page when sent and back when
// received: in CP1252 the é is the byte E9 and the euro sign the byte 80.
TEST_F(LineTransport, TextTakesTheWireCodePage) {
  Settings.WireCodePage = "CP1252";
  auto peer = TFakePeer::Listen(
      TPeerScript().Read().Read().Read().SendRaw("caf\xE9 \x80\r\n").Silent());
  auto socket = ConnectTo(*peer);
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "café"));
  // Not in the code page: "?" in a text, refused for a name.
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "Жук"));
  // A name with replaced characters would point to another file, so it is refused as a whole. Of
  // the five sends only three reach the peer, matching the three Read steps of its script.
  EXPECT_FALSE(MySocketUtil::SendData(*socket, "Жук.txt", TWireTextKind::Name));
  EXPECT_FALSE(MySocketUtil::SendJsonStr(*socket, "FileName", "Жук.txt", TWireTextKind::Name));
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "été.txt", TWireTextKind::Name));
  EXPECT_EQ(MySocketUtil::RevData(*socket), "café €");
  // The peer read the three lines before it sent its own.
  auto transcript = peer->Transcript();
  // Fatal, because the lines below index the transcript.
  ASSERT_GE(transcript.size(), 3u);
  EXPECT_EQ(transcript[0], "< caf\xE9");
  EXPECT_EQ(transcript[1], "< ???");
  EXPECT_EQ(transcript[2], "< \xE9t\xE9.txt") << "the refused name sent nothing";
}

TEST_F(LineTransport, UnderUtf8OnlyWhatALineCanCarryIsSent) {
  auto peer = TFakePeer::Listen(TPeerScript().Read().Read().Read().Close());
  auto socket = ConnectTo(*peer);
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "Жук"));
  // A line end inside a value would end the line early.
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "a\r\nb"));
  EXPECT_FALSE(MySocketUtil::SendData(*socket, "a\nb", TWireTextKind::Name));
  EXPECT_FALSE(MySocketUtil::SendData(*socket, "bad\xFF", TWireTextKind::Name));
  // The byte FF occurs nowhere in valid UTF-8. In a text it becomes a question mark, while the
  // same bytes as a name were refused above.
  EXPECT_TRUE(MySocketUtil::SendData(*socket, "bad\xFF"));
  ASSERT_TRUE(peer->WaitDone(5s));
  EXPECT_EQ(peer->Transcript(), (std::vector<std::string>{"< Жук", "< a??b", "< bad?"}));
}

TEST_F(LineTransport, TheLogsSeeTheirLinesWithSecretsMasked) {
  TRecordingLineSink sink;
  // The log keeps the address of the sink, so the sink is declared before the socket and outlives
  // it.
  LineLog.SetSink(&sink);
  LineLog.IsMarkReceive = true;
  LineLog.IsMarkSend = true;
  auto peer = TFakePeer::Listen(TPeerScript()
                                    .Send(R"({"MsgType":"SecurityID","MsgStr":"ABCDEF"})")
                                    .Send("quiet")
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Read()
                                    .Silent());
  auto socket = ConnectTo(*peer);
  // Masking touches only the log; the caller still gets the real value.
  EXPECT_EQ(MySocketUtil::RevJsonStr(*socket), "ABCDEF");
  // This read names its own wait time and leaves no line in the log, just as SendString below does
  // not.
  EXPECT_EQ(MySocketUtil::RevData(*socket, 1s), "quiet");
  MySocketUtil::SendJsonStr(*socket, "Password", "hunter2");
  MySocketUtil::SendJsonStr(*socket, "CloudIDNumber", "4711");
  // The value is itself JSON in escaped form. Masking has to look inside it: CloudIDNumMD5 is
  // hidden there while PcID stays readable.
  MySocketUtil::SendData(*socket, R"({"MsgType":"pst_x","MsgStr":"{\"PcID\":\"A\",\"CloudIDNumMD5\":\"99\"}"})");
  MySocketUtil::SendString(*socket, "unlogged");
  MySocketUtil::SendData(*socket, "plain");
  EXPECT_EQ(sink.Lines(),
            (std::vector<std::string>{
                R"(received {"MsgType":"SecurityID","MsgStr":"***"})",
                R"(sent {"MsgType":"Password","MsgStr":"***"})",
                R"(sent {"MsgType":"CloudIDNumber","MsgStr":"***"})",
                R"(sent {"MsgType":"pst_x","MsgStr":"{\"PcID\":\"A\",\"CloudIDNumMD5\":\"***\"}"})",
                "sent plain"}));
}

TEST_F(LineTransport, WithTheSwitchesOffNothingIsLogged) {
  TRecordingLineSink sink;
  // Only the sink is set. Both switches keep their initial value, which has to be off.
  LineLog.SetSink(&sink);
  auto peer = TFakePeer::Listen(TPeerScript().Send("x").Read().Silent());
  auto socket = ConnectTo(*peer);
  EXPECT_EQ(MySocketUtil::RevData(*socket), "x");
  MySocketUtil::SendData(*socket, "y");
  EXPECT_TRUE(sink.Lines().empty());
}

} // namespace
} // namespace vm
