// The network's sections of the XML store: what each change leaves in the
// document, what the start-up readers hand on from a stored document, and
// the values that survive a save and a load.

#include "network/NetworkXmlInfo.h"

#include "foundation/MyEncrypt.h"
#include "network/ComputerID.h"
#include "tests/network/FakeAddressEnvironment.h"
#include "tests/network/RecordingReadTarget.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vm {
namespace {

using test::TLines;
using test::TRecordingTarget;

// Prints with format_raw, so no indentation or line breaks are added and a whole document can be
// compared with a one-line literal. An element without content prints in the short form, as
// <sv2/>.
std::string Text(TXmlNode node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// The fields run in the order ID, host name, LAN address, LAN port, Internet port. The port 7584
// differs from the 7595 that MyPcFirstInfo gives for 9595 in the last test, so a line with 7584
// can be traced to this constant.
const TMyPcInfoSetParams FirstValues{"NEW00001", "new-host", "192.168.1.9", "9595", "7584"};

// Gives each test its own folder, store and change queue. The store and queue are reached through
// installed global pointers, so the fixture must withdraw each pointer before the object behind it
// goes away.
class NetworkStore : public ::testing::Test {
protected:
  // The queue is drained while the store is still installed, because the pending changes write to
  // it. Only then is the store withdrawn, and the members are destroyed after this body has run.
  ~NetworkStore() override {
    StopQueue();
    TXmlStore::Install(nullptr);
  }

  // A store loaded from a file that holds Text (no file for an empty
  // text).
  void Load(const std::string &text) {
    // The table tests call Load repeatedly in one folder, so the file of an earlier case has to
    // go. Removing a file that does not exist is not an error here.
    if (text.empty())
      std::filesystem::remove(StorePath());
    else
      test::WriteFileText(StorePath(), text);
    Open();
  }

  // The order matters: the old queue is drained against the old store, and the old store is
  // withdrawn before the assignment destroys it. The new store is installed after it has loaded,
  // and the queue comes last, so changes find a filled document.
  void Open() {
    StopQueue();
    TXmlStore::Install(nullptr);
    Store = std::make_unique<TXmlStore>();
    Store->LoadFrom(StorePath());
    TXmlStore::Install(Store.get());
    Queue = std::make_unique<TMyXmlChange>();
    TMyXmlChange::Install(Queue.get());
  }

  // Runs what is queued: stopping the queue drains it.
  void StopQueue() {
    // There is no queue before the first Load or after Document, so a second stop does nothing.
    // Callers can therefore stop the queue without knowing its state.
    if (!Queue)
      return;
    // The thread finishes first, then the global pointer is cleared, then the object is freed.
    // Freeing it earlier would leave the installed pointer dangling.
    Queue->StopThread();
    TMyXmlChange::Install(nullptr);
    Queue.reset();
  }

  // Saves, then loads the file as the next start does.
  void Restart() {
    // Pending changes must be in the document before it is saved. If the save fails, ASSERT_TRUE
    // returns from this function before Open, but the calling test carries on.
    StopQueue();
    ASSERT_TRUE(Store->SaveNow());
    Open();
  }

  // Waits for the queued changes and then prints the document. No queue is installed afterwards,
  // so a test makes all its changes first and calls Load or Open before making more.
  std::string Document() {
    StopQueue();
    return Text(Store->getRoot());
  }

  // Runs the three readers directly on the test's thread, without the queue. Their order fixes the
  // order of the expected lines: this computer and the port mapping, then the other computers,
  // then groups, connections and the mode.
  TLines ReadAll(TRecordingTarget &target) {
    TMyPcXmlReadHandle(target, [] { return FirstValues; }).Update();
    TNetPcXmlRead(target).Update();
    TNetworkModeXmlRead(target).Update();
    return target.Lines;
  }

  std::string StorePath() { return Folder / "MyInfo.dat"; }

  // Declared first and so destroyed last, after the store and queue that work with a file in it.
  test::TTempFolder Folder;
  // Owns the store; the installed global is a plain pointer to the same object.
  std::unique_ptr<TXmlStore> Store;
  // Declared after Store, so it is destroyed before the store its changes write to.
  std::unique_ptr<TMyXmlChange> Queue;
  TNetworkModel Model;
  // Built once without arguments and used across every Load, so it must not depend on one
  // particular store or queue object.
  TNetworkXmlStore XmlStore;
};

// ---- writers ---------------------------------------------------------------

struct TWriteCase {
  const char *Name;
  // The stored file before the change; an empty text means there is no file at all.
  const char *Before;
  std::function<void(TNetworkStore &)> Write;
  // A std::string, unlike Before, because some expected texts are joined at run time with an
  // enciphered password.
  std::string After;
};

// Compares the whole document, so an extra, missing or misplaced element fails a case. That
// includes parents made on the way: setting the address of an unknown computer leaves an empty nph
// behind.
TEST_F(NetworkStore, EachChangeLeavesItsElementsInTheirOrder) {
  // The expected texts are enciphered separately from the stored ones, so these cases need
  // EncodeStr to give the same result for the same password each time.
  const std::string stored = MyEncrypt::EncodeStr("s3cret"), second = MyEncrypt::EncodeStr("n3w");
  const TWriteCase cases[] = {
      {"this computer", "",
       [](TNetworkStore &s) {
         // The element ip means different things by section: under mpi it holds the Internet port,
         // under cn the computer's address.
         s.SetMyPcInfo({"AB12CD34", "ann-laptop", "192.168.1.20", "9595", "7595"});
       },
       "<vm><mpi><pi>AB12CD34</pi><pn>ann-laptop</pn><li>192.168.1.20</li><lp>9595</lp>"
       "<ip>7595</ip></mpi></vm>"},
      {"the LAN port alone", "<vm><mpi><pi>AB12CD34</pi><lp>9595</lp></mpi></vm>",
       [](TNetworkStore &s) { s.SetLanPort("9600"); },
       "<vm><mpi><pi>AB12CD34</pi><lp>9600</lp></mpi></vm>"},
      {"the Internet port alone", "", [](TNetworkStore &s) { s.SetInternetPort("7600"); },
       "<vm><mpi><ip>7600</ip></mpi></vm>"},
      {"a new computer", "", [](TNetworkStore &s) { s.AddNetPc("PC000001", "Bob"); },
       "<vm><mnpi><nph><cn k=\"PC000001\"><pi>PC000001</pi><pn>Bob</pn></cn></nph></mnpi></vm>"},
      {"a computer added twice keeps one item and its new name", "",
       [](TNetworkStore &s) {
         // The third call finds the item by its key and replaces the name in place. PC000001
         // therefore stays ahead of PC000002 instead of moving to the end.
         s.AddNetPc("PC000001", "Bob");
         s.AddNetPc("PC000002", "Eve");
         s.AddNetPc("PC000001", "Bobby");
       },
       "<vm><mnpi><nph><cn k=\"PC000001\"><pi>PC000001</pi><pn>Bobby</pn></cn>"
       "<cn k=\"PC000002\"><pi>PC000002</pi><pn>Eve</pn></cn></nph></mnpi></vm>"},
      {"a computer's address", "",
       [](TNetworkStore &s) {
         // Booleans are stored as -1 for true and 0 for false, here in ilc and in the port-mapping
         // cases in ipm.
         s.AddNetPc("PC000001", "Bob");
         s.SetNetPcSocket("PC000001", "192.168.1.7", "9595", true);
         s.AddNetPc("PC000002", "Eve");
         s.SetNetPcSocket("PC000002", "203.0.113.5", "7580", false);
       },
       "<vm><mnpi><nph><cn k=\"PC000001\"><pi>PC000001</pi><pn>Bob</pn><ip>192.168.1.7</ip>"
       "<pt>9595</pt><ilc>-1</ilc></cn><cn k=\"PC000002\"><pi>PC000002</pi><pn>Eve</pn>"
       "<ip>203.0.113.5</ip><pt>7580</pt><ilc>0</ilc></cn></nph></mnpi></vm>"},
      {"the address of a computer without an item writes nothing", "",
       [](TNetworkStore &s) { s.SetNetPcSocket("PC000009", "192.168.1.7", "9595", true); },
       "<vm><mnpi><nph/></mnpi></vm>"},
      {"a failed port mapping", "", [](TNetworkStore &s) { s.SetPortMap(false); },
       "<vm><mnpi><ipm>0</ipm></mnpi></vm>"},
      {"a port mapping that worked", "<vm><mnpi><nph/><ipm>0</ipm></mnpi></vm>",
       [](TNetworkStore &s) { s.SetPortMap(true); }, "<vm><mnpi><nph/><ipm>-1</ipm></mnpi></vm>"},
      {"a group, enciphered", "", [](TNetworkStore &s) { s.AddGroup("Office", "s3cret"); },
       "<vm><mnci><ngl><lc><gn>Office</gn><pw>" + stored + "</pw></lc></ngl></mnci></vm>"},
      {"a group added twice keeps its first password", "",
       [](TNetworkStore &s) {
         // Adding a group that exists changes nothing, so a new password has to go through
         // SetGroupPassword.
         s.AddGroup("Office", "s3cret");
         s.AddGroup("Office", "n3w");
       },
       "<vm><mnci><ngl><lc><gn>Office</gn><pw>" + stored + "</pw></lc></ngl></mnci></vm>"},
      {"a group's new password", "",
       [](TNetworkStore &s) {
         // Group names are matched by case. If "office" matched "Office", the last call would put
         // the first password back and the expected text would not hold.
         s.AddGroup("Office", "s3cret");
         s.SetGroupPassword("Office", "n3w");
         s.SetGroupPassword("office", "s3cret");
       },
       "<vm><mnci><ngl><lc><gn>Office</gn><pw>" + second + "</pw></lc></ngl></mnci></vm>"},
      {"a group removed, found past text in the list",
       "<vm><mnci><ngl>stray<lc><gn>Home</gn></lc><lc><gn>Office</gn></lc></ngl></mnci></vm>",
       [](TNetworkStore &s) {
         // The text node before the items is stepped over and kept, and removing an unknown name
         // leaves the list as it is.
         s.RemoveGroup("Office");
         s.RemoveGroup("Nowhere");
       },
       "<vm><mnci><ngl>stray<lc><gn>Home</gn></lc></ngl></mnci></vm>"},
      {"direct connections, each pair once", "",
       [](TNetworkStore &s) {
         // An item is identified by address and port together: the repeated 9595 is dropped, while
         // 9600 at the same address becomes a second item.
         s.AddPcConn("nas.example.lan", "9595");
         s.AddPcConn("nas.example.lan", "9595");
         s.AddPcConn("nas.example.lan", "9600");
       },
       "<vm><mnci><npcl><lc><dm>nas.example.lan</dm><pt>9595</pt></lc><lc><dm>nas.example.lan"
       "</dm><pt>9600</pt></lc></npcl></mnci></vm>"},
      {"a direct connection removed by its address and port", "",
       [](TNetworkStore &s) {
         s.AddPcConn("10.0.0.5", "9595");
         s.AddPcConn("10.0.0.5", "9600");
         s.RemovePcConn("10.0.0.5", "9595");
         s.RemovePcConn("10.0.0.6", "9600");
       },
       "<vm><mnci><npcl><lc><dm>10.0.0.5</dm><pt>9600</pt></lc></npcl></mnci></vm>"},
      {"the mode after the groups", "",
       [](TNetworkStore &s) {
         // The second mode overwrites all three elements. The empty second value replaces the
         // earlier 9595 and leaves <sv2/>, so nothing of the old mode remains.
         s.AddGroup("Office", "s3cret");
         s.SetNetworkMode("ConnPc", "10.0.0.5", "9595");
         s.SetNetworkMode("Group", "Office", "");
       },
       "<vm><mnci><ngl><lc><gn>Office</gn><pw>" + stored +
           "</pw></lc></ngl><st>Group</st><sv1>Office</sv1><sv2/></mnci></vm>"},
  };
  for (const auto &c : cases) {
    Load(c.Before);
    c.Write(XmlStore);
    EXPECT_EQ(Document(), c.After) << c.Name;
  }
}

struct TSaveCase {
  const char *Name;
  std::function<void(TNetworkStore &)> Write;
  // Whether the change itself must request a save; false means it may wait for the periodic one.
  bool IsSavedSoon;
};

// What the user set reaches the disk at the next second's save; a crash
// before the periodic one does not take it back.
TEST_F(NetworkStore, TheUsersSettingsAskForASaveSoon) {
  // Every case runs on an empty store, so the removals and the password change match no item and
  // must request a save all the same. The last two cases hold what the network found out, not what
  // the user set.
  const TSaveCase cases[] = {
      {"this computer", [](TNetworkStore &s) { s.SetMyPcInfo(FirstValues); }, true},
      {"the LAN port", [](TNetworkStore &s) { s.SetLanPort("9600"); }, true},
      {"the Internet port", [](TNetworkStore &s) { s.SetInternetPort("7600"); }, true},
      {"a group", [](TNetworkStore &s) { s.AddGroup("Office", "s3cret"); }, true},
      {"a group's password", [](TNetworkStore &s) { s.SetGroupPassword("Office", "n3w"); }, true},
      {"a group removed", [](TNetworkStore &s) { s.RemoveGroup("Office"); }, true},
      {"a direct connection", [](TNetworkStore &s) { s.AddPcConn("10.0.0.5", "9595"); }, true},
      {"a direct connection removed",
       [](TNetworkStore &s) { s.RemovePcConn("10.0.0.5", "9595"); }, true},
      {"the mode", [](TNetworkStore &s) { s.SetNetworkMode("Group", "Office", ""); }, true},
      {"a computer the network met", [](TNetworkStore &s) { s.AddNetPc("PC000001", "Bob"); },
       false},
      {"the port mapping's result", [](TNetworkStore &s) { s.SetPortMap(true); }, false},
  };
  for (const auto &c : cases) {
    // Builds a new store, so a save requested by the previous case cannot show up in this one.
    Load("");
    c.Write(XmlStore);
    // Called just to drain the queue; the text is ignored. Without it the flag could be read
    // before the queued change has run.
    Document();
    EXPECT_EQ(Store->getIsSaveRequested(), c.IsSavedSoon) << c.Name;
  }
}

TEST_F(NetworkStore, AStoredPasswordIsNeverThePlainOne) {
  Load("");
  XmlStore.AddGroup("Office", "plain-password");
  XmlStore.SetGroupPassword("Office", "other-password");
  const std::string document = Document();
  EXPECT_EQ(document.find("plain-password"), std::string::npos);
  EXPECT_EQ(document.find("other-password"), std::string::npos);
  const std::string pw = Store->getRoot().child("mnci").child("ngl").child("lc").child_value("pw");
  // Both passwords have 14 characters, which fill two 8-byte blocks: 16 bytes, or 32 hexadecimal
  // digits. The length cannot tell them apart, so the next check deciphers the text.
  EXPECT_EQ(pw.size(), 32u) << "two cipher blocks as hexadecimal";
  EXPECT_EQ(MyEncrypt::DecodeStr(pw), "other-password");
}

TEST_F(NetworkStore, APasswordThatCannotBeStoredLeavesTheStoredOneAlone) {
  Load("");
  XmlStore.AddGroup("Office", "s3cret");
  // The length 4 is given so that the zero byte belongs to the string; without it the constructor
  // would stop at "bad", an ordinary password. The change is dropped and the old password stays.
  XmlStore.SetGroupPassword("Office", std::string("bad\0", 4));
  // For a new group the same password prevents the whole item: no Lab without a password is left
  // in the list.
  XmlStore.AddGroup("Lab", std::string("bad\0", 4));
  EXPECT_EQ(Document(), "<vm><mnci><ngl><lc><gn>Office</gn><pw>" + MyEncrypt::EncodeStr("s3cret") +
                            "</pw></lc></ngl></mnci></vm>");
}

TEST_F(NetworkStore, ThePortMappingResultIsStoredWhereTheNextStartReadsIt) {
  for (const bool isPortMap : {false, true}) {
    Load("");
    XmlStore.SetPortMap(isPortMap);
    StopQueue();
    EXPECT_EQ(Document(), std::string("<vm><mnpi><ipm>") + (isPortMap ? "-1" : "0") +
                              "</ipm></mnpi></vm>");
  }
}

TEST_F(NetworkStore, WithoutAStoreTheChangesWriteNothingAndTheReadersReadNothing) {
  // Load is not called in this test, so there is no queue either. The changes below are run
  // directly through Update.
  TXmlStore::Install(nullptr);
  TMyPcInfoSetXml(FirstValues).Update();
  TNetPcAddXml("PC000001").Update();
  TNetPortMapWriteXml(false).Update();
  TNetworkGroupAddXml("Office").Update();
  TNetworkPcConnAddXml("10.0.0.5", "9595").Update();
  TNetworkModeChangeXml("Local", "", "").Update();
  TRecordingTarget target;
  // Not even the default mode is reported. This differs from an empty but installed store, which
  // reads as "mode Local [] []".
  EXPECT_EQ(ReadAll(target), TLines{});
}

// ---- readers ---------------------------------------------------------------

TEST_F(NetworkStore, WhatTheChangesWroteIsReadBackInDocumentOrderAfterARestart) {
  Load("");
  XmlStore.SetMyPcInfo({"AB12CD34", "Änn's laptop", "192.168.1.20", "9595", "7595"});
  // Overwrites just the port set a line earlier, so the expected line shows 9600 next to the
  // other, unchanged values.
  XmlStore.SetLanPort("9600");
  // Added in reverse order of ID, so that a reader that sorts by ID would fail the expected order.
  XmlStore.AddNetPc("PC000002", "Eve");
  XmlStore.AddNetPc("PC000001", "Bob");
  XmlStore.SetNetPcSocket("PC000001", "192.168.1.7", "9595", true);
  XmlStore.SetNetPcSocket("PC000002", "203.0.113.5", "7580", false);
  XmlStore.SetPortMap(false);
  XmlStore.AddGroup("Office", "pässwört 1");
  // An empty password is valid: the group must come back with an empty password and not be left
  // out.
  XmlStore.AddGroup("Home", "");
  XmlStore.AddGroup("Lab", "x");
  XmlStore.RemoveGroup("Lab");
  XmlStore.AddPcConn("nas.example.lan", "9595");
  XmlStore.SetNetworkMode("ConnPc", "nas.example.lan", "9595");
  // From here on the values come from the file, not from the document the changes were made in.
  Restart();

  TRecordingTarget target;
  EXPECT_EQ(ReadAll(target), (TLines{
                                 "pc AB12CD34 Änn's laptop 192.168.1.20 9600 7595",
                                 "port map false",
                                 "net pc PC000002 Eve",
                                 "socket PC000002 203.0.113.5:7580 lan false",
                                 "net pc PC000001 Bob",
                                 "socket PC000001 192.168.1.7:9595 lan true",
                                 "group Office [pässwört 1]",
                                 "group Home []",
                                 "conn nas.example.lan:9595",
                                 "mode ConnPc [nas.example.lan] [9595]",
                             }));
  EXPECT_EQ(Document().find("<pw>pässwört"), std::string::npos);
}

struct TReadCase {
  const char *Name;
  std::string Stored;
  // The calls the target recorded, one line each, in the order they were made.
  TLines Read;
};

TEST_F(NetworkStore, StoredEdgesReadAsTheNetworkExpects) {
  // Missing values show as empty fields, so "pc A" ends in four spaces: name, address and two
  // ports. Items without their identity, a cn without pi or an lc without gn, are skipped, and the
  // key k does not stand in for it. Without ipm there is no port-map line. In the malformed case
  // the first match counts: pi A wins over B, and P9 is not read because it sits in a second nph.
  const TReadCase cases[] = {
      {"an empty store: first values and the local network", "<vm/>",
       {"first pc NEW00001 new-host 192.168.1.9 9595 7584", "mode Local [] []"}},
      {"this computer without its ID gets first values",
       "<vm><mpi><pn>old</pn><lp>9700</lp></mpi></vm>",
       {"first pc NEW00001 new-host 192.168.1.9 9595 7584", "mode Local [] []"}},
      {"a missing child of this computer reads empty", "<vm><mpi><pi>AB12CD34</pi></mpi></vm>",
       {"pc AB12CD34    ", "mode Local [] []"}},
      {"the port-mapping flag read as a Boolean, true when it is none",
       "<vm><mpi><pi>A</pi></mpi><mnpi><ipm>abc</ipm></mnpi></vm>",
       {"pc A    ", "port map true", "mode Local [] []"}},
      {"a stored failed port mapping", "<vm><mpi><pi>A</pi></mpi><mnpi><ipm>0</ipm></mnpi></vm>",
       {"pc A    ", "port map false", "mode Local [] []"}},
      {"a LAN mark missing or not a Boolean reads true; the identity is the item's own",
       "<vm><mpi><pi>A</pi></mpi><mnpi><nph><cn k=\"WRONG\"><pi>P1</pi><pn>One</pn>"
       "<ip>10.0.0.2</ip><pt>9595</pt></cn><cn k=\"P2\"><pi>P2</pi><ilc>maybe</ilc></cn>"
       "<cn k=\"P3\"><pi>P3</pi><ilc>0</ilc></cn><cn k=\"P4\"><pn>no identity</pn></cn>"
       "</nph></mnpi></vm>",
       {"pc A    ", "net pc P1 One", "socket P1 10.0.0.2:9595 lan true", "net pc P2 ",
        "socket P2 : lan true", "net pc P3 ", "socket P3 : lan false", "mode Local [] []"}},
      {"a password that does not decipher reads empty",
       "<vm><mpi><pi>A</pi></mpi><mnci><ngl><lc><gn>Office</gn><pw>not-hex</pw></lc>"
       "<lc><gn>Home</gn><pw>ABC</pw></lc><lc><pw>00</pw></lc></ngl></mnci></vm>",
       {"pc A    ", "group Office []", "group Home []", "mode Local [] []"}},
      {"an empty mode is the local network, whatever its values",
       "<vm><mpi><pi>A</pi></mpi><mnci><st></st><sv1>Office</sv1><sv2>1</sv2></mnci></vm>",
       {"pc A    ", "mode Local [] []"}},
      {"groups and addresses come before the mode, whatever the document order",
       "<vm><mpi><pi>A</pi></mpi><mnci><st>Group</st><sv1>Home</sv1><npcl><lc><dm>h</dm>"
       "<pt>1</pt></lc></npcl><ngl><lc><gn>Home</gn></lc></ngl></mnci></vm>",
       {"pc A    ", "group Home []", "conn h:1", "mode Group [Home] []"}},
      {"malformed sections read what they can",
       "<vm><mpi>junk<pi>A</pi><pi>B</pi></mpi><mnpi>text<nph>more<cn/></nph><nph><cn k=\"P9\">"
       "<pi>P9</pi></cn></nph></mnpi><mnci><ngl>x</ngl><st>Group</st><sv1>Home</sv1></mnci></vm>",
       {"pc A    ", "mode Group [Home] []"}},
  };
  for (const auto &c : cases) {
    Load(c.Stored);
    TRecordingTarget target;
    EXPECT_EQ(ReadAll(target), c.Read) << c.Name;
  }
}

TEST_F(NetworkStore, FirstValuesAreWrittenBackByTheTarget) {
  Load("<vm><mpi><pn>old</pn><lp>9700</lp></mpi></vm>");
  // Given the store, the target passes first values on to it; the targets built without one just
  // record.
  TRecordingTarget target(&XmlStore);
  TMyPcXmlReadHandle(target, [] { return FirstValues; }).Update();
  // Existing elements keep their place and get new values, so pn and lp come first and the port
  // changes from 9700 to 9595. The missing pi, li and ip are appended after them. The empty mnpi
  // does not come from SetMyPcInfo, which writes none in the first write case.
  EXPECT_EQ(Document(), "<vm><mpi><pn>new-host</pn><lp>9595</lp><pi>NEW00001</pi><li>192.168.1.9"
                        "</li><ip>7584</ip></mpi><mnpi/></vm>");
}

TEST_F(NetworkStore, ATargetThatFailsOnAComputerStopsOnlyTheComputersRead) {
  Load("<vm><mnpi><nph><cn k=\"P1\"><pi>P1</pi></cn><cn k=\"P2\"><pi>P2</pi></cn></nph></mnpi>"
       "<mnci><ngl><lc><gn>Home</gn></lc></ngl><st>Group</st><sv1>Home</sv1></mnci></vm>");
  TRecordingTarget target;
  // Fails on the first of two computers, so a reader that went on after the failure would show up
  // as a line for P2.
  target.FailingPcID = "P1";
  EXPECT_THROW(TNetPcXmlRead(target).Update(), std::runtime_error);
  // Runs after the exception has left the other reader, and must still report its groups and mode
  // in full.
  TNetworkModeXmlRead(target).Update();
  EXPECT_EQ(target.Lines, (TLines{"group Home []", "mode Group [Home] []"}));
}

TEST_F(NetworkStore, TheReadersHoldTheXmlLock) {
  Load("<vm><mpi><pi>A</pi></mpi></vm>");
  // A target that, from another thread, tries the lock while it is
  // called.
  class TLockProbe final : public TNetworkStoreReadTarget {
  public:
    // Keeps a reference to the mutex of the store, so the probe must not be used after another
    // Load or Open.
    explicit TLockProbe(std::recursive_mutex &Lock) : Lock(Lock) {}
    void ReadMyPcInfo(const TMyPcInfoSetParams &) override { Probe(); }
    void FirstSetMyPcInfo(const TMyPcInfoSetParams &) override { Probe(); }
    void ReadIsPortMapOK(bool) override { Probe(); }
    void ReadNetPc(const std::string &, const std::string &) override { Probe(); }
    void ReadNetPcSocket(const std::string &, const std::string &, const std::string &,
                         bool) override {}
    void ReadGroup(const std::string &, const std::string &) override {}
    void ReadPcConn(const std::string &, const std::string &) override {}
    void ReadNetworkMode(const std::string &, const std::string &, const std::string &) override {
      Probe();
    }
    // Probes counts the calls and Held those that found the lock taken. Comparing both keeps the
    // test from passing when the target was not called.
    int Probes = 0, Held = 0;

  private:
    void Probe() {
      ++Probes;
      // The lock is recursive, so a try from the reader's own thread would succeed even while it
      // is held. Only another thread can tell.
      std::thread other([this] {
        if (Lock.try_lock())
          Lock.unlock();
        else
          ++Held;
      });
      // Waiting here keeps the call inside the reader's lock until the try is over, and lets Held
      // be read later without a data race.
      other.join();
    }
    std::recursive_mutex &Lock;
  } probe(Store->getXmlLock());
  TMyPcXmlReadHandle(probe, [] { return FirstValues; }).Update();
  TNetworkModeXmlRead(probe).Update();
  // One call for this computer and one for the mode, which reads as Local. The document has no
  // ipm, so ReadIsPortMapOK adds no third.
  EXPECT_EQ(probe.Probes, 2);
  EXPECT_EQ(probe.Held, 2);
}

// ---- first values ------------------------------------------------------------

TEST(MyPcFirstInfo, AreTheProgramsIDTheHostTheLanAddressAndPortsForIt) {
  test::TTempFolder home;
  // Points the program's home at the temporary folder before the ID is asked for, so the test does
  // not use the real one. Declared after the folder, it is destroyed before it.
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  test::TFakeAddressEnvironment addresses;
  addresses.Host = "ann-desktop";
  addresses.Add("eth0", "10.1.2.3");
  addresses.Add("wlan0", "192.168.1.20");
  // Fetched before the first values are built; the comparisons below need later calls to give the
  // same ID.
  const std::string id = MyComputerID::get();
  ASSERT_EQ(id.size(), 8u);
  // The Internet port follows from the LAN port: 9595 gives 7595, which is 2000 lower.
  EXPECT_EQ(MyPcFirstInfo::get(addresses, "9595"),
            (TMyPcInfoSetParams{id, "ann-desktop", "192.168.1.20", "9595", "7595"}));
  // Zero is passed through as zero and not lowered like other ports, since it stands for a free
  // choice.
  EXPECT_EQ(MyPcFirstInfo::get(addresses, "0"),
            (TMyPcInfoSetParams{id, "ann-desktop", "192.168.1.20", "0", "0"}))
      << "any free LAN port: any free Internet port too";
}

} // namespace
} // namespace vm
