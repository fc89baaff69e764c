// The computer model: this computer, the known computers, the election
// record and the network settings.

#include "network/NetworkModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vm {
namespace {

// The whole record of one computer, read under the table's lock.
class TNetPcRecordReader final : public TNetPcItemAccessInfo {
public:
  using TNetPcItemAccessInfo::TNetPcItemAccessInfo;
  // The lookup has to come first, because NetPcInfo is read only after FindNetPcInfo reports a
  // match. The record is copied into the optional, so the caller can compare it after this reader
  // is gone, and an unknown ID gives nullopt instead of a record full of defaults.
  std::optional<TNetPcInfo> Read() {
    return FindNetPcInfo() ? std::optional(*NetPcInfo) : std::nullopt;
  }
};

// The reader is a temporary that ends with this statement, so what it holds on the table is given
// up before the caller runs its next writer.
std::optional<TNetPcInfo> ReadRecord(TMyNetPcInfo &data, const std::string &pcID) {
  return TNetPcRecordReader(data, pcID).Read();
}

// Update applies the name collected before it. For an ID already in the table the same call is a
// rename: the name changes and the other values stay.
void AddPc(TMyNetPcInfo &data, const std::string &pcID, const std::string &name) {
  TNetPcAddInfo add(data, pcID);
  add.SetPcName(name);
  add.Update();
}

// Address, port and LAN mark are collected first and reach the table together in Update. An ID
// that was never added is left unknown, so AddPc has to run before this.
void SetSocket(TMyNetPcInfo &data, const std::string &pcID, const std::string &ip,
               const std::string &port, bool isLanConn) {
  TNetPcSocketInfo socket(data, pcID);
  socket.SetSocket(ip, port);
  socket.SetIsLanConn(isLanConn);
  socket.Update();
}

// Uses EXPECT throughout, so one run reports all differing fields, with the label naming the table
// case. A field added to TNetPcInfo stays unchecked until it gets a line here.
void ExpectRecord(const TNetPcInfo &got, const TNetPcInfo &want, const std::string &label) {
  EXPECT_EQ(got.PcID, want.PcID) << label;
  EXPECT_EQ(got.PcName, want.PcName) << label;
  EXPECT_EQ(got.Ip, want.Ip) << label;
  EXPECT_EQ(got.Port, want.Port) << label;
  EXPECT_EQ(got.DeviceType, want.DeviceType) << label;
  EXPECT_EQ(got.IsLanConn, want.IsLanConn) << label;
  EXPECT_EQ(got.IsConnect, want.IsConnect) << label;
  EXPECT_EQ(got.CanConnectTo, want.CanConnectTo) << label;
  EXPECT_EQ(got.CanConnectFrom, want.CanConnectFrom) << label;
  EXPECT_EQ(got.IsActivate, want.IsActivate) << label;
  EXPECT_EQ(got.IsOnline, want.IsOnline) << label;
  EXPECT_EQ(got.IsServer, want.IsServer) << label;
}

// A known computer with every value away from its default.
void MakeKnown(TMyNetPcInfo &data) {
  // The add has to be first, since the other writers skip an ID the table does not hold. It also
  // sets IsActivate.
  AddPc(data, "A", "Ann");
  SetSocket(data, "A", "10.0.0.5", "9595", true);
  // IsConnect has no writer of its own in this function; KnownRecord expects it true as a side
  // effect of these updates.
  TNetPcOnlineInfo(data, "A").Update();
  TNetPcServerInfo(data, "A").Update();
  TNetPcSetDeviceTypeInfo type(data, "A");
  type.SetDeviceType("mac");
  type.Update();
  TNetPcSetCanConnectToInfo to(data, "A");
  // A new record starts with both reach flags true, so false is the value away from the default,
  // here and for the other direction below.
  to.SetCanConnectTo(false);
  to.Update();
  TNetPcSetCanConnectFromInfo from(data, "A");
  from.SetCanConnectFrom(false);
  from.Update();
}

// The values MakeKnown leaves behind, so the two must be changed together. The seven flags at the
// end are filled by position, and reordering the bools of the struct would still compile.
TNetPcInfo KnownRecord() {
  return {"A", "Ann", "10.0.0.5", "9595", "mac", true, true, false, false, true, true, true};
}

class KnownComputer : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so what one test changes in Data does not reach
  // the next.
  void SetUp() override { MakeKnown(Data); }
  TMyNetPcInfo Data;
};

TEST(ComputerWriters, EachWriterChangesItsValuesOfAKnownComputerAndNothingForAnUnknownOne) {
  // Write runs one writer on the table for a given ID, and Change makes the same edit on the
  // expected record. Fields that Change leaves alone are thereby checked to be untouched.
  struct TCase {
    std::string Name;
    std::function<void(TMyNetPcInfo &, const std::string &)> Write;
    std::function<void(TNetPcInfo &)> Change;
  };
  // The values written differ from those of MakeKnown, such as port 7600 against 9595 or type ios
  // against mac, so a writer that did nothing would fail its case.
  const std::vector<TCase> cases = {
      {"socket",
       [](TMyNetPcInfo &d, const std::string &id) { SetSocket(d, id, "84.1.2.3", "7600", false); },
       [](TNetPcInfo &pc) {
         // IsConnect is not listed because it is already true in the known record and a new socket
         // keeps it so.
         pc.Ip = "84.1.2.3";
         pc.Port = "7600";
         pc.IsLanConn = false;
       }},
      {"can connect to",
       [](TMyNetPcInfo &d, const std::string &id) {
         TNetPcSetCanConnectToInfo w(d, id);
         w.SetCanConnectTo(true);
         w.Update();
       },
       [](TNetPcInfo &pc) { pc.CanConnectTo = true; }},
      {"can connect from",
       [](TMyNetPcInfo &d, const std::string &id) {
         TNetPcSetCanConnectFromInfo w(d, id);
         w.SetCanConnectFrom(true);
         w.Update();
       },
       [](TNetPcInfo &pc) { pc.CanConnectFrom = true; }},
      {"device type",
       [](TMyNetPcInfo &d, const std::string &id) {
         TNetPcSetDeviceTypeInfo w(d, id);
         w.SetDeviceType("ios");
         w.Update();
       },
       [](TNetPcInfo &pc) { pc.DeviceType = "ios"; }},
      {"offline", [](TMyNetPcInfo &d, const std::string &id) { TNetPcOfflineInfo(d, id).Update(); },
       [](TNetPcInfo &pc) {
         // Going offline does more than clear the online mark: server, seen and connected go too,
         // and both reach flags return to true, the state of a new record. Name, address, port,
         // device type and LAN mark survive.
         pc.IsOnline = pc.IsServer = pc.IsActivate = pc.IsConnect = false;
         pc.CanConnectTo = pc.CanConnectFrom = true;
       }},
      {"add again",
       [](TMyNetPcInfo &d, const std::string &id) { AddPc(d, id, "Ann's laptop"); },
       [](TNetPcInfo &pc) { pc.PcName = "Ann's laptop"; }},
  };
  for (const auto &c : cases) {
    // A new table for each case keeps one writer's changes out of the next comparison.
    TMyNetPcInfo data;
    MakeKnown(data);
    c.Write(data, "A");
    TNetPcInfo want = KnownRecord();
    c.Change(want);
    auto got = ReadRecord(data, "A");
    // ASSERT is needed because the next line dereferences the optional. A failure here ends the
    // whole test, not just this case.
    ASSERT_TRUE(got) << c.Name;
    ExpectRecord(*got, want, c.Name);

    // Adding is the one writer in the table that is meant to create a record, so the unknown ID
    // check does not apply to it.
    if (c.Name == "add again")
      continue;
    // The read shows that Z was not created, and the count of 1 would also reveal a stray record
    // stored under some other ID.
    c.Write(data, "Z");
    EXPECT_FALSE(ReadRecord(data, "Z")) << c.Name << " made an unknown computer known";
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(data), 1) << c.Name;
  }
}

TEST_F(KnownComputer, OnlineAndServerMarksAreSetOnlyForAKnownComputer) {
  // The fixture already has both marks set, so they are cleared first; otherwise the true results
  // below would prove nothing. This also clears IsActivate, which going online again does not
  // restore.
  TNetPcOfflineInfo(Data, "A").Update();
  TNetPcOnlineInfo(Data, "A").Update();
  TNetPcServerInfo(Data, "A").Update();
  TNetPcOnlineInfo(Data, "Z").Update();
  TNetPcServerInfo(Data, "Z").Update();
  auto got = ReadRecord(Data, "A");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->IsOnline);
  EXPECT_TRUE(got->IsServer);
  EXPECT_FALSE(got->IsActivate) << "only an add marks a computer seen";
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(Data), 1);
}

TEST_F(KnownComputer, EachReaderAnswersFromTheRecordAndWithItsDefaultForAnUnknownOne) {
  using TRead = std::function<std::string(TMyNetPcInfo &, const std::string &)>;
  // Adapts a reader that returns text to the common TRead form, so all the readers fit into one
  // table.
  auto text = [](std::string (*read)(TMyNetPcInfo &, const std::string &)) -> TRead {
    return [read](TMyNetPcInfo &d, const std::string &id) { return read(d, id); };
  };
  // Turns a flag into yes or no, so its answer can be compared as text like the others.
  auto flag = [](bool (*read)(TMyNetPcInfo &, const std::string &)) -> TRead {
    return [read](TMyNetPcInfo &d, const std::string &id) { return read(d, id) ? "yes" : "no"; };
  };
  std::vector<std::string> asked;
  TIsLanIp isLanIp = [&asked](const std::string &ip) {
    asked.push_back(ip);
    return false;
  };
  struct TCase {
    std::string Name;
    TRead Read;
    // For an unknown ID the name falls back to the ID itself, while address and port are empty.
    std::string Known, Unknown;
  };
  // Both reach flags read no in both columns for different reasons: A has false stored, while Z
  // has no record. The unknown default is thus the opposite of the true that a new record starts
  // with.
  const std::vector<TCase> cases = {
      {"name", text(MyNetPcInfoReadUtil::ReadName), "Ann", "Z"},
      {"ip", text(MyNetPcInfoReadUtil::ReadIp), "10.0.0.5", ""},
      {"port", text(MyNetPcInfoReadUtil::ReadPort), "9595", ""},
      {"online", flag(MyNetPcInfoReadUtil::ReadIsOnline), "yes", "no"},
      {"connect", flag(MyNetPcInfoReadUtil::ReadIsConnect), "yes", "no"},
      {"can connect to", flag(MyNetPcInfoReadUtil::ReadIsCanConnectTo), "no", "no"},
      {"can connect from", flag(MyNetPcInfoReadUtil::ReadIsCanConnectFrom), "no", "no"},
      {"mac", flag(MyNetPcInfoReadUtil::ReadIsMac), "yes", "no"},
      {"ios", flag(MyNetPcInfoReadUtil::ReadIsIos), "no", "no"},
      {"lan pc",
       [&](TMyNetPcInfo &d, const std::string &id) {
         return MyNetPcInfoReadUtil::ReadIsLanPc(d, id, isLanIp) ? "yes" : "no";
       },
       "no", "yes"},
      {"destination online",
       [](TMyNetPcInfo &d, const std::string &id) {
         // A destination is the computer ID, a colon and a path, so A becomes "A:/srv" and the
         // answer is that computer's online mark.
         return MyNetPcInfoReadUtil::ReadDesIsOnline(d, id + ":/srv") ? "yes" : "no";
       },
       "yes", "no"},
      {"destination shown",
       [](TMyNetPcInfo &d, const std::string &id) {
         // The ID part is replaced by the computer's name and the path is put in brackets. Z has
         // no name to show, so its ID stands in for it.
         return MyNetPcInfoReadUtil::ReadDesItemShow(d, id + ":/srv/Vaultmoor.Storage");
       },
       "Ann ( /srv/Vaultmoor.Storage )", "Z ( /srv/Vaultmoor.Storage )"},
  };
  for (const auto &c : cases) {
    // The LAN row runs once for A and once for Z, which the check on asked after the loop depends
    // on.
    EXPECT_EQ(c.Read(Data, "A"), c.Known) << c.Name;
    EXPECT_EQ(c.Read(Data, "Z"), c.Unknown) << c.Name;
  }
  // One entry means that A's address was tested once and that Z was answered without calling the
  // LAN test at all.
  EXPECT_EQ(asked, std::vector<std::string>{"10.0.0.5"}) << "the LAN test is asked for the stored address only";
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(Data, "10.0.0.6"), "");
}

TEST(UnknownComputer, AnAddMakesItKnownWithTheDefaultsOfANewRecord) {
  TMyNetPcInfo data;
  AddPc(data, "B", "Bob");
  auto got = ReadRecord(data, "B");
  ASSERT_TRUE(got);
  // The reach flags start true, so a computer counts as reachable until a writer says otherwise.
  // IsActivate is true because the add itself marks the computer as seen.
  ExpectRecord(*got, {"B", "Bob", "", "", "", false, false, true, true, true, false, false}, "new");
}

TEST(KnownComputers, TheTableKeepsTheOrderInWhichComputersWereMet) {
  TMyNetPcInfo data;
  // The IDs are deliberately out of alphabetical order: a table sorted by ID would put A1 first
  // and fail the comparison.
  const std::vector<std::string> ids = {"K7", "B2", "Z9", "A1", "M5", "C3", "Y8", "D4"};
  for (const auto &id : ids)
    AddPc(data, id, "pc " + id);
  // Renaming an early one does not move it.
  AddPc(data, "K7", "renamed");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(data), ids);

  TNetPcOfflineInfo(data, "Z9").Update();
  std::vector<std::string> seen = ids;
  // Z9 is at index 2, and it should drop out of the list without disturbing the order of the rest.
  seen.erase(seen.begin() + 2);
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(data), seen);
  // Going offline hides a computer from the active list but does not delete its record, so the
  // count stays at 8.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(data), 8);

  // M5 is marked before B2, yet the list must give B2 first, because it follows the order of the
  // table and not the order of marking.
  for (const char *id : {"M5", "B2"}) {
    TNetPcSetDeviceTypeInfo type(data, id);
    type.SetDeviceType("ios");
    type.Update();
  }
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIosList(data), (std::vector<std::string>{"B2", "M5"}));
}

TEST(KnownComputers, TheServerIsTheOneMarkedAsServerUntilItGoesOffline) {
  TMyNetPcInfo data;
  for (const char *id : {"K7", "B2", "Z9"})
    AddPc(data, id, std::string("pc ") + id);
  // No computer is marked yet, and an empty ID is the answer for having no server.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadServerPcID(data), "");
  TNetPcServerInfo(data, "Z9").Update();
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadServerPcID(data), "Z9");
  TNetPcOfflineInfo(data, "Z9").Update();
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadServerPcID(data), "");
  // Marking an ID that was never added must neither create a record nor name a server.
  TNetPcServerInfo(data, "unknown").Update();
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadServerPcID(data), "");
}

TEST(KnownComputers, TheNameByAddressIsThatOfTheLastOneMetWithIt) {
  TMyNetPcInfo data;
  for (const char *id : {"K7", "B2", "Z9", "A1"})
    AddPc(data, id, std::string("pc ") + id);
  // Three computers end up sharing 192.168.1.20. They were met as K7, B2, Z9, so Z9 gives the
  // name, although K7 is the last to have its socket written.
  SetSocket(data, "Z9", "192.168.1.20", "9595", true);
  SetSocket(data, "B2", "192.168.1.20", "9595", true);
  SetSocket(data, "A1", "192.168.1.21", "9595", true);
  SetSocket(data, "K7", "192.168.1.20", "9595", true);
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(data, "192.168.1.20"), "pc Z9");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(data, "192.168.1.21"), "pc A1");
  // This address is a prefix of both stored ones, so an empty answer shows that the whole text has
  // to match.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(data, "192.168.1.2"), "");
}

// ---- the election record --------------------------------------------------

TEST(MasterInfo, TheCandidateWithMoreLinksThenTheEarlierStartThenTheLargerNumberWins) {
  struct TCase {
    std::string Name;
    // A candidate is its ID, link count, start time and number, in that order. A later criterion
    // is looked at only when the earlier ones are equal, and a full tie leaves the current best in
    // place.
    std::vector<TMasterInfoAddParams> Candidates;
    std::string Winner;
  };
  // This computer: no links, started at day 100, number 500.
  const std::vector<TCase> cases = {
      {"no candidate", {}, "ME"},
      {"own ID ignored", {{"ME", 9, TDateTime(1), 999999}}, "ME"},
      {"more links", {{"B", 1, TDateTime(200), 0}}, "B"},
      {"more links win over an earlier start",
       {{"B", 1, TDateTime(200), 0}, {"C", 0, TDateTime(50), 999}}, "B"},
      {"earlier start", {{"B", 0, TDateTime(99.5), 0}}, "B"},
      {"later start", {{"B", 0, TDateTime(100.5), 999}}, "ME"},
      {"larger number", {{"B", 0, TDateTime(100), 501}}, "B"},
      {"smaller number", {{"B", 0, TDateTime(100), 499}}, "ME"},
      {"full tie keeps this computer", {{"B", 0, TDateTime(100), 500}}, "ME"},
      {"full tie keeps the first",
       {{"B", 2, TDateTime(50), 7}, {"C", 2, TDateTime(50), 7}}, "B"},
      {"counts compare signed", {{"B", -1, TDateTime(1), 999}}, "ME"},
      {"the best of three",
       {{"B", 1, TDateTime(90), 1}, {"C", 1, TDateTime(80), 1}, {"D", 1, TDateTime(80), 2}},
       "D"},
  };
  // In the case with three candidates, B beats this computer with 1 link to 0, C beats B by
  // starting on day 80 instead of 90, and D equals C in both but wins with number 2 against 1. A
  // count of -1 must lose to 0, which it would not if compared as unsigned.
  for (const auto &c : cases) {
    TPcInfo me;
    me.PcID.Set("ME");
    // The number comes before the start time here, the reverse of their order in a candidate.
    me.SetSortInfo(500, TDateTime(100));
    TMasterInfo master(me);
    // The reset puts this computer in as the first best with no links. It has to run before the
    // candidates are added, since it would throw away a winner found earlier.
    master.ResetMasterPc();
    for (const auto &candidate : c.Candidates)
      master.AddItem(candidate);
    EXPECT_EQ(master.getMaxPcID(), c.Winner) << c.Name;
  }
}

TEST(MasterInfo, AResetMakesThisComputerTheBestAgain) {
  TPcInfo me;
  me.PcID.Set("ME");
  me.SetSortInfo(500, TDateTime(100));
  TMasterInfo master(me);
  master.ResetMasterPc();
  master.AddItem({"B", 3, TDateTime(10), 1});
  // Makes sure B really took the lead; without that the second reset would have nothing to undo.
  ASSERT_EQ(master.getMaxPcID(), "B");
  master.ResetMasterPc();
  // All four values are compared, so a reset that restored the ID but kept B's 3 links or its
  // start day would be noticed.
  TMasterInfoAddParams best = master.getMaxInfo();
  EXPECT_EQ(best.PcID, "ME");
  EXPECT_EQ(best.ClientCount, 0);
  EXPECT_EQ(best.StartTime, TDateTime(100));
  EXPECT_EQ(best.RanNum, 500);
}

// ---- this computer --------------------------------------------------------

TEST(PcInfo, ReadersSeeTheOldOrTheNewTextOfAFieldNeverAMix) {
  TPcInfo pc;
  // The texts differ in both letter and length, so a mix of the two equals neither. They are also
  // far longer than the small buffer inside a typical std::string.
  const std::string first(200, 'a'), second(300, 'b');
  TSharedText *fields[] = {&pc.PcID, &pc.PcName, &pc.LanIp, &pc.InternetPort};
  // Filled before any thread starts, or a reader could meet the initial text and count it as torn.
  for (auto *field : fields)
    field->Set(first);
  // Four reader threads may add to this at once, so the count has to be atomic.
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // Adding t shifts the threads against one another, so writers and readers keep meeting on
        // all four fields. Odd rounds write the first text and even rounds the second.
        fields[(t + i) % 4]->Set(i % 2 ? first : second);
        // The values written run from 0 to 2999, so a negative number or time can never be a
        // proper reading.
        pc.SetSortInfo(i, TDateTime(i));
      }
    });
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // One copy is taken and then compared twice. Calling get for each comparison could let a
        // write fall in between and report a mix that never was.
        std::string text = fields[(t + i) % 4]->get();
        if (text != first && text != second)
          ++torn;
        // Number and time are fetched by separate calls, so each is judged alone; the two may come
        // from different writes.
        if (pc.getRanNum() < 0 || pc.getStartTime().getValue() < 0)
          ++torn;
      }
    });
  // Joining ends all writes to torn before it is read.
  for (auto &thread : threads)
    thread.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(NetworkModel, StartUpGivesThisComputerItsStartTimeAndANumberBelowAMillion) {
  // The manual clock is set from the local time 07:08:09 on 6 May 2024, so the start time can be
  // compared exactly.
  TManualClock clock(0, TDateTime::Encode(2024, 5, 6, 7, 8, 9).ToLocalPoint());
  TNetworkModel model;
  model.SetStartSortInfo(clock);
  EXPECT_EQ(model.PcInfo.getStartTime(), TDateTime::Encode(2024, 5, 6, 7, 8, 9));
  // The number is not predictable, so just its range is checked, with MaxRanNum itself allowed.
  EXPECT_GE(model.PcInfo.getRanNum(), 0);
  EXPECT_LE(model.PcInfo.getRanNum(), TPcInfo::MaxRanNum);
  // The election record starts from this computer.
  model.PcInfo.PcID.Set("ME");
  // The reset takes the number from PcInfo, so it has to come after SetStartSortInfo for the two
  // to agree.
  model.MasterInfo.ResetMasterPc();
  EXPECT_EQ(model.MasterInfo.getMaxInfo().RanNum, model.PcInfo.getRanNum());
}

// ---- network settings -----------------------------------------------------

void AddGroup(TMyNetworkConnInfo &data, const std::string &name, const std::string &password) {
  TNetworkGroupAddInfo add(data, name);
  add.SetPassword(password);
  add.Update();
}

TEST(NetworkSettings, AGroupIsAddedOnceAndKeepsItsPasswordUntilItIsSet) {
  TMyNetworkConnInfo data;
  AddGroup(data, "Home", "one");
  // The second add of Home is ignored and the password stays "one". Names are compared with case,
  // so home is a group of its own.
  AddGroup(data, "Home", "two");
  AddGroup(data, "home", "three");
  EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(data, "Home"), "one");
  EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(data, "home"), "three");
  // A missing group reads as an empty password, so ReadIsExist is what tells it from a group that
  // has none.
  EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(data, "Office"), "");

  TNetworkGroupSetPasswordInfo set(data, "Home");
  set.SetPassword("four");
  set.Update();
  // Setting a password changes an existing group and never adds one.
  TNetworkGroupSetPasswordInfo setUnknown(data, "Office");
  setUnknown.SetPassword("x");
  setUnknown.Update();
  EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(data, "Home"), "four");
  EXPECT_FALSE(NetworkGroupInfoReadUtil::ReadIsExist(data, "Office"));

  // One removal removes it: it was there once.
  TNetworkGroupRemoveInfo(data, "Home").Update();
  EXPECT_FALSE(NetworkGroupInfoReadUtil::ReadIsExist(data, "Home"));
  // Removal compares with case as well, so home outlives Home.
  EXPECT_TRUE(NetworkGroupInfoReadUtil::ReadIsExist(data, "home"));
}

TEST(NetworkSettings, ADirectConnectionIsAddedOnceAndFoundByBothDomainAndPort) {
  TMyNetworkConnInfo data;
  TNetworkPcConnAddInfo(data, "nas.local", "9595").Update();
  // The repeat must be dropped. Were it stored twice, the single removal below would leave one
  // behind and the check after it would fail.
  TNetworkPcConnAddInfo(data, "nas.local", "9595").Update();
  TNetworkPcConnAddInfo(data, "nas.local", "9596").Update();
  EXPECT_TRUE(NetworkConnToPcInfoReadUtil::ReadIsExist(data, "nas.local", "9595"));
  // The domain is compared as stored, with case, although DNS itself treats both spellings as the
  // same host.
  EXPECT_FALSE(NetworkConnToPcInfoReadUtil::ReadIsExist(data, "NAS.local", "9595"));
  TNetworkPcConnRemoveInfo(data, "nas.local", "9595").Update();
  EXPECT_FALSE(NetworkConnToPcInfoReadUtil::ReadIsExist(data, "nas.local", "9595"));
  // The same domain with another port is a separate entry and is untouched by the removal.
  EXPECT_TRUE(NetworkConnToPcInfoReadUtil::ReadIsExist(data, "nas.local", "9596"));
}

TEST(NetworkSettings, TheModeStartsLocalAndIsSetAndReadAsAWhole) {
  TMyNetworkConnInfo data;
  // The mode is a type with two values, and a new table holds Local with both values empty.
  EXPECT_EQ(NetworkModeInfoReadUtil::ReadNetworkMode(data), (TNetworkModeInfo{"Local", "", ""}));
  TNetworkModeSetInfo set(data);
  // All three parts are replaced in one update, so no value of the previous mode can linger. The
  // ConnPc constant reads back as the text "ConnPc".
  set.SetNetworkMode({NetworkSelectType::ConnPc, "nas.local", "9595"});
  set.Update();
  EXPECT_EQ(NetworkModeInfoReadUtil::ReadNetworkMode(data),
            (TNetworkModeInfo{"ConnPc", "nas.local", "9595"}));
}

} // namespace
} // namespace vm
