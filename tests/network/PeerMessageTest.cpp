// The messages about storage folders, stored items, connecting back and
// mobile-device files ("nb_") and about outside computers ("ap_"): their
// exact bodies, what each one's arrival calls, and what arrivals do to the
// real backup model and to real files.

#include "network/AdvanceConnMsg.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkPcApi.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace vm {
namespace {

namespace fs = std::filesystem;
using TList = std::vector<std::string>;

// ---- bodies -------------------------------------------------------------------

const char *const Sender = "AB12CD34";

// Gives each body case the same sender, so their expected bodies all open with the same "PcID"
// field. The pointer keeps the concrete type, so a case can go on calling that type's setters
// before the message is handed over as a TMsgBase.
template <class TMsg> std::unique_ptr<TMsg> FromSender() {
  auto msg = std::make_unique<TMsg>();
  msg->SetPcID(Sender);
  return msg;
}

template <class TMsg> std::unique_ptr<TMsg> CloudMsg() {
  auto msg = FromSender<TMsg>();
  msg->SetCloudPath("/srv/store");
  return msg;
}

// The values are picked to strain the writing and reading: a path with backslashes and a space, a
// size of 5 * 2^30 bytes that needs more than 32 bits, and a hint with quotes. ItemFields and the
// item text of the arrival test spell out the same values, so a change here must be made there
// too.
template <class TMsg> std::unique_ptr<TMsg> BackupAddMsg() {
  auto msg = CloudMsg<TMsg>();
  msg->SetBackupPath("C:\\Data\\a b");
  msg->SetIsFile(true);
  msg->SetSpaceInfo(3, 5368709120);
  // The half is exact in binary, so the time is written as "45382.5" with no rounding digits
  // behind it.
  msg->SetLastBackupTime(TDateTime(45382.5));
  msg->SetIsSaveDeleted(false);
  msg->SetEncryptInfo(true, "0CC175B9C0F1B6A831C399E269772661", "hint \"x\"");
  return msg;
}

// What BackupAddMsg sets, as it stands in the body. The strings are raw, so a doubled backslash
// here is the JSON escape of a single one in the path. Numbers and flags are quoted text, and
// since bodies are compared as whole strings, the order of the fields counts as well.
const std::string ItemFields =
    R"("BackupPath":"C:\\Data\\a b","IsFile":"True","FileCount":"3","FileSize":"5368709120",)"
    R"("LastBackupTime":"45382.5","IsSaveDeleted":"False","IsEncrypted":"True",)"
    R"("Password":"0CC175B9C0F1B6A831C399E269772661","PasswordHint":"hint \"x\"")";

struct TBodyCase {
  std::string Type;
  std::function<std::unique_ptr<TMsgBase>()> Make;
  std::string Body;
};

// One entry for a type: later tests put these in a map by Type, where a second entry would replace
// the first one's maker. A new type also needs the count in the body test raised.
std::vector<TBodyCase> BodyCases() {
  // Left without its closing brace, so that a case adds its own fields and then closes the object;
  // a message that carries the sender alone just adds "}".
  const std::string pc = R"({"PcID":"AB12CD34")";
  const std::string cloud = pc + R"(,"CloudPath":"\/srv\/store")";
  return {
      {"nb_aci",
       [] {
         auto msg = CloudMsg<TCloudPathAddMsg>();
         msg->SetAvailableSpace(5368709120);
         return msg;
       },
       cloud + R"(,"AvailableSpace":"5368709120"})"},
      {"nb_sas",
       [] {
         auto msg = CloudMsg<TCloudPathSetAvailableSpaceMsg>();
         // A negative space has to keep its sign in the text.
         msg->SetAvailableSpace(-1);
         return msg;
       },
       cloud + R"(,"AvailableSpace":"-1"})"},
      {"nb_rci", [] { return CloudMsg<TCloudPathRemoveMsg>(); }, cloud + "}"},
      {"nb_abi", [] { return BackupAddMsg<TNetworkBackupAddCloudMsg>(); },
       cloud + "," + ItemFields + "}"},
      {"nb_ari",
       [] {
         auto msg = BackupAddMsg<TCloudBackupAddRestoreMsg>();
         msg->SetOwnerInfo("OWNER001", "Ann's PC");
         return msg;
       },
       cloud + "," + ItemFields + R"(,"OwnerID":"OWNER001","OwnerName":"Ann's PC"})"},
      // A copy whose job is not completed: the mark is the type, the body
      // is the completed one's.
      {"nb_hbi", [] { return BackupAddMsg<TNetworkBackupHeldCloudMsg>(); },
       cloud + "," + ItemFields + "}"},
      {"nb_hri",
       [] {
         auto msg = BackupAddMsg<TCloudBackupHeldRestoreMsg>();
         msg->SetOwnerInfo("OWNER001", "Ann's PC");
         return msg;
       },
       cloud + "," + ItemFields + R"(,"OwnerID":"OWNER001","OwnerName":"Ann's PC"})"},
      {"nb_rbi",
       [] {
         auto msg = CloudMsg<TNetworkBackupRemoveCloudMsg>();
         msg->SetBackupPath("/home/ann/docs");
         return msg;
       },
       cloud + R"(,"BackupPath":"\/home\/ann\/docs"})"},
      {"nb_rri",
       [] {
         auto msg = CloudMsg<TCloudBackupRemoveRestoreMsg>();
         msg->SetBackupPath("/home/ann/docs");
         msg->SetOwnerID("OWNER001");
         return msg;
       },
       cloud + R"(,"BackupPath":"\/home\/ann\/docs","OwnerID":"OWNER001"})"},
      {"nb_bbc", [] { return FromSender<TBackupItemBackConnMsg>(); }, pc + "}"},
      {"nb_bbcb", [] { return FromSender<TBackupItemBackConnBusyMsg>(); }, pc + "}"},
      {"nb_bbce", [] { return FromSender<TBackupItemBackConnErrorMsg>(); }, pc + "}"},
      {"nb_rbc", [] { return FromSender<TRestoreItemBackConnMsg>(); }, pc + "}"},
      {"nb_rbcb", [] { return FromSender<TRestoreItemBackConnBusyMsg>(); }, pc + "}"},
      {"nb_rbce", [] { return FromSender<TRestoreItemBackConnErrorMsg>(); }, pc + "}"},
      {"nb_fcn",
       [] {
         auto msg = FromSender<TFileChangeNotifyMsg>();
         // The slashes are escaped in the body, while the "|" and ":" that part the notice stay as
         // they are.
         msg->SetFileChangeStr("CREATE: /box/a.txt|12|31/03/2024 12:00:00");
         return msg;
       },
       pc + R"(,"FileChangeStr":"CREATE: \/box\/a.txt|12|31\/03\/2024 12:00:00"})"},
      {"nb_fcr",
       [] {
         auto msg = FromSender<TFileChangeRenameMsg>();
         msg->SetCloudPath("/srv/store");
         msg->SetChangeName("a.txt", "b.txt");
         return msg;
       },
       cloud + R"(,"OldName":"a.txt","NewName":"b.txt"})"},
      {"ap_",
       [] {
         auto msg = FromSender<TAdvancePcConnMsg>();
         msg->SetConnPcInfo("OUT00001", "Far");
         msg->SetLanSocket("192.168.1.5", "9595");
         msg->SetInternetSocket("203.0.113.7", "9596");
         return msg;
       },
       pc + R"(,"ConnPcID":"OUT00001","ConnPcName":"Far","LanIp":"192.168.1.5",)"
            R"("LanPort":"9595","InternetIp":"203.0.113.7","InternetPort":"9596"})"},
  };
}

// Checks both directions against one text: a message filled by its setters must write the body,
// and a message made by the factory and given that body must write it again. No message is run
// here, so the receivers can stay empty.
TEST(PeerMessageBodies, EveryTypeIsWrittenAsTheseBytesAndItsFactoryReadsThemBack) {
  test::TTestOps ops;
  TPeerMsgReceivers receivers;
  TAdvanceConnMsgFactory advance(ops.Ops, receivers);
  TNetworkBackupMsgFactory backup(ops.Ops, receivers);
  std::set<std::string> types;
  for (const auto &c : BodyCases()) {
    types.insert(c.Type);
    auto sent = c.Make();
    EXPECT_EQ(sent->getMsgType(), c.Type);
    EXPECT_EQ(sent->getMsgStr(), c.Body) << c.Type;

    // The cast is needed because the two factories are different classes: with one side already
    // the base type, the other converts to it and the expression has one type.
    TMsgFactory &factory = c.Type == "ap_" ? static_cast<TMsgFactory &>(advance) : backup;
    // The factory keeps the type it is given, and CheckType and get answer for that type, so this
    // has to come first.
    factory.SetMsg(c.Type);
    ASSERT_TRUE(factory.CheckType()) << c.Type;
    auto received = factory.get();
    ASSERT_NE(received, nullptr) << c.Type;
    EXPECT_EQ(received->getMsgType(), c.Type);
    received->SetMsgStr(c.Body);
    EXPECT_EQ(received->getMsgStr(), c.Body) << c.Type << ": read back";
  }
  // A set drops repeats, so 18 means that many different types and not just that many rows.
  EXPECT_EQ(types.size(), 18u) << "every type once";
}

// ---- arrivals -------------------------------------------------------------------

std::string ItemText(const TStoredItemInfo &item) {
  // Flags come out as 0 or 1, so the item of BackupAddMsg gives "C:\Data\a b file1 count3
  // size5368709120 time45382.5 del0 enc1" and so on. The incomplete flag stands last, which lets
  // the expected text vary it by its ending alone.
  return item.BackupPath + " file" + std::to_string(item.IsFile) + " count" +
         std::to_string(item.FileCount) + " size" + std::to_string(item.FileSize) + " time" +
         MyRegionUtil::ReadRemoteTimeStr(item.LastBackupTime) + " del" +
         std::to_string(item.IsSaveDeleted) + " enc" + std::to_string(item.IsEncrypted) + " pw" +
         item.Password + " hint" + item.PasswordHint + " incomplete" +
         std::to_string(item.IsIncomplete);
}

// Stands in for the owners of the data that arrives and writes their calls into one list, so a
// test sees a call to the wrong owner as well as a missing one. The backup and restore answers
// share one interface, so each has a small object of its own, told apart by its Side text.
class TRecordingReceivers final : public TCloudMsgReceiver,
                                  public TRestoreListReceiver,
                                  public TContactJobReceiver {
public:
  class TAnswers final : public TBackConnAnswerReceiver {
  public:
    // Lines belongs to the enclosing receivers and is held by reference, so the answers land in
    // the same list, in the order they come.
    TAnswers(std::string Side, TList &Lines) : Side(std::move(Side)), Lines(Lines) {}
    void BackConnBusy(const std::string &pc) override { Lines.push_back(Side + " busy " + pc); }
    void BackConnError(const std::string &pc) override { Lines.push_back(Side + " error " + pc); }

  private:
    std::string Side;
    TList &Lines;
  };

  void AddPcBackup(const std::string &cloud, const std::string &owner,
                   const TStoredItemInfo &item) override {
    Lines.push_back("cloud add " + cloud + " " + owner + " " + ItemText(item));
  }
  void RemovePcBackup(const std::string &cloud, const std::string &owner,
                      const std::string &path) override {
    Lines.push_back("cloud remove " + cloud + " " + owner + " " + path);
  }
  void AddBackConnBackup(const std::string &pc) override {
    Lines.push_back("cloud connect back for backup " + pc);
  }
  void AddBackConnRestore(const std::string &pc) override {
    Lines.push_back("cloud connect back for restore " + pc);
  }
  // The owner's folder below Root; a name goes below it with "/" in place
  // of "\", unless Paths names the place it leads to.
  std::string ReadCloudPcPath(const std::string &cloud, const std::string &pc) override {
    // Recorded before Root is looked at, so the question shows up in the list even when the answer
    // is an empty path.
    Lines.push_back("cloud folder " + cloud + " " + pc);
    return Root.empty() ? std::string() : Root + "/" + pc;
  }
  std::string ReadCloudFilePath(const std::string &cloud, const std::string &pc,
                                const std::string &name) override {
    Lines.push_back("cloud path " + cloud + " " + pc + " " + name);
    if (Root.empty())
      return {};
    // A path from Paths is returned as it was stored, without Root before it. That lets a
    // harmless-looking name lead out of the device's folder.
    if (auto found = Paths.find(name); found != Paths.end())
      return found->second;
    std::string path = Root + "/" + pc + "/" + name;
    // Only the separators are changed; ".." and link steps stay in the path. For PHONE001,
    // "sub\..\..\x.txt" becomes Root + "/PHONE001/sub/../../x.txt", so turning such a name down is
    // left to the code under test.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  void AddNetworkDes(const std::string &des) override { Lines.push_back("restore des add " + des); }
  void RemoveNetworkDes(const std::string &des) override {
    Lines.push_back("restore des remove " + des);
  }
  void AddNetworkItem(const std::string &des, const std::string &owner, const std::string &name,
                      const TStoredItemInfo &item) override {
    Lines.push_back("restore item add " + des + " " + owner + " " + name + " " + ItemText(item));
  }
  void RemoveNetworkItem(const std::string &des, const std::string &path,
                         const std::string &owner) override {
    Lines.push_back("restore item remove " + des + " " + path + " " + owner);
  }

  void AddInternetPing(const TOutsidePcInfo &pc) override {
    Lines.push_back("ping " + pc.PcID + " " + pc.LanIp + ":" + pc.LanPort + " " + pc.InternetIp +
                    ":" + pc.InternetPort);
  }

  // The receivers are given addresses inside this object, so it has to stay in place for as long
  // as messages are handled with them.
  void InstallIn(TPeerMsgReceivers &receivers) {
    receivers.Cloud = this;
    receivers.RestoreList = this;
    receivers.Contact = this;
    receivers.BackupConn = &BackupAnswers;
    receivers.RestoreConn = &RestoreAnswers;
  }

  TList Lines;
  // Empty until a test sets it, and until then the path questions get an empty answer.
  std::string Root;
  std::map<std::string, std::string> Paths;

private:
  TAnswers BackupAnswers{"backup conn", Lines};
  TAnswers RestoreAnswers{"restore conn", Lines};
};

// A factory after the computer's own, asked for nothing it should not be.
class TLaterFactory final : public TMsgTableFactory {
public:
  // The table holds two of the types that the test of unlisted types sends, so a search that went
  // on to this factory would find an entry for them. Which message class it builds does not matter
  // there, since the test expects the factory not to be asked.
  TLaterFactory() : TMsgTableFactory("_") {
    AddType("nb_zzz", [] { return std::make_unique<TFileChangeNotifyMsg>(); });
    AddType("xnb_aci", [] { return std::make_unique<TFileChangeNotifyMsg>(); });
  }
  using TMsgFactory::getMsgType;
};

// One computer, "MYSELF01", receiving messages with the real backup model
// and recording fakes for everything else.
class PeerMessageArrival : public ::testing::Test {
protected:
  PeerMessageArrival() : World(Folder / "MyInfo.dat") {
    // TTestOps starts with an ID of its own. The network model must carry the backup world's ID
    // instead, so that both agree on which computer is this one.
    Model.PcInfo.PcID.Set(World.MyPcID);
    Fakes.InstallIn(Receivers);
    Factories.Add(std::make_unique<TAdvanceConnMsgFactory>(Ops.Ops, Receivers));
    Factories.Add(std::make_unique<TNetworkBackupMsgFactory>(Ops.Ops, Receivers));
    auto later = std::make_unique<TLaterFactory>();
    // The list takes over the factory in the next line, so the plain pointer is kept now. It is
    // added last because the test needs a factory that comes after the computer's own.
    Later = later.get();
    Factories.Add(std::move(later));
  }

  // The message goes through its sent form: a factory builds the arriving object from what getMsg
  // gives, and it is that object which acts, not the one the test filled.
  bool Receive(TMsgBase &msg) { return Factories.HandleMsg(msg.getMsg()); }
  bool Receive(const std::unique_ptr<TMsgBase> &msg) { return Receive(*msg); }

  static std::unique_ptr<TMsgBase> CloudAdd(const std::string &pc, const std::string &cloud,
                                            int64_t space) {
    auto msg = std::make_unique<TCloudPathAddMsg>();
    msg->SetPcID(pc);
    msg->SetCloudPath(cloud);
    msg->SetAvailableSpace(space);
    return msg;
  }
  static std::unique_ptr<TMsgBase> SetSpace(const std::string &pc, const std::string &cloud,
                                            int64_t space) {
    auto msg = std::make_unique<TCloudPathSetAvailableSpaceMsg>();
    msg->SetPcID(pc);
    msg->SetCloudPath(cloud);
    msg->SetAvailableSpace(space);
    return msg;
  }
  static std::unique_ptr<TMsgBase> CloudRemove(const std::string &pc, const std::string &cloud) {
    auto msg = std::make_unique<TCloudPathRemoveMsg>();
    msg->SetPcID(pc);
    msg->SetCloudPath(cloud);
    return msg;
  }

  // The free space the backup tree shows for a destination; nothing when
  // it has no row.
  std::optional<int64_t> ShownSpace(const std::string &des) {
    // A destination is a direct child of the tree's root. The optional keeps "no row" apart from a
    // row that shows 0 bytes.
    auto &tree = World.Roots.Views.VstBackup;
    TViewNode *node = tree.FindChild(tree.Root(), des);
    if (!node)
      return std::nullopt;
    return tree.Data(node)->AvailableSpace;
  }

  // The order of these members matters. World is built from a path in Folder, Model refers into
  // Ops, and Factories comes after the operations and receivers its factories were built with, so
  // it is also destroyed before them.
  test::TTempFolder Folder;
  test::TBackupWorld World;
  test::TTestOps Ops;
  TNetworkModel &Model = Ops.Model;
  TPeerMsgReceivers Receivers;
  TRecordingReceivers Fakes;
  TMsgFactoryList Factories;
  TLaterFactory *Later = nullptr;
};

// Calls is the whole list expected, in order; an empty one says that the message must reach no
// owner.
struct TArrivalCase {
  std::string Name;
  std::function<std::unique_ptr<TMsgBase>()> Make;
  TList Calls;
};

// "nb_sas" and "nb_fcr" have no row here: their effect shows in the backup tree and in files, and
// later tests look for it there.
TEST_F(PeerMessageArrival, EachMessageCallsTheOwnerOfItsData) {
  // The text begins with the given ID and a space. The restore rows put the owner's name in front
  // instead, so they pass an empty ID and cut the leading space with substr(1).
  auto item = [](std::string des, bool incomplete = false) {
    return des + " C:\\Data\\a b file1 count3 size5368709120 time45382.5 del0 enc1 "
                 "pw0CC175B9C0F1B6A831C399E269772661 hinthint \"x\" incomplete" +
           std::to_string(incomplete);
  };
  // The makers of the body test are used again, so what arrives is what that test pins down. A
  // mistyped key would add an empty function here, and calling it throws std::bad_function_call.
  std::map<std::string, std::function<std::unique_ptr<TMsgBase>()>> makes;
  for (auto &c : BodyCases())
    makes[c.Type] = c.Make;
  // A network destination is named by the sender's ID, a colon and the folder:
  // "AB12CD34:/srv/store".
  const std::string des = std::string(Sender) + ":/srv/store";
  const std::vector<TArrivalCase> cases = {
      {"nb_aci", makes["nb_aci"], {"restore des add " + des}},
      {"nb_aci without a folder", [] { return CloudAdd(Sender, "", 1); }, {}},
      {"nb_rci", makes["nb_rci"], {"restore des remove " + des}},
      {"nb_abi", makes["nb_abi"], {"cloud add /srv/store " + item(Sender)}},
      {"nb_ari",
       makes["nb_ari"],
       {"restore item add " + des + " OWNER001 Ann's PC " + item("").substr(1)}},
      {"nb_hbi", makes["nb_hbi"], {"cloud add /srv/store " + item(Sender, true)}},
      {"nb_hri",
       makes["nb_hri"],
       {"restore item add " + des + " OWNER001 Ann's PC " + item("", true).substr(1)}},
      {"nb_rbi", makes["nb_rbi"], {"cloud remove /srv/store AB12CD34 /home/ann/docs"}},
      {"nb_rri", makes["nb_rri"], {"restore item remove " + des + " /home/ann/docs OWNER001"}},
      {"nb_bbc", makes["nb_bbc"], {"cloud connect back for backup AB12CD34"}},
      {"nb_bbcb", makes["nb_bbcb"], {"backup conn busy AB12CD34"}},
      {"nb_bbce", makes["nb_bbce"], {"backup conn error AB12CD34"}},
      {"nb_rbc", makes["nb_rbc"], {"cloud connect back for restore AB12CD34"}},
      {"nb_rbcb", makes["nb_rbcb"], {"restore conn busy AB12CD34"}},
      {"nb_rbce", makes["nb_rbce"], {"restore conn error AB12CD34"}},
      {"nb_fcn is for mobile devices only", makes["nb_fcn"], {}},
      {"ap_", makes["ap_"], {"ping OUT00001 192.168.1.5:9595 203.0.113.7:9596"}},
  };
  for (const auto &c : cases) {
    Fakes.Lines.clear();
    // True is expected of the rows without calls too: a message can be recognised and still have
    // nothing to tell an owner.
    EXPECT_TRUE(Receive(c.Make())) << c.Name;
    EXPECT_EQ(Fakes.Lines, c.Calls) << c.Name;
  }
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(Model.NetPcInfo, "OUT00001"), "Far")
      << "the outside computer is known";
}

// Each row spoils one part of a good message: no ID, an address part of 256 where 255 is the
// highest, port 0, a host name in place of an address, port 65536 just past the highest, and no
// Internet socket. A good LAN socket does not make up for a bad Internet one.
TEST_F(PeerMessageArrival, AnOutsideComputerWithoutAnIDOrWithABadAddressIsNeitherKeptNorPinged) {
  struct TCase {
    std::string ID, LanIp, LanPort, InternetIp, InternetPort;
  };
  const std::vector<TCase> cases = {
      {"", "192.168.1.5", "9595", "203.0.113.7", "9596"},
      {"OUT00001", "192.168.1.256", "9595", "203.0.113.7", "9596"},
      {"OUT00001", "192.168.1.5", "0", "203.0.113.7", "9596"},
      {"OUT00001", "192.168.1.5", "9595", "far.example", "9596"},
      {"OUT00001", "192.168.1.5", "9595", "203.0.113.7", "65536"},
      {"OUT00001", "192.168.1.5", "9595", "", ""},
  };
  for (const auto &c : cases) {
    TAdvancePcConnMsg msg;
    msg.SetPcID(Sender);
    msg.SetConnPcInfo(c.ID, "Far");
    msg.SetLanSocket(c.LanIp, c.LanPort);
    msg.SetInternetSocket(c.InternetIp, c.InternetPort);
    Receive(msg);
    EXPECT_TRUE(Fakes.Lines.empty()) << c.LanIp << " " << c.InternetIp << " " << c.InternetPort;
  }
  // One look after the loop is enough, since a computer kept in any of the rows would still be
  // counted.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(Model.NetPcInfo), 0);
}

// The types are near misses: an unlisted name with the right prefix, a listed one with a letter
// before it, one in other letter case, and "ap_" with a letter after it. They show that a type has
// to match as a whole.
TEST_F(PeerMessageArrival, AnUnlistedTypeOfTheFamilyIsDroppedAndNoLaterFactoryIsAsked) {
  for (const char *type : {"nb_zzz", "xnb_aci", "nb_ACI", "ap_x"}) {
    TMsgInfo info;
    // Filled by hand, since no message class writes these types. The body is readable, so it is
    // the type that gets the message dropped.
    info.SetMsgInfo(type, R"({"PcID":"AB12CD34","CloudPath":"\/srv\/store"})");
    EXPECT_FALSE(Factories.HandleMsg(info.getMsg())) << type;
    // The later factory's type stays empty until it is handed a message, so an empty type shows it
    // was passed over.
    EXPECT_EQ(Later->getMsgType(), "") << type << ": the later factory was asked";
  }
  EXPECT_TRUE(Fakes.Lines.empty());
  World.RunAll();
  EXPECT_TRUE(DesItemInfoReadUtil::ReadNetworkDesList().empty());
}

TEST_F(PeerMessageArrival, AStorageFolderAnnouncedBecomesANetworkDestinationWithItsFreeSpace) {
  Receive(CloudAdd("A", "/srv/store", 5368709120));
  // What an arrival hands to the backup model is run here, before the test looks at the result.
  World.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(), TList{"A:/srv/store"});
  EXPECT_EQ(ShownSpace("A:/srv/store"), 5368709120);
}

TEST_F(PeerMessageArrival, TheHeartbeatSpaceOfAnotherComputerIsShownAndItsOwnIsIgnored) {
  struct TCase {
    std::string OwnID;
    int64_t Shown;
  };
  for (const TCase &c : {TCase{World.MyPcID, 99}, TCase{"A", 7}}) {
    // The second round starts with 99 on show from the first. Announcing the folder again brings
    // back 7, so a 7 at the end means that the heartbeat's 99 was ignored.
    Receive(CloudAdd("A", "/srv/store", 7));
    World.RunAll();
    // Changed only after the announcement, so in both rounds the folder comes from another
    // computer and just the heartbeat meets the new ID.
    Model.PcInfo.PcID.Set(c.OwnID);
    Receive(SetSpace("A", "/srv/store", 99));
    World.RunAll();
    EXPECT_EQ(ShownSpace("A:/srv/store"), c.Shown) << "this computer is " << c.OwnID;
  }
}

TEST_F(PeerMessageArrival, ARemovedStorageFolderStaysADestinationOnlyWhileItHoldsItems) {
  const std::string source = Folder / "src";
  fs::create_directories(source);
  TBackupConfigInfo config;
  config.SetScheduleInfo(2, 1, 0);
  for (const char *pc : {"A", "B"})
    Receive(CloudAdd(pc, "/srv/store", 7));
  World.RunAll();
  // Only A gets an item; that is the one difference between the two destinations when both folders
  // are removed. Without it the rest would prove nothing, hence the ASSERT.
  ASSERT_TRUE(BackupItemUserApi::AddItem("A:/srv/store", source, config));
  World.RunAll();

  // Drops the "restore des add" lines of the two announcements, so the list at the end holds the
  // removals alone.
  Fakes.Lines.clear();
  for (const char *pc : {"A", "B"})
    Receive(CloudRemove(pc, "/srv/store"));
  World.RunAll();
  EXPECT_EQ(DesItemInfoReadUtil::ReadNetworkDesList(), TList{"A:/srv/store"});
  EXPECT_EQ(DesItemInfoReadUtil::ReadBackupList("A:/srv/store"), TList{source});
  EXPECT_TRUE(ShownSpace("A:/srv/store").has_value());
  EXPECT_FALSE(ShownSpace("B:/srv/store").has_value());
  EXPECT_EQ(Fakes.Lines,
            (TList{"restore des remove A:/srv/store", "restore des remove B:/srv/store"}))
      << "the restore side forgets both";
}

// ---- renames from mobile devices ------------------------------------------------------

// Every entry below a folder: its path, and a file's text or a link's
// target.
std::map<std::string, std::string> TreeOf(const std::string &root) {
  std::map<std::string, std::string> tree;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    // The link question comes first because is_regular_file follows links, and a link to a file
    // would otherwise be taken for the file itself. The iterator does not step into linked folders
    // by default.
    std::string what = entry.is_symlink()        ? "link " + fs::read_symlink(entry).string()
                       : entry.is_regular_file() ? test::ReadFileText(entry.path())
                                                 : "folder";
    tree[fs::relative(entry.path(), root).string()] = what;
  }
  return tree;
}

class MobileRename : public PeerMessageArrival {
protected:
  // Lays out a device's folder, store/PHONE001, with two files, a subfolder and a link to a folder
  // outside the store. A file beside the device's folder and one in the outside folder serve as
  // sources that a rename must not reach.
  MobileRename() {
    Fakes.Root = Folder / "store";
    fs::create_directories(Fakes.Root + "/PHONE001/sub");
    fs::create_directories(Folder / "outside");
    test::WriteFileText(Fakes.Root + "/PHONE001/a.txt", "a");
    test::WriteFileText(Fakes.Root + "/PHONE001/b.txt", "b");
    test::WriteFileText(Fakes.Root + "/OTHER001.txt", "other");
    test::WriteFileText(Folder / "outside/o.txt", "o");
    fs::create_directory_symlink(Folder / "outside", Fakes.Root + "/PHONE001/link");
    // The name itself has nothing suspicious in it; only the path that the fake returns for it
    // lies outside.
    Fakes.Paths["elsewhere"] = Folder / "outside/moved.txt";
    // One mobile device and one ordinary computer, so tests can set the two kinds of sender
    // against each other. Each is added before its device type is set.
    for (const auto &[pc, type] : {std::pair{"PHONE001", NetPcDeviceType::Ios},
                                   std::pair{"DESK0001", NetPcDeviceType::Pc}}) {
      NetworkPcApi::AddItem(Ops.Ops, pc, pc);
      NetworkPcApi::SetDeviceType(Ops.Ops, pc, type);
    }
  }

  // Handling has to succeed even when the rename is turned down, so the tests judge by the files
  // and not by the result. The fake builds its paths from Root, whatever folder the message names.
  void Rename(const std::string &oldName, const std::string &newName,
              const std::string &sender = "PHONE001") {
    TFileChangeRenameMsg msg;
    msg.SetPcID(sender);
    msg.SetCloudPath(Fakes.Root);
    msg.SetChangeName(oldName, newName);
    EXPECT_TRUE(Receive(msg));
  }
};

TEST_F(MobileRename, AFileIsRenamedInsideTheDevicesFolder) {
  // The backslash counts as a separator here, so the file moves into the existing "sub" folder
  // under its new name.
  Rename("a.txt", "sub\\c.txt");
  EXPECT_FALSE(fs::exists(Fakes.Root + "/PHONE001/a.txt"));
  EXPECT_EQ(test::ReadFileText(Fakes.Root + "/PHONE001/sub/c.txt"), "a");
}

TEST_F(MobileRename, AComputerThatIsNotAMobileDeviceRenamesNothing) {
  // The computer gets a folder and a file of the right name, so the rename would have something to
  // work on and its device type is what stops it.
  fs::create_directories(Fakes.Root + "/DESK0001");
  test::WriteFileText(Fakes.Root + "/DESK0001/a.txt", "a");
  const auto before = TreeOf(Folder.Path());
  for (const std::string sender : {"DESK0001", "UNKNOWN1"})
    Rename("a.txt", "c.txt", sender);
  EXPECT_EQ(TreeOf(Folder.Path()), before);
}

// In the rows up to "elsewhere" as a target, the new name is the bad one; in the last three, it is
// the old name. As an example, "sub/../../a.txt" goes down one folder and up two, which ends
// beside PHONE001 in the store.
TEST_F(MobileRename, ANameThatLeavesTheDevicesFolderOrAnExistingTargetChangesNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.txt", "b.txt"},    // would replace a file
      {"a.txt", "../a.txt"}, // up into the storage folder
      {"a.txt", "..\\a.txt"},
      {"a.txt", "sub/../../a.txt"},
      {"a.txt", "sub\\..\\..\\x.txt"},
      {"a.txt", "/tmp/a.txt"}, // a root
      {"a.txt", "\\a.txt"},
      {"a.txt", "C:\\a.txt"}, // a drive
      {"a.txt", ""},
      {"a.txt", "."},
      {"a.txt", "link/a.txt"}, // through a link to outside
      {"a.txt", "elsewhere"},  // a path source that leads outside
      {"../OTHER001.txt", "mine.txt"},
      {"link/o.txt", "mine.txt"},
      {"elsewhere", "mine.txt"},
  };
  // Taken over the whole temporary folder, so changes in the outside folder show too. One picture
  // serves all rows, since none of them may alter anything.
  const auto before = TreeOf(Folder.Path());
  for (const auto &[oldName, newName] : cases) {
    Rename(oldName, newName);
    EXPECT_EQ(TreeOf(Folder.Path()), before) << oldName << " -> " << newName;
  }
}

// ---- the stand-ins ---------------------------------------------------------------------

TEST(PeerMessageStandIns, WhatNoOwnerCanTakeYetIsCountedByTheStandInForThatOwner) {
  test::TTestOps ops;
  TPeerMsgReceivers receivers;
  TMsgFactoryList factories;
  factories.Add(std::make_unique<TAdvanceConnMsgFactory>(ops.Ops, receivers));
  factories.Add(std::make_unique<TNetworkBackupMsgFactory>(ops.Ops, receivers));
  struct TCase {
    std::string Type;
    // A reference into receivers, so the count read after a message is the current one.
    const TDroppingStandIn &StandIn;
  };
  const std::vector<TCase> cases = {
      {"nb_abi", receivers.CloudStandIn},        {"nb_rbi", receivers.CloudStandIn},
      {"nb_bbc", receivers.CloudStandIn},        {"nb_rbc", receivers.CloudStandIn},
      {"nb_bbcb", receivers.BackupConnStandIn},  {"nb_bbce", receivers.BackupConnStandIn},
      {"nb_rbcb", receivers.RestoreConnStandIn}, {"nb_rbce", receivers.RestoreConnStandIn},
      {"nb_ari", receivers.RestoreListStandIn},  {"nb_rri", receivers.RestoreListStandIn},
      {"nb_hbi", receivers.CloudStandIn},        {"nb_hri", receivers.RestoreListStandIn},
      {"ap_", receivers.ContactStandIn},
  };
  std::map<std::string, std::function<std::unique_ptr<TMsgBase>()>> makes;
  for (auto &c : BodyCases())
    makes[c.Type] = c.Make;
  for (const auto &c : cases) {
    const int before = c.StandIn.getDroppedCount();
    EXPECT_TRUE(factories.HandleMsg(makes[c.Type]()->getMsg())) << c.Type;
    EXPECT_EQ(c.StandIn.getDroppedCount(), before + 1) << c.Type;
  }
}

// A message built this way was given neither operations nor receivers, unlike one from a factory,
// so running it throws instead of quietly doing nothing.
TEST(PeerMessageStandIns, AMessageBuiltForSendingDoesNotActWhenRun) {
  TBackupItemBackConnBusyMsg msg;
  EXPECT_THROW(msg.Update(), std::logic_error);
}

} // namespace
} // namespace vm
