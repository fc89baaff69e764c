/*
 * Exercises the XML store from loading to saving, and the queue through which other threads change
 * it. A test loads a TXmlStore, installs it for the static helpers, edits nodes through MyXmlUtil,
 * saves, and then loads again or reads the raw file. The failure cases look at what stays on disk:
 * damaged files, saves cut off by a dying child process and a blocked rename must leave the
 * earlier content in place. The thread tests post TXmlChangeInfo objects to TMyXmlChange, which
 * must be stopped and uninstalled before it is freed and while the store is still alive.
 */
#include "foundation/ChangeInfo.h"
#include "foundation/MyXmlUtil.h"
#include "platform/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;
using U = MyXmlUtil;

// Stands in for the window that shows warnings and keeps the texts, so that tests can check both
// the wording and how often the user was told.
class TRecordingWarner : public TXmlStoreWarner {
public:
  void ShowWarnning(const std::string &ShowStr) override { Shown.push_back(ShowStr); }
  std::vector<std::string> Shown;
};

// A program data folder of its own, and a store installed for the test.
class XmlStore : public ::testing::Test {
protected:
  // Clears the installed pointer after a test, so the next one cannot reach a store of this one.
  void TearDown() override { TXmlStore::Install(nullptr); }
  // Loads from the test's folder and installs the result, because calls such as
  // MyXmlSaveAutoApi::SaveNow take no store argument. The caller owns the store; a second call
  // installs a new one in place of the first, which is how tests reload.
  std::unique_ptr<TXmlStore> LoadStore() {
    auto store = std::make_unique<TXmlStore>();
    store->Load();
    TXmlStore::Install(store.get());
    return store;
  }
  std::string Path() { return Root / "data/MyInfo.dat"; }

  // Root must stay declared before Home: members are initialised in this order, and Home's value
  // is built from Root.
  test::TTempFolder Root;
  test::TScopedEnvironment Home{"VAULTMOOR_HOME", Root / "data"};
};

TEST_F(XmlStore, WithoutAFileTheRootExistsAndTheFirstSaveMakesFolderAndFile) {
  auto store = LoadStore();
  EXPECT_EQ(U::getXmlPath(), Path());
  EXPECT_TRUE(store->getIsNewStore());
  EXPECT_STREQ(store->getRoot().name(), "vm");
  // Removes the folder if loading made it, so the save has to create both folder and file.
  fs::remove_all(Root / "data");
  U::AddChild(U::AddChild(store->getRoot(), "mpi"), "pid", "ABCD1234");
  MyXmlSaveAutoApi::SaveNow();
  ASSERT_TRUE(fs::exists(Path()));
  struct stat info {};
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFileText(Path()).find('\n'), std::string::npos) << "no indentation";

  auto again = LoadStore();
  EXPECT_FALSE(again->getIsNewStore());
  // AddChild returns the child that is already there, so here it serves as a lookup.
  EXPECT_EQ(U::GetChildValue(U::AddChild(again->getRoot(), "mpi"), "pid"), "ABCD1234");
}

TEST_F(XmlStore, NestedListsWithAnyTextRoundTrip) {
  // The names cover what XML tends to lose: blanks at the edges, a text of blanks only, markup
  // characters, a carriage return and an empty text.
  const std::vector<std::string> names{"Grüße", "漢字 フォルダ", "  edge blanks  ", " ",
                                       "<a & \"b\" 'c'>", "line\r\nbreak\ttab", ""};
  {
    auto store = LoadStore();
    TXmlNode items = U::AddChild(U::AddChild(store->getRoot(), "mbif"), "dil");
    for (const auto &name : names) {
      TXmlNode entry = U::AddListChild(items);
      U::AddChild(entry, "p", name);
      TXmlNode logs = U::AddChild(entry, "ll");
      TXmlNode pc = U::AddListChild(logs, "Ö-" + name);
      // The shift puts the number beyond 32 bits: the one-byte name " " gives 8589934592, and the
      // empty name gives 0.
      U::AddChild(pc, "n", static_cast<int64_t>(name.size()) << 33);
    }
    ASSERT_TRUE(store->SaveNow());
  }
  auto store = LoadStore();
  TXmlNode items = U::AddChild(U::AddChild(store->getRoot(), "mbif"), "dil");
  size_t i = 0;
  for (TXmlNode entry = items.first_child(); entry; entry = entry.next_sibling(), ++i) {
    // Stops before names[i] would run past the end if the file held too many entries; the count
    // after the loop catches too few. Since entry i is compared with name i, the order is checked
    // as well.
    ASSERT_LT(i, names.size());
    EXPECT_STREQ(entry.name(), "lc");
    EXPECT_EQ(U::GetChildValue(entry, "p"), names[i]);
    TXmlNode pc = U::FindListChild(U::AddChild(entry, "ll"), "Ö-" + names[i]);
    ASSERT_TRUE(pc);
    EXPECT_EQ(U::GetChildInt64Value(pc, "n"), static_cast<int64_t>(names[i].size()) << 33);
  }
  EXPECT_EQ(i, names.size());
}

TEST_F(XmlStore, ValuesAreEncodedAndDecodedAsAgreed) {
  auto store = LoadStore();
  TXmlNode node = U::AddChild(store->getRoot(), "mui");
  // True is stored as -1 and false as 0, the form in the file that other readers have to expect.
  U::AddChild(node, "t", true);
  U::AddChild(node, "f", false);
  U::AddChild(node, "i", int32_t{-42});
  U::AddChild(node, "d", 45678.25);
  EXPECT_EQ(U::GetChildValue(node, "t"), "-1");
  EXPECT_EQ(U::GetChildValue(node, "f"), "0");
  EXPECT_EQ(U::GetChildValue(node, "d"), "45678.25") << "a dot whatever the machine";
  EXPECT_EQ(U::GetChildIntValue(node, "i"), -42);

  // A flag is true for a number other than 0 or the word true in any case, as far as these cases
  // go. An integer must be a whole number that fits: 12abc gives 0 instead of 12, and 99999999999
  // exceeds 32 bits and gives 0, although as a flag it is still true.
  struct TCase {
    const char *Text;
    bool Bool;
    int32_t Int;
  } cases[] = {{"-1", true, -1}, {"0", false, 0},       {"5", true, 5},    {"TRUE", true, 0},
               {"false", false, 0}, {"abc", false, 0}, {"", false, 0},   {"12abc", false, 0},
               {"99999999999", true, 0}};
  for (const auto &c : cases) {
    // The child "v" exists from the second round on, so this call replaces its text and adds no
    // second child.
    U::AddChild(node, "v", c.Text);
    EXPECT_EQ(U::GetChildBoolValue(node, "v"), c.Bool) << c.Text;
    EXPECT_EQ(U::GetChildIntValue(node, "v"), c.Int) << c.Text;
  }
  U::AddChild(node, "v", "45678,5");
  EXPECT_DOUBLE_EQ(U::GetChildFloatValue(node, "v"), 45678.5) << "a comma is read too";
  U::AddChild(node, "t", TDateTime(45678.2512345));
  EXPECT_EQ(U::GetChildValue(node, "t"), "45678.2512345");
  EXPECT_EQ(U::GetChildDateTimeValue(node, "t"), TDateTime(45678.2512345));
  double now = TDateTime::Now().getValue();
  // A missing date or float reads as the current time, not as 0. The values count days, so the
  // factor 86400 turns the difference into seconds, and a minute is allowed for the test's own
  // running time.
  EXPECT_LT(std::fabs(U::GetChildFloatValue(node, "missing") - now) * 86400.0, 60.0);
  EXPECT_LT(std::fabs(U::GetChildDateTimeValue(node, "missing").getValue() - now) * 86400.0, 60.0);
  EXPECT_EQ(U::GetChildIntValue(node, "missing"), 0);
  // An empty node handle is accepted and reads like a missing child.
  EXPECT_EQ(U::GetChildValue(TXmlNode(), "x"), "");
}

TEST_F(XmlStore, ChildrenAndListsAreFoundOrAppended) {
  auto store = LoadStore();
  TXmlNode section = U::AddChild(store->getRoot(), "mnpi");
  // A named child exists once: the second call finds what the first one added.
  EXPECT_EQ(U::AddChild(section, "pl"), U::AddChild(section, "pl"));
  TXmlNode list = U::AddChild(section, "pl");
  // Without a key an entry is appended at each call, so this line alone leaves two entries in the
  // list.
  EXPECT_NE(U::AddListChild(list), U::AddListChild(list));
  // With a key the list is searched first, and an entry is added only when none has that key.
  TXmlNode pc = U::AddListChild(list, "PC000001");
  EXPECT_EQ(U::AddListChild(list, "PC000001"), pc);
  EXPECT_EQ(U::FindListChild(list, "PC000001"), pc);
  EXPECT_FALSE(U::FindListChild(list, "PC000002"));
  size_t count = 0;
  for ([[maybe_unused]] TXmlNode child : list.children())
    ++count;
  // Two entries without a key and one with it; the repeated and the failed lookups added nothing.
  EXPECT_EQ(count, 3u);
  // The index counts from 0, so 2 is the third entry, the one with the key.
  U::DeleteListChild(list, 2);
  EXPECT_FALSE(U::FindListChild(list, "PC000001"));
  // An index past the end removes nothing.
  U::DeleteListChild(list, 7);
  EXPECT_TRUE(list.first_child());
}

// A file with no content, or only white space, counts as a first run and not as damage: no
// warning, and saving is allowed.
TEST_F(XmlStore, AnEmptyOrBlankFileIsAnEmptyStore) {
  for (const char *text : {"", " \r\n\t\n"}) {
    fs::create_directories(Root / "data");
    test::WriteFileText(Path(), text);
    TRecordingWarner warner;
    auto store = LoadStore();
    store->SetWarner(&warner);
    EXPECT_TRUE(store->getIsActive());
    EXPECT_TRUE(store->getIsNewStore());
    EXPECT_TRUE(warner.Shown.empty());
    U::AddChild(store->getRoot(), "mmb");
    EXPECT_TRUE(store->SaveNow());
    EXPECT_NE(test::ReadFileText(Path()).find("<vm><mmb"), std::string::npos);
  }
}

TEST_F(XmlStore, ADamagedFileIsNeverOverwrittenAndTheUserIsWarnedOnce) {
  fs::create_directories(Root / "data");
  // The text breaks off inside an element, as after an interrupted write, so it cannot be parsed.
  const std::string damaged = "<vm><mbif><dil><lc><p>half writ";
  test::WriteFileText(Path(), damaged);
  auto store = LoadStore();
  EXPECT_FALSE(store->getIsActive());
  EXPECT_FALSE(store->getIsNewStore()) << "no first-run defaults over a damaged store";
  // Readers see an empty store; writers change nothing on disk.
  TXmlNode items = U::AddChild(U::AddChild(store->getRoot(), "mbif"), "dil");
  EXPECT_FALSE(items.first_child());
  U::AddListChild(items);
  // The store refuses to save while inactive, and the two calls after this one try the other ways
  // to the disk. The user's damaged file may still be worth rescuing, so its text must stay the
  // same.
  EXPECT_FALSE(store->SaveNow());
  MyXmlSaveAutoApi::SaveNow();
  U::LastSaveXml();
  EXPECT_EQ(test::ReadFileText(Path()), damaged);

  // The warning waits for the window and comes exactly once.
  TRecordingWarner warner;
  store->SetWarner(&warner);
  store->SetWarner(&warner);
  ASSERT_EQ(warner.Shown.size(), 1u);
  EXPECT_NE(warner.Shown[0].find(Path()), std::string::npos);
}

TEST_F(XmlStore, AnotherProgramsXmlOrTextAfterTheRootIsDamagedAndLeftAsItIs) {
  fs::create_directories(Root / "data");
  // These are either not this program's document, such as a root with another name or in capitals,
  // or have something other than comments and white space after the root. A document type
  // declaration is refused too.
  const std::string refused[] = {
      "<html><body>not ours</body></html>",
      "<VM/>",
      "<vm><mbif/></vm>junk after the root",
      "<vm/><vm/>",
      "<vm></vm><x/>",
      "<vm/><?pi after?>",
      "<vm/><![CDATA[x]]>",
      "<vm/>&amp;",
      "<!DOCTYPE vm><vm/>",
  };
  for (const auto &text : refused) {
    test::WriteFileText(Path(), text);
    auto store = LoadStore();
    EXPECT_FALSE(store->getIsActive()) << text;
    EXPECT_FALSE(store->getIsNewStore()) << text;
    TRecordingWarner warner;
    store->SetWarner(&warner);
    // Each round makes a new store, so each one gives its own single warning.
    EXPECT_EQ(warner.Shown.size(), 1u) << text;
    U::AddChild(store->getRoot(), "mbif");
    EXPECT_FALSE(store->SaveNow()) << text;
    EXPECT_EQ(test::ReadFileText(Path()), text);
  }
  // A byte order mark, an XML declaration, and comments before or after the root do not count as
  // damage.
  const std::string accepted = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- kept -->\n<vm><mpi/></vm>"
                               "\n<!-- a note after it -->\n  \n";
  test::WriteFileText(Path(), accepted);
  auto store = LoadStore();
  EXPECT_TRUE(store->getIsActive());
  EXPECT_TRUE(store->SaveNow());
}

// XML 1.0 has no way to hold most control characters, so they are stored as U+E000 followed by
// four hex digits: the bell, 0x07, becomes that character and 0007.
TEST_F(XmlStore, ControlCharactersAreWrittenAsXml10AndReadBackUnchanged) {
  using namespace std::string_literals;
  const std::string escape = "\xEE\x80\x80"; // U+E000
  // U+E000 itself is among the texts because it needs escaping as well: left alone, U+E000
  // followed by 0041 would come back as the letter A. The s suffix keeps the text with a NUL at
  // its full length.
  const std::vector<std::string> texts{
      "bell\x07here", "\x1B[31mred\x1B[0m", "\x0B\x0C", "\x1F", "nul\0inside"s,
      "\xEF\xBF\xBE", "\xEF\xBF\xBF", escape, escape + "0041", "tab\tlf\ncr\r",
      "Grüße 漢字", "ordinary",
  };
  {
    auto store = LoadStore();
    TXmlNode list = U::AddChild(store->getRoot(), "mui");
    // The text is used both as the key and as the value, so attributes and element content are
    // both covered.
    for (const auto &text : texts)
      U::AddChild(U::AddListChild(list, text), "v", text);
    ASSERT_TRUE(store->SaveNow());
  }
  std::string saved = test::ReadFileText(Path());
  for (size_t i = 0; i < saved.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(saved[i]);
    EXPECT_FALSE(c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        << "byte " << int(c) << " at " << i;
    // U+FFFE and U+FFFF end in these two bytes in UTF-8, and XML 1.0 forbids both characters.
    EXPECT_NE(saved.substr(i, 2), "\xBF\xBE");
    EXPECT_NE(saved.substr(i, 2), "\xBF\xBF");
  }
  EXPECT_NE(saved.find("<v>ordinary</v>"), std::string::npos) << "plain texts stay as they are";
  EXPECT_NE(saved.find("<v>bell" + escape + "0007here</v>"), std::string::npos);

  auto store = LoadStore();
  ASSERT_TRUE(store->getIsActive());
  TXmlNode list = U::AddChild(store->getRoot(), "mui");
  TXmlNode entry = list.first_child();
  for (const auto &text : texts) {
    ASSERT_TRUE(entry);
    EXPECT_EQ(U::GetChildValue(entry, "v"), text);
    // Lookups take the original text, so the escaped form of a key must never show outside the
    // file. AddListChild has to find the same entry, or it would add a duplicate.
    EXPECT_EQ(U::FindListChild(list, text), entry);
    EXPECT_EQ(U::AddListChild(list, text), entry);
    entry = entry.next_sibling();
  }
}

TEST_F(XmlStore, ASaveCutOffBeforeItsRenameLeavesTheOldFileByteForByte) {
  {
    auto store = LoadStore();
    U::AddChild(U::AddChild(store->getRoot(), "mpi"), "pid", "OLD00001");
    ASSERT_TRUE(store->SaveNow());
  }
  const std::string before = test::ReadFileText(Path());
  // The child dies at the last moment before the rename.
  pid_t child = ::fork();
  // The hook is set only in the child's copy of the memory, so the parent's later saves are not
  // affected. _exit ends the child without running destructors or the rest of the test program.
  // Code 7 proves the hook was reached; 0 would mean that the save returned without it.
  if (child == 0) {
    TXmlStore store;
    store.Load();
    U::AddChild(U::AddChild(store.getRoot(), "mpi"), "pid", "NEW00002");
    MyAtomicFile::SetBeforeRename([](const std::string &, const std::string &) { ::_exit(7); });
    store.SaveNow();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 7) << "the save reached the point before its rename";
  EXPECT_EQ(test::ReadFileText(Path()), before);

  // This load must come before the folder is searched, as it is the load that clears temporary
  // files away.
  auto store = LoadStore();
  EXPECT_EQ(U::GetChildValue(U::AddChild(store->getRoot(), "mpi"), "pid"), "OLD00001");
  for (const auto &entry : fs::directory_iterator(Root / "data"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
        << "the next load removes what the cut-off save left";
}

TEST_F(XmlStore, AFailedSaveIsLoggedEachTimeShownOnceAndDoneAgainByTheNextSave) {
  auto store = LoadStore();
  TRecordingWarner warner;
  store->SetWarner(&warner);
  U::AddChild(U::AddChild(store->getRoot(), "mpi"), "pid", "ABCD1234");
  fs::create_directories(Path()); // in the way of the rename
  // The request is cleared even though the save fails, so it is made again for the second attempt.
  // The log gets a line at both attempts, the user one message in all.
  for (int attempt = 0; attempt < 2; ++attempt) {
    store->RequestSave();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->SaveIfRequested());
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("saving the store to " + Path() + " failed"), std::string::npos)
        << logged;
  }
  ASSERT_EQ(warner.Shown.size(), 1u);
  EXPECT_NE(warner.Shown[0].find("could not be saved to " + Path()), std::string::npos);
  EXPECT_FALSE(store->getIsSaveRequested()) << "no save in a loop: the next one retries";

  // The folder is empty, so remove can take it away and clear the path for the rename.
  fs::remove(Path());
  EXPECT_TRUE(store->SaveNow());
  EXPECT_NE(test::ReadFileText(Path()).find("ABCD1234"), std::string::npos);
  EXPECT_EQ(warner.Shown.size(), 1u);
}

TEST_F(XmlStore, AKilledSaveLeavesAWholeFile) {
  // The child saves ever bigger documents; it is killed while saving.
  fs::create_directories(Root / "data");
  // The pipe tells the parent how far the child has come: one byte follows each finished call to
  // SaveNow.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    TXmlStore store;
    store.Load();
    TXmlNode list = U::AddChild(store.getRoot(), "mui");
    // The list keeps growing over the rounds, so a save takes longer and longer and the kill is
    // likely to hit one in progress.
    for (int round = 0; round < 200; ++round) {
      for (int i = 0; i < 2000; ++i)
        U::AddChild(U::AddListChild(list), "p", "/home/ann/Dokumente/Übersicht " +
                                                    std::to_string(round) + "-" +
                                                    std::to_string(i));
      // Replaces the number of the round before, so the file says which round it belongs to.
      U::AddChild(store.getRoot(), "round", int32_t{round});
      store.SaveNow();
      char byte = 1;
      if (::write(ready[1], &byte, 1) != 1)
        ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  // The parent has closed its own writing end, so if the child dies early, read returns 0 and the
  // assertion fails instead of waiting for ever.
  char byte = 0;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  // Waits until the child is really gone, so that it cannot write any more while the store is
  // loaded.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);

  auto store = LoadStore();
  ASSERT_TRUE(store->getIsActive());
  int round = U::GetChildIntValue(store->getRoot(), "round");
  // Three bytes were read, so rounds 0, 1 and 2 had been saved before the kill.
  EXPECT_GE(round, 2);
  size_t entries = 0;
  for ([[maybe_unused]] TXmlNode entry : U::AddChild(store->getRoot(), "mui").children())
    ++entries;
  // Number and list must come from the same save. With round 2 in the file there must be 3 times
  // 2000, that is 6000 entries; any other count would mean a torn file.
  EXPECT_EQ(entries, static_cast<size_t>(round + 1) * 2000);
  // A second load removed what the cut-off save left behind.
  for (const auto &entry : fs::directory_iterator(Root / "data"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos);
}

// Adds one unkeyed entry and counts per thread in a keyed entry.
class TCountChange : public TXmlChangeInfo {
public:
  TCountChange(TXmlNode list, std::string key, int value)
      : List(list), Key(std::move(key)), Value(value) {}
  // Reads the counter and writes it back one higher, which is correct only if no other change runs
  // in between. The "counters" element next to the list must exist beforehand, since child only
  // looks it up.
  void Update() override {
    U::AddChild(U::AddListChild(List), "v", int32_t{Value});
    TXmlNode counter = U::AddListChild(List.parent().child("counters"), Key);
    U::AddChild(counter, "c", U::GetChildIntValue(counter, "c") + 1);
  }

private:
  // A handle into the store's document, so the store has to outlive the change.
  TXmlNode List;
  std::string Key;
  int Value;
};

// Eight threads post 250 changes each while another thread keeps saving. Lost or overlapping
// updates would show as fewer than 2000 entries or as a counter below 250.
TEST_F(XmlStore, ChangesFromManyThreadsRunUnderTheLockWhileSavesGoOn) {
  constexpr int Threads = 8;
  constexpr int PerThread = 250;
  auto store = LoadStore();
  {
    auto queue = std::make_unique<TMyXmlChange>();
    TMyXmlChange::Install(queue.get());
    TXmlNode section = U::AddChild(store->getRoot(), "mrdi");
    TXmlNode list = U::AddChild(section, "rl");
    // Made before any change is posted, because the changes only look it up.
    U::AddChild(section, "counters");

    std::atomic<bool> posting{true};
    std::thread saver([&] {
      // The limit of 1000 ends the loop even if the flag is never cleared.
      for (int i = 0; i < 1000 && posting.load(); ++i)
        MyXmlSaveAutoApi::SaveNow();
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
      posters.emplace_back([&, t] {
        for (int i = 0; i < PerThread; ++i)
          TXmlChangeInfo::AddChange(
              std::make_unique<TCountChange>(list, "T" + std::to_string(t), i));
      });
    for (auto &poster : posters)
      poster.join();
    // Stopping the queue runs what is still waiting.
    queue->StopThread();
    // Cleared only after the queue has stopped, so saves can overlap with the changes until the
    // last one has run.
    posting = false;
    saver.join();
    // Uninstalled before the block ends and frees the queue, so the static calls are not left with
    // a dangling pointer.
    TMyXmlChange::Install(nullptr);
  }
  ASSERT_TRUE(store->SaveNow());

  // Counts are taken from a fresh load, which checks the file and not just the document in memory.
  auto loaded = LoadStore();
  TXmlNode section = U::AddChild(loaded->getRoot(), "mrdi");
  size_t entries = 0;
  for ([[maybe_unused]] TXmlNode entry : U::AddChild(section, "rl").children())
    ++entries;
  EXPECT_EQ(entries, static_cast<size_t>(Threads * PerThread));
  for (int t = 0; t < Threads; ++t)
    EXPECT_EQ(U::GetChildIntValue(U::FindListChild(U::AddChild(section, "counters"),
                                                   "T" + std::to_string(t)),
                                  "c"),
              PerThread);
}

// Tells when the queue has run every change posted before it.
class TReachedChange : public TXmlChangeInfo {
public:
  explicit TReachedChange(std::promise<void> &reached) : Reached(reached) {}
  void Update() override { Reached.set_value(); }

private:
  std::promise<void> &Reached;
};

// Posts a marker and waits until the queue runs it. As changes run in the order they were posted,
// the earlier ones are done by then. The result is false if that takes more than ten seconds.
bool RunPostedChanges() {
  std::promise<void> reached;
  TXmlChangeInfo::AddChange(std::make_unique<TReachedChange>(reached));
  return reached.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// A save asked for soon waits for the timer; one asked for now is written
// by the XML queue itself, with every change posted before it.
TEST_F(XmlStore, ASaveNowChangeWritesWhatWasPostedBeforeItWithoutTheTimer) {
  auto store = LoadStore();
  TXmlNode section = U::AddChild(store->getRoot(), "mrdi");
  TXmlNode list = U::AddChild(section, "rl");
  U::AddChild(section, "counters");
  auto queue = std::make_unique<TMyXmlChange>();
  TMyXmlChange::Install(queue.get());
  TXmlChangeInfo::AddChange(std::make_unique<TCountChange>(list, "soon", 1));
  TXmlChangeInfo::AddChange(MyXmlSaveAutoApi::NewSaveSoonChange());
  ASSERT_TRUE(RunPostedChanges());
  // The change has only noted the request. No timer runs in this test, so nothing is written yet.
  EXPECT_TRUE(store->getIsSaveRequested());
  EXPECT_FALSE(fs::exists(Path())) << "a save soon is the timer's";

  TXmlChangeInfo::AddChange(std::make_unique<TCountChange>(list, "now", 2));
  std::promise<bool> isSaved;
  std::future<bool> told = isSaved.get_future();
  // The promise moves into the change, which reports the result of the save through it; the test
  // keeps the future.
  TXmlChangeInfo::AddChange(MyXmlSaveAutoApi::NewSaveNowChange(std::move(isSaved)));
  ASSERT_EQ(told.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(told.get());
  const std::string saved = test::ReadFileText(Path());
  // Keyed entries carry their key in the attribute k, so both counters, from before and after the
  // request, must be in the file.
  EXPECT_NE(saved.find("k=\"now\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("k=\"soon\""), std::string::npos) << saved;
  EXPECT_FALSE(store->getIsSaveRequested()) << "the save took the earlier request along";
  queue->StopThread();
  TMyXmlChange::Install(nullptr);

  // A save that never runs tells so at once.
  std::promise<bool> dropped;
  std::future<bool> never = dropped.get_future();
  // Freeing the change destroys the promise without a value, which makes the future ready at once
  // and lets get throw. A waiting caller is not left hanging when the queue drops a change.
  MyXmlSaveAutoApi::NewSaveNowChange(std::move(dropped)).reset();
  ASSERT_EQ(never.wait_for(0s), std::future_status::ready);
  EXPECT_THROW(never.get(), std::future_error);
}

// Each round reads the number the round before it saved: 0 for the missing child, then 1, then 2.
TEST_F(XmlStore, TheStoreCanBeMadeAndFreedRepeatedly) {
  for (int i = 0; i < 3; ++i) {
    auto store = LoadStore();
    TXmlNode section = U::AddChild(store->getRoot(), "mcif");
    EXPECT_EQ(U::GetChildIntValue(section, "n"), i);
    U::AddChild(section, "n", int32_t{i + 1});
    U::LastSaveXml();
    store.reset();
    // A store that is freed takes itself out of the installed place, so the SaveNow after it finds
    // no store and must simply return.
    EXPECT_EQ(TXmlStore::Installed(), nullptr);
    MyXmlSaveAutoApi::SaveNow();
  }
}

} // namespace
} // namespace vm
