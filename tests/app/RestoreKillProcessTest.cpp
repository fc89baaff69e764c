// A real program backs up a local item while it holds a restore job part
// of the way through, and is killed with SIGKILL once the store on disk
// lists the completed copy: the next start reads the copy and the job,
// with its completed size, resume mark and chosen kept edition, and keeps
// them across its clean exit.

#include "foundation/MyEncrypt.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
using test::TStoreFile;

constexpr auto RunTime = 60s;

class RestoreKillProcess : public ::testing::Test {
protected:
  RestoreKillProcess() {
    std::filesystem::create_directories(Home);
    std::filesystem::create_directories(Des);
    std::filesystem::create_directories(Source);
    test::WriteFileText(Source + "/a.txt", "hello");
    // An unfinished local item, which the program backs up at once, its
    // destination in the restorable copies' list (as adding it left it),
    // and a restore job part of the way through.
    test::WriteFileText(
        Home + "/MyInfo.dat",
        "<vm><mbif><dil><lc><did>" + Des + "</did><dit>Local</dit><bil><lc><bp>" + Source +
            "</bp><if>0</if><ic>0</ic></lc></bil></lc></dil></mbif>"
            "<mrdi><rdl><lc><rp>" + Source + "</rp><ro>My Computer</ro><rf>" + Away +
            "</rf><if>0</if><ic>0</ic><OwnerName>My Computer</OwnerName><fc>3</fc>"
            "<fs>9000</fs><cs>5000</cs><id>0</id><en>0</en><ie>-1</ie><pd>" +
            MyEncrypt::EncodeStr("s3cret") + "</pd><sp>" + Target +
            "</sp><rdt>l</rdt><sdcl><lc><fp>" + Source +
            "/a.txt</fp><fs>5</fs><ft>46000.25</ft></lc></sdcl><fei><lc><fp>" + Source +
            "/b.txt</fp><en>2</en></lc></fei></lc></rdl><rsl><lc><diid>" + Des +
            "</diid></lc></rsl></mrdi></vm>");
  }

  std::unique_ptr<TChildProcess> Start() {
    return test::StartProgram(Root.Path(), Home, {"h"},
                              {{"VAULTMOOR_LISTEN_ADDRESS", "127.0.0.1"},
                               {"VAULTMOOR_DISCOVERY_PORT", "0"}});
  }

  TStoreFile Store() const { return TStoreFile(Home + "/MyInfo.dat"); }

  bool IsCopyStored() const {
    return Store().Has("/vm/mrdi/rsl/lc[diid=$des]/rsil/lc[bp=$bp and oid='My Computer']",
                       {{"des", Des}, {"bp", Source}});
  }

  // The job with everything it had before the kill.
  void ExpectJobStored(const std::string &when) const {
    const TStoreFile store = Store();
    ASSERT_TRUE(store.getIsRead()) << when;
    const std::string job = "/vm/mrdi/rdl/lc[rp=$rp and ro='My Computer' and rf=$rf]";
    const TStoreFile::TVariables key{{"rp", Source}, {"rf", Away}};
    EXPECT_EQ(store.Text(job + "/cs", key), "5000") << when;
    EXPECT_EQ(store.Text(job + "/fs", key), "9000") << when;
    EXPECT_EQ(store.Text(job + "/sp", key), Target) << when;
    EXPECT_EQ(store.Text(job + "/sdcl/lc/fp", key), Source + "/a.txt") << when;
    EXPECT_EQ(store.Text(job + "/fei/lc/en", key), "2") << when;
    EXPECT_EQ(MyEncrypt::DecodeStr(store.Text(job + "/pd", key)), "s3cret") << when;
  }

  test::TTempFolder Root;
  const std::string Home = Root / "data";
  const std::string Source = Root / "docs";
  const std::string Des = Root / "dest";
  const std::string Target = Root / "restored";
  // The restore job's destination: a drive that is not attached, so the
  // start-up's restart of unfinished jobs finds nothing to restore and
  // leaves the job as it was, whatever the backup is doing meanwhile.
  const std::string Away = Root / "unplugged";
};

TEST_F(RestoreKillProcess, AKilledProgramKeepsItsRestorableCopyAndItsRestoreJob) {
  {
    auto program = Start();
    const bool isStored = test::EventuallyWhileRunning(
        {program.get()}, [&] { return IsCopyStored(); }, RunTime);
    program->Signal(SIGKILL);
    ASSERT_TRUE(isStored) << "the completed copy never reached the store\n"
                          << test::LinesText(*program);
    ASSERT_EQ(program->WaitExit(RunTime), 128 + SIGKILL);
  }
  ExpectJobStored("after the kill");

  auto again = Start();
  ASSERT_TRUE(again->WaitForLine("restore jobs read: 1", test::ProgramStartTime))
      << test::LinesText(*again);
  ASSERT_TRUE(again->WaitForLine("back end started", test::ProgramStartTime))
      << test::LinesText(*again);
  test::StopAndExpectCleanExit(*again);
  EXPECT_TRUE(IsCopyStored()) << "the copy is listed again after the restart";
  ExpectJobStored("after the restart");
}

} // namespace
} // namespace vm
