// This computer and its network across a start: the start-up read puts
// what the store holds into the node's model, section by section, a store
// without this computer's ID gets first values written back, a new store
// gets first values and the local network, and a restarted back end finds
// all of it again.

#include "app/Vaultmoor.h"
#include "app/XmlReadHandle.h"
#include "backup/model/MyBackupApiInfo.h"
#include "foundation/MyEncrypt.h"
#include "network/ComputerID.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkNode.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/network/RecordingReadTarget.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

namespace vm {
namespace {

using test::TLines;
using TList = std::vector<std::string>;

// Prints without indentation or line breaks, so two sections can be compared as plain strings. A
// null node gives an empty string.
std::string Text(TXmlNode node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// One section of a stored document, as text.
std::string SectionOf(const std::string &document, const char *name) {
  // The parsed document lives only inside this call, so the section is returned as text and not as
  // a node. A section that is not there comes back as an empty string.
  pugi::xml_document parsed;
  parsed.load_string(document.c_str());
  return Text(parsed.document_element().child(name));
}

// The order is ID, name, LAN address, LAN port, Internet port. The values differ from those in the
// stored documents below, so a test can tell which source a model value came from.
const TMyPcInfoSetParams FirstValues{"NEW00001", "new-host", "192.168.1.9", "9595", "7584"};

// A store file, the backup model over it and a running XML queue.
class NetworkStartRead : public ::testing::Test {
protected:
  // Has to run before Read or Document, since World is empty until then. The file is written first
  // because World is built on its path, and the queue is installed before AddRoots.
  void Open(const std::string &stored) {
    test::WriteFileText(Folder / "MyInfo.dat", stored);
    World.emplace(Folder / "MyInfo.dat");
    TMyXmlChange::Install(&Queue);
    StorageApi::AddRoots();
  }
  // The thread is stopped while World still exists, because the changes it runs work on World's
  // store. Only then is the queue uninstalled, so the global pointer does not outlive the member.
  ~NetworkStartRead() override {
    Queue.StopThread();
    TMyXmlChange::Install(nullptr);
  }

  // Runs the start-up read against the given target. The two callbacks stand for the program's
  // fallbacks: one selects the local network, the other supplies FirstValues when the store has no
  // ID. RunAll then runs what is waiting in the test world, so a test can look at the models
  // straight afterwards.
  void Read(TNetworkStoreReadTarget &target) {
    TMyXmlReadHandle(false, TNetworkStartRead{target,
                                              [this] { NetworkModeApi::SelectLocalNetwork(Node.Ops); },
                                              [] { return FirstValues; }})
        .Update();
    World->RunAll();
  }
  // The test links with the program's store.
  static TNetworkNodeLinks WithStore(TNetworkNodeLinks Links, TNetworkStore &Store) {
    // Copies the links by position and swaps only the fifth for Store. A link added to the struct
    // has to be added here at the same place.
    return {Links.Timer, Links.CloudPaths, Links.MobileBox, Links.Host, Store,
            Links.Faces, Links.Events,     Links.Ask,       Links.Restart, Links.ConfirmConnect};
  }

  // What the queue has written by now.
  std::string Document() {
    // Stopping the thread first means the store is not read while a change is being written. The
    // write-back test counts on changes posted earlier being in the text, and this is the last
    // step of a test because the queue no longer runs.
    Queue.StopThread();
    return Text(World->Store.getRoot());
  }

  // Members are destroyed in reverse order, so the order matters: Node goes before the XmlStore
  // and Links it was built with, World goes before its folder, and Model refers into Node.
  test::TTempFolder Folder;
  TMyXmlChange Queue;
  std::optional<test::TBackupWorld> World;
  TNetworkXmlStore XmlStore;
  test::TTestLinks Links;
  TNetworkNode Node{test::LoopbackSettings(), WithStore(Links.Links(), XmlStore)};
  TNetworkModel &Model = Node.Model;
};

TEST_F(NetworkStartRead, ASectionThatFailsDoesNotStopTheNextNorTheBackupJobs) {
  Open("<vm><mpi><pi>A</pi></mpi><mnpi><nph><cn k=\"P1\"><pi>P1</pi></cn></nph></mnpi>"
       "<mnci><ngl><lc><gn>Home</gn></lc></ngl><st>Group</st><sv1>Home</sv1></mnci>"
       "<mbif><dil><lc><did>/media/usb/Vaultmoor.Storage</did><dit>Local</dit></lc></dil></mbif>"
       "</vm>");
  // Two separate failures are set up: this computer's own section and the known computer P1. The
  // network section and the backup section after them have to be read all the same.
  test::TRecordingTarget target;
  target.IsMyPcInfoFailing = true;
  target.FailingPcID = "P1";
  Read(target);
  // The failed reads leave no line. The group comes before the mode that names it.
  EXPECT_EQ(target.Lines, (TLines{"group Home []", "mode Group [Home] []"}));
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{"/media/usb/Vaultmoor.Storage"});
}

TEST_F(NetworkStartRead, StoredValuesGoIntoTheModel) {
  // The password is put into the store encoded, and the model is expected to hold it in plain
  // form.
  Open("<vm><mpi><pi>AB12CD34</pi><pn>ann-laptop</pn><li>192.168.1.20</li><lp>9600</lp>"
       "<ip>7600</ip></mpi><mnpi><nph><cn k=\"PC000002\"><pi>PC000002</pi><pn>Bob</pn>"
       "<ip>192.168.1.7</ip><pt>9595</pt></cn></nph><ipm>0</ipm></mnpi><mnci><ngl><lc>"
       "<gn>Office</gn><pw>" +
       MyEncrypt::EncodeStr("s3cret") +
       "</pw></lc></ngl><npcl><lc><dm>nas.lan</dm><pt>9595</pt></lc></npcl><st>ConnPc</st>"
       "<sv1>nas.lan</sv1><sv2>9595</sv2></mnci></vm>");
  // Taken before the read, to be compared with the document at the end.
  const std::string before = Text(World->Store.getRoot());
  // Only the three network sections are compared, so a change elsewhere in the store does not fail
  // the test.
  auto networkSections = [](const std::string &document) {
    return SectionOf(document, "mpi") + SectionOf(document, "mnpi") + SectionOf(document, "mnci");
  };
  Read(Node.ReadTarget);

  const TPcInfo &pc = Model.PcInfo;
  EXPECT_EQ((TMyPcInfoSetParams{pc.PcID.get(), pc.PcName.get(), pc.RealLanIp.get(),
                                pc.LanPort.get(), pc.InternetPort.get()}),
            (TMyPcInfoSetParams{"AB12CD34", "ann-laptop", "192.168.1.20", "9600", "7600"}));
  EXPECT_EQ(pc.LanIp.get(), "192.168.1.20");
  EXPECT_FALSE(Model.IsPortMapOK.load());
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(Model.NetPcInfo, "PC000002"), "Bob");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(Model.NetPcInfo, "PC000002"), "192.168.1.7");
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConnect(Model.NetPcInfo, "PC000002"));
  EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(Model.NetworkConnInfo, "Office"), "s3cret");
  // An entry is looked up by its address and port together.
  EXPECT_TRUE(NetworkConnToPcInfoReadUtil::ReadIsExist(Model.NetworkConnInfo, "nas.lan", "9595"));
  EXPECT_EQ(NetworkModeInfoReadUtil::ReadNetworkMode(Model.NetworkConnInfo),
            (TNetworkModeInfo{"ConnPc", "nas.lan", "9595"}));
  EXPECT_EQ(networkSections(Document()), networkSections(before)) << "nothing is written back";
}

TEST_F(NetworkStartRead, AStoreWithoutThisComputersIDGetsFirstValuesWrittenBack) {
  // The section has a name and a port but no ID. That alone makes the read drop both: "old"
  // becomes "new-host" and 9700 becomes 9595.
  Open("<vm><mpi><pn>old</pn><lp>9700</lp></mpi></vm>");
  Read(Node.ReadTarget);
  EXPECT_EQ(Model.PcInfo.PcID.get(), "NEW00001");
  EXPECT_EQ(Model.PcInfo.LanPort.get(), "9595");
  const std::string document = Document();
  // The order shows how the write works: pn and lp were there and are overwritten in place, while
  // pi, li and ip are appended after them.
  EXPECT_NE(document.find("<mpi><pn>new-host</pn><lp>9595</lp><pi>NEW00001</pi>"
                          "<li>192.168.1.9</li><ip>7584</ip></mpi>"),
            std::string::npos)
      << document;
}

// ---- the whole back end ------------------------------------------------------

class NetworkRestart : public ::testing::Test {
protected:
  // The members are built before this body runs, so Volumes has the path before the folder exists.
  // The folder is there by the time a test calls Start.
  NetworkRestart() { std::filesystem::create_directories(Root / "home/ann"); }

  // Each call builds a new back end over the same data folder, so calling it again after Exit is a
  // restart. It uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a
  // value.
  std::unique_ptr<TVaultmoor> Start() {
    auto vaultmoor = std::make_unique<TVaultmoor>(Dispatcher, Clock, TVaultmoorStores::Program());
    EXPECT_TRUE(vaultmoor->Create());
    Dispatcher.RunAll();
    return vaultmoor;
  }
  // The reference points into the node held by this back end, so it must not be used once that
  // back end is gone.
  static TNetworkModel &ModelOf(TVaultmoor &vaultmoor) {
    return vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode)->Model;
  }
  // Reads the file and not the model, so the first test calls it only after Exit.
  std::string Stored() { return test::ReadFileText(Root / "data/MyInfo.dat"); }

  test::TTempFolder Root;
  test::TScopedEnvironment Home{"VAULTMOOR_HOME", Root / "data"};
  test::TScopedHomeVolumes Volumes{Root / "home/ann"};
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
};

TEST_F(NetworkRestart, ANewStoreGivesThisComputerFirstValuesAndTheLocalNetworkForGood) {
  auto first = Start();
  const std::string id = MyComputerID::get();
  EXPECT_EQ(ModelOf(*first).PcInfo.PcID.get(), id);
  EXPECT_EQ(ModelOf(*first).PcInfo.RealLanIp.get(), MyIp::get(TAddressEnvironment::System()));
  EXPECT_EQ(NetworkModeInfoReadUtil::ReadNetworkMode(ModelOf(*first).NetworkConnInfo).SelectType,
            "Local");
  // The first network cycle listens and stores the ports it took.
  const TPcInfo &pc = ModelOf(*first).PcInfo;
  // The ports are taken some time after Start returns and read "0" until then. Without the wait,
  // Exit could come first and the port checks on the file would fail.
  ASSERT_TRUE(test::Eventually(
      [&] { return pc.LanPort.get() != "0" && pc.InternetPort.get() != "0"; },
      std::chrono::seconds(30)));
  first->Exit();
  const std::string stored = Stored();
  // In a new section the ID is the first child, unlike in a section that already held other
  // values.
  EXPECT_NE(stored.find("<mpi><pi>" + id + "</pi>"), std::string::npos) << stored;
  // The test programs' first LAN port is any free port, and so the
  // Internet port too: the ports the listeners took are stored.
  EXPECT_EQ(stored.find("<lp>0</lp>"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("<ip>0</ip>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<mnci><st>Local</st><sv1/><sv2/></mnci>"), std::string::npos) << stored;

  auto again = Start();
  EXPECT_EQ(ModelOf(*again).PcInfo.PcID.get(), id);
  again->Exit();
  // The compared text includes the ports, so a restart that stored different ones would fail here
  // too.
  EXPECT_EQ(SectionOf(Stored(), "mpi"), SectionOf(stored, "mpi")) << "read, not made again";
}

TEST_F(NetworkRestart, TheStoredComputerKnownComputersGroupsAndModeComeBack) {
  // No back end has run yet, so the data folder has to be made before the file can be written.
  std::filesystem::create_directories(Root / "data");
  test::WriteFileText(
      Root / "data/MyInfo.dat",
      "<vm><mpi><pi>STOREPC1</pi><pn>stored-name</pn><li>127.0.0.1</li><lp>0</lp><ip>0</ip>"
      "</mpi><mnpi><nph><cn k=\"PC000002\"><pi>PC000002</pi><pn>Bob</pn><ip>127.0.0.9</ip>"
      "<pt>9</pt><ilc>-1</ilc></cn></nph><ipm>0</ipm></mnpi><mnci><ngl><lc><gn>Office</gn>"
      "<pw>" +
          MyEncrypt::EncodeStr("s3cret") +
          "</pw></lc></ngl><st>Group</st><sv1>Office</sv1><sv2/></mnci></vm>");
  // The first pass reads the text written above; the second reads whatever the first left on Exit,
  // so a value lost in saving shows up there.
  for (int run = 0; run < 2; ++run) {
    auto vaultmoor = Start();
    TNetworkModel &model = ModelOf(*vaultmoor);
    EXPECT_EQ(model.PcInfo.PcID.get(), "STOREPC1") << "the stored ID, not the INI file's";
    EXPECT_EQ(model.PcInfo.PcName.get(), "stored-name");
    EXPECT_FALSE(model.IsPortMapOK.load());
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(model.NetPcInfo, "PC000002"), "Bob");
    EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(model.NetworkConnInfo, "Office"), "s3cret");
    EXPECT_EQ(NetworkModeInfoReadUtil::ReadNetworkMode(model.NetworkConnInfo),
              (TNetworkModeInfo{"Group", "Office", ""}));
    // The back end has to be closed before the next pass opens the same store.
    vaultmoor->Exit();
  }
}

} // namespace
} // namespace vm
