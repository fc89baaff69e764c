// Two real programs on loopback, the owner Ann and the storage computer
// Bob, each driven through its window: Ann backs up to Bob a source with a
// file she may not read. Her Restore page lists the copy on Bob as
// incomplete as soon as it holds the other files; once the file is
// readable and the item runs again, the copy is listed without the mark.

#include "foundation/MyFilePath.h"
#include "tests/app/ThreeComputersSupport.h"
#include "tests/support/AccessRights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace vm::test {
namespace {

using namespace std::chrono_literals;

constexpr auto Settle = 120s;

class IncompleteNetworkCopyProcess : public ::testing::Test {
protected:
  static constexpr int A = TThreeComputers::A, B = TThreeComputers::B;

  IncompleteNetworkCopyProcess() : Computers(THostNet::Loopback, Root.Path()) {}

  THost &Ann() { return Computers[A]; }
  THost &Bob() { return Computers[B]; }
  std::string DesItemID() { return Bob().ID + ":" + Storage; }

  // Ann's item of Source to Bob's storage folder, not run yet, and Bob's
  // storage folder, in the stores as the programs write them.
  void PutStores() {
    std::filesystem::create_directories(Storage);
    for (int host : {A, B})
      Computers.WriteSettings(host);
    WriteFileText(Ann().Home + "/MyInfo.dat",
                  "<vm>" + MyPcSection(Ann().ID, Ann().Name, Ann().Ip) + "<mbif><dil><lc><did>" +
                      DesItemID() + "</did><dit>Network</dit><bil><lc><bp>" + Source +
                      "</bp><if>0</if><ic>0</ic><fc>-1</fc></lc></bil></lc></dil></mbif></vm>");
    WriteFileText(Bob().Home + "/MyInfo.dat",
                  "<vm>" + MyPcSection(Bob().ID, Bob().Name, Bob().Ip) + "<mcif><cpl><lc><cp>" +
                      Storage + "</cp></lc></cpl></mcif></vm>");
  }

  std::string AnnItem(const std::string &Child) {
    return TStoreFile(Ann().Home + "/MyInfo.dat")
        .Text("/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]/" + Child,
              {{"des", DesItemID()}, {"path", Source}});
  }

  // Ann's Restore page lists the copy as Row (its first column).
  bool IsListedAs(const std::string &Row) {
    for (const auto &row : Computers.TreeRows(A, "vstRestoreShow"))
      if (StartsWith(row, ">" + Row + " | "))
        return true;
    return false;
  }

  // The files Bob holds, for failure messages.
  std::string StoredFiles() {
    std::string text;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(Storage, error))
      if (entry.is_regular_file())
        text += "  " + entry.path().string() + "\n";
    return text;
  }

  // Ann's Backup page shows the item's run over, not completed, with one
  // error row: the unreadable file's.
  bool IsRunLeftOut(const std::string &File) {
    bool isItemIncomplete = false;
    int errorRows = 0;
    bool isFileRow = false;
    for (const auto &row : Computers.TreeRows(A, "VstBackup")) {
      if (StartsWith(row, ">" + Source + " | "))
        isItemIncomplete = row.find("| Incompleted") != std::string::npos;
      if (StartsWith(row, ">>")) {
        ++errorRows;
        isFileRow = isFileRow || StartsWith(row, ">>" + File + " | ");
      }
    }
    return isItemIncomplete && errorRows == 1 && isFileRow;
  }

  // Where Bob keeps Ann's copy of a source file.
  std::string CopyOf(const std::string &File) const {
    return Storage + "/" + Computers.Hosts[A].ID + "/" +
           MyFilePath::getNativePath(MyFilePath::getDownloadPath(File));
  }

  std::string BackupRows() {
    std::string text;
    for (const auto &row : Computers.TreeRows(A, "VstBackup"))
      text += "  " + row + "\n";
    return text;
  }

  std::string RestoreRows() {
    std::string text;
    for (const auto &row : Computers.TreeRows(A, "vstRestoreShow"))
      text += "  " + row + "\n";
    return text;
  }

  TTempFolder Root;
  TThreeComputers Computers;
  const std::string Source = Root / "Ann/files/docs";
  const std::string Storage = Root / "Bob/storage";
};

TEST_F(IncompleteNetworkCopyProcess, ACopyOnAnotherComputerIsListedIncompleteUntilItsJobCompletes) {
  std::filesystem::create_directories(Source + "/sub");
  WriteFileText(Source + "/letter.txt", "Dear Bob,\nplease keep these.\n");
  WriteFileText(Source + "/sub/notes.txt", "notes");
  const std::string locked = Source + "/locked.txt";
  WriteFileText(locked, "secret");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  PutStores();

  Computers.Start(B);
  // Ann's program is held to the permission bits as a user's program is,
  // though the tests may run as root.
  if (!StartHeldToPermissions([&] { Computers.Start(A); }))
    GTEST_SKIP() << "programs cannot be held to the permission bits here";
  ASSERT_TRUE(Computers.Drive(A, {"watch", "Tarnwhisk", "vstRestoreShow"})) << Computers.Outputs();
  ASSERT_TRUE(Computers.Drive(A, {"watch", "Tarnwhisk", "VstBackup"})) << Computers.Outputs();

  // The item runs by itself once Bob is online and leaves out only the
  // unreadable file; the copy holds the others and is listed, marked.
  EXPECT_TRUE(Computers.Until(
      [&] { return IsRunLeftOut(locked) && IsListedAs(Source + " (incomplete)"); }, Settle))
      << "Ann's Backup page:\n"
      << BackupRows() << "Ann's Restore page:\n"
      << RestoreRows() << "Bob holds:\n"
      << StoredFiles() << Computers.Outputs();
  EXPECT_NE(AnnItem("ic"), "-1") << "completed without the unreadable file";
  EXPECT_EQ(ReadFileText(CopyOf(Source + "/letter.txt")), "Dear Bob,\nplease keep these.\n");
  EXPECT_EQ(ReadFileText(CopyOf(Source + "/sub/notes.txt")), "notes");
  EXPECT_FALSE(std::filesystem::exists(CopyOf(locked)));
  ASSERT_FALSE(HasFailure());

  // Readable now: "Run This Job" runs the item again; it completes, and
  // so does the listed copy.
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
  std::string desRow;
  for (const auto &row : Computers.TreeRows(A, "VstBackup"))
    if (!StartsWith(row, ">") && desRow.empty())
      desRow = row.substr(0, row.find(" | "));
  ASSERT_TRUE(Computers.Drive(A, {"select", "Tarnwhisk", "VstBackup", desRow, Source}))
      << Computers.Outputs();
  ASSERT_TRUE(Computers.Drive(A, {"trigger", "Tarnwhisk", "tbtnBackupSelected"}))
      << Computers.Outputs();
  EXPECT_TRUE(Computers.Until([&] { return IsListedAs(Source); }, Settle))
      << "Ann's Restore page:\n"
      << RestoreRows() << "Bob holds:\n"
      << StoredFiles() << Computers.Outputs();
  EXPECT_FALSE(IsListedAs(Source + " (incomplete)"));
  EXPECT_TRUE(Computers.Until([&] { return AnnItem("ic") == "-1"; }, Settle))
      << Computers.Outputs();
  EXPECT_EQ(ReadFileText(CopyOf(locked)), "secret");

  EXPECT_EQ(Computers.Stop(A), 0);
  EXPECT_EQ(Computers.Stop(B), 0);
}

} // namespace
} // namespace vm::test
