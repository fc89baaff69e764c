// Peer messages: the exact bytes of body and envelope, reading them back,
// and the dispatch of received envelopes to their factories.

#include "foundation/JsonUtil.h"
#include "foundation/MsgInfo.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vm {
namespace {

// Publishes the field shared by the test messages; derived classes call this PublishFields before
// adding their own.
class TTestPcMsgBase : public TMsgBase {
public:
  std::string PcID;
  void PublishFields(TPublishedFields &Fields) override { Fields.Add("PcID", PcID); }
};

class TTestOnlineMsg : public TTestPcMsgBase {
public:
  std::string PcName;
  int32_t ClientCount = 0;
  int64_t FileSize = 0;
  bool IsServer = false;
  TDateTime StartTime;
  // Not owned. Null unless the dispatch fixture's maker sets it, so Update does nothing on
  // messages built directly by a test.
  std::vector<std::string> *Updates = nullptr;

  std::string getMsgType() const override { return "pst_ol"; }
  void PublishFields(TPublishedFields &Fields) override {
    // The order of the Add calls is the order of the members in the body, so the base goes first:
    // GoldenBody begins with PcID.
    TTestPcMsgBase::PublishFields(Fields);
    Fields.Add("PcName", PcName);
    Fields.Add("ClientCount", ClientCount);
    Fields.Add("FileSize", FileSize);
    Fields.Add("IsServer", IsServer);
    Fields.Add("StartTime", StartTime);
  }
  void Update() override {
    if (Updates)
      Updates->push_back(PcID + " " + PcName);
  }
};

// PcName holds the characters that need care in JSON: quote, backslash, slash, control characters
// and a two-byte UTF-8 character. FileSize is 5 * 2^30, which does not fit in 32 bits, and
// ClientCount is 0 to show that a zero is still written.
TTestOnlineMsg FilledMsg() {
  TTestOnlineMsg msg;
  msg.PcID = "AB12CD34";
  msg.PcName = "q\"b\\s/\r\n\t\x01\xC3\xA9"; // ends in U+00E9
  msg.ClientCount = 0;
  msg.FileSize = 5368709120;
  msg.IsServer = true;
  msg.StartTime = TDateTime(45382.5);
  return msg;
}

const std::string GoldenBody =
    R"({"PcID":"AB12CD34","PcName":"q\"b\\s\/\r\n\t\u0001)"
    "\xC3\xA9"
    R"(","ClientCount":"0","FileSize":"5368709120","IsServer":"True","StartTime":"45382.5"})";

// The body is itself a JSON string here, so it is escaped a second time: the body's \" becomes
// \\\" and its \/ becomes \\\/.
const std::string GoldenEnvelope =
    R"({"MsgType":"pst_ol","MsgStr":"{\"PcID\":\"AB12CD34\",\"PcName\":\"q\\\"b\\\\s\\\/\\r\\n\\t\\u0001)"
    "\xC3\xA9"
    R"(\",\"ClientCount\":\"0\",\"FileSize\":\"5368709120\",\"IsServer\":\"True\",\"StartTime\":\"45382.5\"}"})";

void ExpectSameFields(const TTestOnlineMsg &got, const TTestOnlineMsg &want) {
  EXPECT_EQ(got.PcID, want.PcID);
  EXPECT_EQ(got.PcName, want.PcName);
  EXPECT_EQ(got.ClientCount, want.ClientCount);
  EXPECT_EQ(got.FileSize, want.FileSize);
  EXPECT_EQ(got.IsServer, want.IsServer);
  EXPECT_EQ(got.StartTime, want.StartTime);
}

TEST(PeerMessage, BodyAndEnvelopeAreTheseBytesExactly) {
  TTestOnlineMsg msg = FilledMsg();
  EXPECT_EQ(msg.getMsgStr(), GoldenBody);
  EXPECT_EQ(msg.getMsg(), GoldenEnvelope);
}

TEST(PeerMessage, TheEnvelopeReadsBackIntoTheSameMessage) {
  TTestOnlineMsg read;
  read.SetMsg(GoldenEnvelope);
  ExpectSameFields(read, FilledMsg());

  // The same envelope read without knowing the message class: TMsgInfo undoes one level of
  // escaping and leaves the body as text.
  TMsgInfo info;
  info.SetMsg(GoldenEnvelope);
  EXPECT_EQ(info.getMsgType(), "pst_ol");
  EXPECT_EQ(info.getMsgStr(), GoldenBody);
}

TEST(PeerMessage, TheEnvelopeCarriesAnyBodyTextUnchanged) {
  // Begins with the NUL character, so a body handled as a C string would come back empty.
  std::string everyAscii;
  for (int c = 0; c < 128; ++c)
    everyAscii += static_cast<char>(c);
  // The fourth body already looks escaped; it comes back unchanged only if writing and reading
  // each treat the escapes exactly once.
  const std::vector<std::string> bodies = {
      "",
      GoldenBody,
      everyAscii,
      "\\\"\\\\\"//\\/",
      "line one\r\nline two\r\n",
      "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", // é, a CJK character, an emoji
  };
  for (const auto &body : bodies) {
    TMsgInfo sent;
    sent.SetMsgInfo("nb_aci", body);
    TMsgInfo received;
    received.SetMsg(sent.getMsg());
    EXPECT_EQ(received.getMsgType(), "nb_aci");
    EXPECT_EQ(received.getMsgStr(), body);
  }
}

TEST(PeerMessage, MissingMembersReadAsEmptyTextAndZero) {
  TTestOnlineMsg msg = FilledMsg();
  msg.StartTime = TDateTime(1.5);
  // A missing member is read as the empty text, which sets a number or date-time to zero. That
  // differs from a member that is present but unreadable, which keeps the old value, as the next
  // test shows.
  msg.SetMsgStr("{}");
  EXPECT_EQ(msg.PcID, "");
  EXPECT_EQ(msg.PcName, "");
  EXPECT_EQ(msg.ClientCount, 0);
  EXPECT_EQ(msg.FileSize, 0);
  EXPECT_EQ(msg.StartTime, TDateTime(0));
  // The empty text is no Boolean name.
  EXPECT_TRUE(msg.IsServer);
}

TEST(PeerMessage, AMemberThatCannotBeReadKeepsItsValueAndTheOthersAreRead) {
  struct TCase {
    std::string Body;
    int32_t ClientCount;
    int64_t FileSize;
    bool IsServer;
  };
  // Kept values come from text that is no number, from 99999999999, which exceeds 32 bits, and
  // from 9223372036854775808, one more than an int64_t holds. A bare 5, null and an array are not
  // text, so they are passed over as well. "False" and "false" both read as false.
  const std::vector<TCase> cases = {
      {R"({"ClientCount":"abc","FileSize":"12","IsServer":"False"})", 7, 12, false},
      {R"({"ClientCount":"99999999999","FileSize":"-3","IsServer":"TRUE"})", 7, -3, true},
      {R"({"ClientCount":5,"FileSize":"9223372036854775808","IsServer":"yes"})", 7, 8, true},
      {R"({"ClientCount":"-2","FileSize":null,"IsServer":"false"})", -2, 8, false},
      {R"({"ClientCount":["1"],"FileSize":"x","IsServer":"1"})", 7, 8, true},
  };
  for (const auto &c : cases) {
    TTestOnlineMsg msg;
    // Starting values that differ from zero and false, so a kept value can be told from a reset
    // one.
    msg.ClientCount = 7;
    msg.FileSize = 8;
    msg.IsServer = true;
    msg.PcName = "kept";
    // Cuts the closing brace off and appends PcName as the last member, which shows that reading
    // goes on after a member that failed.
    msg.SetMsgStr(c.Body.substr(0, c.Body.size() - 1) + R"(,"PcName":"read"})");
    EXPECT_EQ(msg.ClientCount, c.ClientCount) << c.Body;
    EXPECT_EQ(msg.FileSize, c.FileSize) << c.Body;
    EXPECT_EQ(msg.IsServer, c.IsServer) << c.Body;
    EXPECT_EQ(msg.PcName, "read") << c.Body;
  }
}

TEST(PeerMessage, TextThatIsNoObjectWithinTheBoundChangesNothing) {
  const std::string prefix = R"({"PcName":")";
  const std::string suffix = R"("})";
  // The filler makes the whole text exactly MaxJsonSize long: the prefix has 11 characters and the
  // suffix 2, so the name gets MaxJsonSize - 13.
  std::string atBound = prefix + std::string(JsonUtil::MaxJsonSize - prefix.size() - suffix.size(), 'a') + suffix;
  ASSERT_EQ(atBound.size(), JsonUtil::MaxJsonSize);
  // One character longer and still well-formed JSON, so only its length can be the reason for
  // refusing it.
  std::string overBound = prefix + std::string(JsonUtil::MaxJsonSize - prefix.size() - suffix.size() + 1, 'a') + suffix;

  // The array and the bare string are valid JSON but no object. In the raw literal, \x80 is a
  // backslash followed by x80, an escape that JSON does not have.
  for (const std::string &text : {std::string("not json"), std::string("[\"PcName\"]"),
                                  std::string(R"({"PcName":"cut)"), std::string("\"x\""),
                                  std::string(R"({"PcName":"a\x80"})"), overBound}) {
    TTestOnlineMsg msg = FilledMsg();
    // The message is cut to 40 characters because the text over the bound would otherwise be
    // printed whole.
    EXPECT_FALSE(JsonUtil::SetJsobStr(msg, text)) << text.substr(0, 40);
    EXPECT_TRUE(msg.getMsgStr() == GoldenBody) << text.substr(0, 40);
  }
  TTestOnlineMsg msg;
  EXPECT_TRUE(JsonUtil::SetJsobStr(msg, atBound));
  EXPECT_EQ(msg.PcName.size(), atBound.size() - prefix.size() - suffix.size());

  TMsgInfo info;
  // TMsgInfo acts differently from SetJsobStr above: an unreadable envelope clears both texts, so
  // no type from an earlier message is left standing.
  info.SetMsgInfo("kept", "kept");
  info.SetMsg("{\"MsgType\":");
  EXPECT_EQ(info.getMsgType(), "");
  EXPECT_EQ(info.getMsgStr(), "");
}

using PeerMessageUnderCommaLocale = test::CommaLocale;

TEST_F(PeerMessageUnderCommaLocale, DateTimesTravelWithThePointAndReadBack) {
  TTestOnlineMsg msg;
  msg.StartTime = TDateTime(45382.123456789);
  std::string body = msg.getMsgStr();
  // The text keeps nine decimals, enough for the value to read back equal below.
  EXPECT_NE(body.find(R"("StartTime":"45382.123456789")"), std::string::npos) << body;
  TTestOnlineMsg read;
  read.SetMsgStr(body);
  EXPECT_EQ(read.StartTime, msg.StartTime);
  // A date-time sent by a computer that writes a comma.
  read.SetMsgStr(R"({"StartTime":"45382,25"})");
  EXPECT_EQ(read.StartTime, TDateTime(45382.25));
}

class TTestChild : public TPublished {
public:
  std::string Name;
  int32_t Count = 0;
  void PublishFields(TPublishedFields &Fields) override {
    Fields.Add("Name", Name);
    Fields.Add("Count", Count);
  }
};

class TTestParentMsg : public TTestPcMsgBase {
public:
  std::unique_ptr<TTestChild> Child;
  bool IsMakeChild = true;
  std::string getMsgType() const override { return "tp_parent"; }
  // Makes the child that SetMsgStr is to fill; without it PublishFields hands over a null pointer
  // and the nested object is passed over. A child that already exists is kept.
  void IniChildObj() override {
    if (IsMakeChild && !Child)
      Child = std::make_unique<TTestChild>();
  }
  void PublishFields(TPublishedFields &Fields) override {
    TTestPcMsgBase::PublishFields(Fields);
    // Child may be null here: it is then written as {} and ignored on reading.
    Fields.AddChild("Child", Child.get());
  }
};

TEST(PeerMessage, AChildObjectIsANestedObjectFilledByTheSameRules) {
  TTestParentMsg sent;
  sent.PcID = "P1";
  sent.Child = std::make_unique<TTestChild>();
  sent.Child->Name = "c/1";
  sent.Child->Count = 3;
  EXPECT_EQ(sent.getMsgStr(), R"({"PcID":"P1","Child":{"Name":"c\/1","Count":"3"}})");

  TTestParentMsg read;
  read.SetMsgStr(sent.getMsgStr());
  ASSERT_NE(read.Child, nullptr);
  EXPECT_EQ(read.Child->Name, "c/1");
  EXPECT_EQ(read.Child->Count, 3);

  TTestParentMsg withoutChild;
  withoutChild.IsMakeChild = false;
  withoutChild.SetMsgStr(sent.getMsgStr());
  EXPECT_EQ(withoutChild.PcID, "P1");
  EXPECT_EQ(withoutChild.Child, nullptr);
  EXPECT_EQ(withoutChild.getMsgStr(), R"({"PcID":"P1","Child":{}})");
}

// ---- dispatch --------------------------------------------------------------

class TRecordingFactory final : public TMsgTableFactory {
public:
  using TMsgTableFactory::TMsgTableFactory;
  using TMsgFactory::getMsgType;
};

// Stands for a message whose handling fails, to show what the dispatcher does with the exception.
class TThrowingMsg final : public TTestPcMsgBase {
public:
  std::string getMsgType() const override { return "nb_bad"; }
  void Update() override { throw std::runtime_error("refused"); }
};

class PeerMessageDispatch : public ::testing::Test {
protected:
  // The order of the Add calls is the order in which the factories are asked. A factory matches
  // when its family text occurs anywhere in the type, so "_" must come last: it would also match
  // "pst_ol" and "nb_bad".
  PeerMessageDispatch() {
    auto presence = std::make_unique<TRecordingFactory>("pst_");
    presence->AddType("pst_ol", [this] {
      auto msg = std::make_unique<TTestOnlineMsg>();
      // Each message built reports into the fixture's list, since the dispatcher does not hand the
      // message itself back to the test.
      msg->Updates = &Updates;
      return msg;
    });
    auto storage = std::make_unique<TRecordingFactory>("nb_");
    storage->AddType("nb_bad", [] { return std::make_unique<TThrowingMsg>(); });
    // Would take "xpst_ol" and "nb_zzz" if it were ever asked.
    auto later = std::make_unique<TRecordingFactory>("_");
    later->AddType("xpst_ol", [] { return std::make_unique<TTestOnlineMsg>(); });
    later->AddType("nb_zzz", [] { return std::make_unique<TTestOnlineMsg>(); });
    // The plain pointers must be taken before the moves below, which leave the unique_ptrs null.
    Presence = presence.get();
    Storage = storage.get();
    Later = later.get();
    Factories.Add(std::move(presence));
    Factories.Add(std::move(storage));
    Factories.Add(std::move(later));
  }

  // The pcID goes into the JSON unescaped, so it must not contain quotes or backslashes.
  static std::string Envelope(const std::string &type, const std::string &pcID) {
    TMsgInfo info;
    info.SetMsgInfo(type, R"({"PcID":")" + pcID + R"(","PcName":"Ann"})");
    return info.getMsg();
  }

  // Declared before Factories and so destroyed after it, because the makers held there refer to
  // this list.
  std::vector<std::string> Updates;
  TMsgFactoryList Factories;
  // These only watch: the list owns the factories, and each one remembers the last type it was
  // asked about, with empty text meaning it was not asked.
  TRecordingFactory *Presence = nullptr;
  TRecordingFactory *Storage = nullptr;
  TRecordingFactory *Later = nullptr;
};

TEST_F(PeerMessageDispatch, TheFirstMatchingFactoryBuildsTheMessageAndItsUpdateRuns) {
  EXPECT_TRUE(Factories.HandleMsg(Envelope("pst_ol", "A1")));
  EXPECT_EQ(Updates, std::vector<std::string>{"A1 Ann"});
  EXPECT_EQ(Storage->getMsgType(), "") << "no factory after the match is asked";
}

TEST_F(PeerMessageDispatch, AMatchThatBuildsNothingDropsTheMessageAndEndsTheSearch) {
  // The family text may stand anywhere in the type.
  struct TCase {
    std::string Type;
    TRecordingFactory *Matched;
  };
  // "xpst_ol" contains "pst_" and "nb_zzz" contains "nb_", so the search ends at those factories
  // although neither has the type registered. The last factory could build both.
  for (const TCase &c : {TCase{"xpst_ol", Presence}, TCase{"nb_zzz", Storage}}) {
    EXPECT_FALSE(Factories.HandleMsg(Envelope(c.Type, "A1"))) << c.Type;
    EXPECT_EQ(c.Matched->getMsgType(), c.Type);
    EXPECT_EQ(Later->getMsgType(), "") << c.Type << ": the later factory was asked";
  }
  EXPECT_TRUE(Updates.empty());
}

TEST_F(PeerMessageDispatch, ATypeNoFactoryMatchesOrAnUnreadableEnvelopeIsIgnored) {
  // "ServerInfo" has no underscore, so not even the "_" factory matches.
  EXPECT_FALSE(Factories.HandleMsg(Envelope("ServerInfo", "A1")));
  EXPECT_EQ(Later->getMsgType(), "ServerInfo") << "every factory was asked";
  // The type is legible, but the closing brace is missing, so the envelope counts as unreadable.
  EXPECT_FALSE(Factories.HandleMsg("{\"MsgType\":\"pst_ol\""));
  EXPECT_TRUE(Updates.empty());
}

TEST_F(PeerMessageDispatch, AFailingUpdateGoesNoFurtherAndTheNextMessageIsHandled) {
  // HandleMsg turns the exception from Update into false; the factories stay usable for the next
  // message.
  EXPECT_FALSE(Factories.HandleMsg(Envelope("nb_bad", "A1")));
  EXPECT_TRUE(Factories.HandleMsg(Envelope("pst_ol", "B2")));
  EXPECT_EQ(Updates, std::vector<std::string>{"B2 Ann"});
}

} // namespace
} // namespace vm
