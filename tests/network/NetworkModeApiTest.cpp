// Joining a group, connecting to one computer and the network menu's
// clicks: what is stored, what is selected and when the network restarts.

#include "network/NetworkModeApi.h"

#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace vm {
namespace {

using test::TTestOps;
using TLines = std::vector<std::string>;

// What an operation stored and whether it restarted the network.
TLines StoreAndRestarts(test::TRecordingOutlets &outlets) {
  TLines lines;
  // rfind with position 0 matches only at the start of the line, so this is a prefix test. Changes
  // to the views are left out and the order of the rest is kept, because the tests also check that
  // the restart comes last.
  for (const auto &line : outlets.Lines())
    if (line.rfind("store", 0) == 0 || line == "restart")
      lines.push_back(line);
  return lines;
}

// Reads the mode back from the model, so that a test sees what was really stored there as well as
// what was reported to the outlets.
TNetworkModeInfo Mode(TTestOps &ops) {
  return NetworkModeInfoReadUtil::ReadNetworkMode(ops.Model.NetworkConnInfo);
}

// Joining compares both group and password with what is stored. A password is written only if it
// differs, and the mode is stored before the restart so that the network comes up in the new one.
TEST(JoinAGroup, StoresWhatChangedAndRestartsUnlessTheGroupIsSelectedWithThatPassword) {
  struct TCase {
    const char *Name;
    std::string Group, Password;
    TLines Steps;
    TNetworkModeInfo ModeAfter;
  };
  // Before each case G is selected with "pw" and K is known with "kpw" but not selected. Only G
  // with "pw" needs no step at all. Passwords compare exactly, so "PW" counts as a new one.
  const TCase cases[] = {
      {"the selected group with its password", "G", "pw", {}, {"Group", "G", ""}},
      {"the selected group with a new password",
       "G",
       "new",
       {"store SetGroupPassword G,new", "store SetNetworkMode Group,G,", "restart"},
       {"Group", "G", ""}},
      {"a new group",
       "H",
       "hpw",
       {"store AddGroup H,hpw", "store SetNetworkMode Group,H,", "restart"},
       {"Group", "H", ""}},
      {"a known group not selected",
       "K",
       "kpw",
       {"store SetNetworkMode Group,K,", "restart"},
       {"Group", "K", ""}},
      {"a password that differs only in case", "G", "PW",
       {"store SetGroupPassword G,PW", "store SetNetworkMode Group,G,", "restart"},
       {"Group", "G", ""}},
  };
  for (const auto &c : cases) {
    TTestOps ops;
    NetworkModeApi::AddGroup(ops.Ops, "G", "pw");
    NetworkModeApi::AddGroup(ops.Ops, "K", "kpw");
    NetworkModeApi::SelectGroup(ops.Ops, "G");
    // Drops what the preparation stored, so that the steps below are those of the join alone.
    ops.Outlets.Clear();
    NetworkModeApi::JoinAGroup(ops.Ops, c.Group, c.Password);
    EXPECT_EQ(StoreAndRestarts(ops.Outlets), c.Steps) << c.Name;
    EXPECT_EQ(Mode(ops), c.ModeAfter) << c.Name;
    EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(ops.Model.NetworkConnInfo, c.Group),
              c.Password)
        << c.Name;
  }
}

// The group and its password are already known, so neither is stored again. The mode is still the
// local network, and that alone is reason enough to restart.
TEST(JoinAGroup, InLanModeTheKnownGroupIsSelectedAndTheNetworkRestarts) {
  TTestOps ops;
  NetworkModeApi::AddGroup(ops.Ops, "G", "pw");
  ops.Outlets.Clear();
  NetworkModeApi::JoinAGroup(ops.Ops, "G", "pw");
  EXPECT_EQ(StoreAndRestarts(ops.Outlets), (TLines{"store SetNetworkMode Group,G,", "restart"}));
}

// An address is its host and port together: h.lan at 7001 is a new entry although h.lan at 7000 is
// known and selected.
TEST(ConnToAPc, AddsTheAddressOnceAndRestartsUnlessItIsSelected) {
  struct TCase {
    const char *Name;
    std::string Domain, Port;
    TLines Steps;
  };
  const TCase cases[] = {
      {"the selected address", "h.lan", "7000", {}},
      {"a new address",
       "k.lan",
       "8000",
       {"store AddPcConn k.lan,8000", "store SetNetworkMode ConnPc,k.lan,8000", "restart"}},
      {"the selected host at another port",
       "h.lan",
       "7001",
       {"store AddPcConn h.lan,7001", "store SetNetworkMode ConnPc,h.lan,7001", "restart"}},
      {"a known address not selected",
       "m.lan",
       "9000",
       {"store SetNetworkMode ConnPc,m.lan,9000", "restart"}},
  };
  for (const auto &c : cases) {
    TTestOps ops;
    NetworkModeApi::AddConnToPc(ops.Ops, "h.lan", "7000");
    NetworkModeApi::AddConnToPc(ops.Ops, "m.lan", "9000");
    NetworkModeApi::SelectConnToPc(ops.Ops, "h.lan", "7000");
    ops.Outlets.Clear();
    NetworkModeApi::ConnToAPc(ops.Ops, c.Domain, c.Port);
    EXPECT_EQ(StoreAndRestarts(ops.Outlets), c.Steps) << c.Name;
    EXPECT_EQ(Mode(ops), (TNetworkModeInfo{"ConnPc", c.Domain, c.Port})) << c.Name;
    // Connecting again changes nothing more.
    ops.Outlets.Clear();
    NetworkModeApi::ConnToAPc(ops.Ops, c.Domain, c.Port);
    // Checks all lines and not just stores and restarts, so a repeated connect may not touch the
    // views either.
    EXPECT_TRUE(ops.Outlets.Lines().empty()) << c.Name;
  }
  // Going back to the local network keeps the address in the list. The second connect therefore
  // adds nothing, but it does select and restart again.
  TTestOps ops;
  NetworkModeApi::ConnToAPc(ops.Ops, "k.lan", "8000");
  NetworkModeApi::EnterLan(ops.Ops);
  NetworkModeApi::ConnToAPc(ops.Ops, "k.lan", "8000");
  EXPECT_EQ(ops.Outlets.Lines("store AddPcConn"), TLines{"store AddPcConn k.lan,8000"});
  // One restart for each connect and one for EnterLan between them.
  EXPECT_EQ(ops.Links.RestartCount(), 3u);
}

// The image of the clicked entry decides between entering and asking. No group or address is
// stored or selected beforehand, so the handlers have nothing else to go by.
TEST(NetworkMenu, AnEntryNotSelectedIsEnteredAndTheSelectedOneRestartsOnceConfirmed) {
  constexpr int Selected = TNetworkMenuItem::SelectedImage;
  constexpr int NotSelected = TNetworkMenuItem::NoImage;
  const std::string ask = std::string("ask ") + NetworkModeApi::RestartQuestion;
  struct TCase {
    const char *Name;
    bool IsGroupEntry;
    TNetworkMenuItem Sender;
    bool Answer;
    TLines Steps;
  };
  // The answer is set against the expected result where it should not matter. The unselected group
  // has No and restarts all the same, and the captions that cannot be split have Yes and still do
  // nothing.
  const TCase cases[] = {
      {"a group", true, {"G", NotSelected}, false, {"store SetNetworkMode Group,G,", "restart"}},
      {"the selected group, Yes", true, {"G", Selected}, true, {ask, "restart"}},
      {"the selected group, No", true, {"G", Selected}, false, {ask}},
      {"an address",
       false,
       {"h.lan:7000", NotSelected},
       false,
       {"store SetNetworkMode ConnPc,h.lan,7000", "restart"}},
      {"an address with a second colon", false, {"a:b:c", NotSelected}, true, {}},
      {"a caption without a colon", false, {"h.lan", NotSelected}, true, {}},
      {"the selected address, Yes", false, {"h.lan:7000", Selected}, true, {ask, "restart"}},
      {"the selected address, No", false, {"h.lan:7000", Selected}, false, {ask}},
  };
  for (const auto &c : cases) {
    TTestOps ops;
    ops.Outlets.Answer = c.Answer;
    if (c.IsGroupEntry)
      NetworkModeApi::PmSelectGroupFace(ops.Ops, c.Sender);
    else
      NetworkModeApi::PmSelectConnToPcFace(ops.Ops, c.Sender);
    TLines steps;
    // Leaves out the view changes but keeps the question, whose place before the restart matters.
    for (const auto &line : ops.Outlets.Lines())
      if (line.rfind("face", 0) != 0)
        steps.push_back(line);
    EXPECT_EQ(steps, c.Steps) << c.Name;
  }
}

// The mark is posted for both states, so switching the setting off also reaches the view. Exactly
// one change is posted each time.
TEST(NetworkMode, TheSecurityMarkFollowsTheSecurityIDSetting) {
  TTestOps ops;
  for (bool isCloudSafe : {true, false}) {
    ops.Links.IsCloudSafe = isCloudSafe;
    ops.Outlets.Clear();
    NetworkModeApi::RefreshSecurity(ops.Ops);
    EXPECT_EQ(ops.Outlets.Faces(), (std::vector<TNetworkFace>{
                                       {"TSbNetworkSecuritySetFace",
                                        {NetworkFace::Flag(isCloudSafe)}}}));
  }
}

} // namespace
} // namespace vm
