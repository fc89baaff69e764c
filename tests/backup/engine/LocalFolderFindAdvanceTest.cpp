// The listers that keep a waiting peer's connection alive: a listing that
// takes its time on the clock sends "<23>" from the folder and its
// subfolders, and lists exactly what the plain listers list.

#include "backup/engine/LocalFolderFindAdvance.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace vm {
namespace {

namespace fs = std::filesystem;
using namespace test;

class LocalFolderFindAdvance : public ::testing::Test {
protected:
  LocalFolderFindAdvance() {
    // 36 files over three levels: a listing of about 36 s of work.
    fs::create_directories(Temp / "sub/deep");
    for (int i = 0; i < 12; ++i) {
      WriteFileText(Temp / ("f" + std::to_string(i) + ".txt"), "x");
      WriteFileText(Temp / ("sub/g" + std::to_string(i) + ".txt.e_KEY"), "x");
      WriteFileText(Temp / ("sub/deep/h" + std::to_string(i) + ".txt"), "x");
    }
  }
  // The names listed by a deep listing of the folder.
  std::set<std::string> List(TLocalFolderFindHandle &Finder) {
    TScanFileHash files;
    TScanFolderHash folders;
    Finder.SetFolderPath(Temp.Path());
    Finder.SetScanFile(&files);
    Finder.SetScanFolder(&folders);
    Finder.SetDeepInfo(0, TLocalFolderFindHandle::DeepListMax);
    EXPECT_TRUE(Finder.Update());
    return Names(files, folders);
  }
  // The names listed below the folder, with their folder.
  static std::set<std::string> Names(const TScanFileHash &Files, const TScanFolderHash &Folders,
                                     const std::string &Prefix = "") {
    std::set<std::string> names;
    for (const auto &[name, file] : Files)
      names.insert(Prefix + name);
    for (const auto &[name, folder] : Folders)
      for (const std::string &inner :
           Names(*folder->ScanFileHash, *folder->ScanFolderHash, Prefix + name + "/"))
        names.insert(inner);
    return names;
  }

  TTempFolder Temp;
  TLoopbackSockets Sockets;
  TWorkClock Clock;
};

TEST_F(LocalFolderFindAdvance, ALongDeepListingKeepsThePeerWaitingFromEveryLevel) {
  auto peer = TFakePeer::Listen(TPeerScript().Expect("<23>").Expect("<23>").Expect("<23>"));
  auto socket = Sockets.Connect(peer->Port());
  THeatBeatHelper helper(*socket, Clock);
  TLocalFolderFindAdvanceHandle finder;
  finder.SetHeatBeatHelper(&helper);
  EXPECT_EQ(List(finder).size(), 36u);
  ASSERT_TRUE(peer->WaitDone(10s));
  EXPECT_TRUE(peer->Failures().empty()) << ::testing::PrintToString(peer->Failures());
}

TEST_F(LocalFolderFindAdvance, TheFilteringListerKeepsItsFilterInEverySubfolder) {
  auto peer = TFakePeer::Listen(TPeerScript().Expect("<23>").Expect("<23>").Expect("<23>"));
  auto socket = Sockets.Connect(peer->Port());
  THeatBeatHelper helper(*socket, Clock);
  TLocalFolderFilterFindAdvanceHandle finder;
  finder.SetHeatBeatHelper(&helper);
  finder.SetEncryptedInfo(true, ".e_KEY");
  const auto names = List(finder);
  EXPECT_EQ(names.size(), 12u) << "only the copies made with this password";
  EXPECT_TRUE(names.count("sub/g0.txt.e_KEY"));
  ASSERT_TRUE(peer->WaitDone(10s));
  EXPECT_TRUE(peer->Failures().empty()) << ::testing::PrintToString(peer->Failures());
}

} // namespace
} // namespace vm
