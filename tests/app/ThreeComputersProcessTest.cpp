// Three computers, A, B and C, as real programs: on three loopback
// addresses, and again in three network namespaces of their own on a
// bridge. They find each other and elect one server; A backs an
// encrypted tree up to a storage folder of B, changes it and backs it up
// again; B keeps the old versions; A restores the whole copy and one kept
// edition; C browses A's copy on B and previews its files, while a
// storage write that claims to be A's but comes from C's address is
// refused; all three stop and start again with everything back. And A is
// lost with its data folder: C restores A's copies from B.

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/FileCipher.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/engine/TransferBatch.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "network/TcpConn.h"
#include "tests/app/ThreeComputersSupport.h"
#include "tests/restore/preview/ZipFixture.h"
#include "tests/support/FolderWatch.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace vm::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto Settle = 120s;
constexpr auto RunTime = 300s;

const std::string Password = "Tallow pin 5836!";
constexpr int SmallFiles = 2000;
constexpr int64_t BigSize = int64_t{200} * 1024 * 1024;
constexpr int KeepEditions = 3;

// ---- files --------------------------------------------------------------------------------

// The bytes of a file of the tree, made again at will.
std::string SmallBytes(int File, int Round = 0) {
  std::string text = "small file " + std::to_string(File) + " round " + std::to_string(Round) + "\n";
  const size_t size = 200 + static_cast<size_t>(File * 977 % 2900);
  while (text.size() < size)
    text += static_cast<char>('a' + (text.size() * 7 + static_cast<size_t>(File)) % 26);
  return text;
}

// The large file in pieces: every piece differs from every other.
void WriteBigFile(const std::string &Path, int64_t Size) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  std::string piece(1 << 20, '\0');
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int64_t at = 0; at < Size; at += static_cast<int64_t>(piece.size())) {
    for (size_t i = 0; i < piece.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(piece.data() + i, &state, 8);
    }
    out.write(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(Size - at, piece.size())));
  }
}

int64_t SizeOf(const std::string &Path) {
  std::error_code error;
  const auto size = fs::file_size(Path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// Two files with the same bytes, read in pieces.
bool SameBytes(const std::string &One, const std::string &Other) {
  std::ifstream a(One, std::ios::binary), b(Other, std::ios::binary);
  if (!a || !b || SizeOf(One) != SizeOf(Other))
    return false;
  std::string x(1 << 20, '\0'), y(1 << 20, '\0');
  while (a && b) {
    a.read(x.data(), static_cast<std::streamsize>(x.size()));
    b.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (a.gcount() != b.gcount() ||
        std::memcmp(x.data(), y.data(), static_cast<size_t>(a.gcount())) != 0)
      return false;
  }
  return true;
}

// A stored copy holds the source enciphered with the key: the same length,
// other bytes, and the source once deciphered.
std::string EncipheredCheck(const std::string &Copy, const std::string &Source,
                            const TFileCipherKey &Key) {
  if (SizeOf(Copy) != SizeOf(Source))
    return Copy + ": " + std::to_string(SizeOf(Copy)) + " bytes of " +
           std::to_string(SizeOf(Source));
  std::ifstream copy(Copy, std::ios::binary), source(Source, std::ios::binary);
  std::string x(512 * 1024, '\0'), y(512 * 1024, '\0');
  bool isDifferent = SizeOf(Source) == 0;
  uint64_t offset = 0;
  while (copy && source) {
    copy.read(x.data(), static_cast<std::streamsize>(x.size()));
    source.read(y.data(), static_cast<std::streamsize>(y.size()));
    const auto got = static_cast<size_t>(copy.gcount());
    if (got == 0)
      break;
    isDifferent = isDifferent || std::memcmp(x.data(), y.data(), got) != 0;
    if (!Key.Decrypt(reinterpret_cast<uint8_t *>(x.data()), got, offset) ||
        std::memcmp(x.data(), y.data(), got) != 0)
      return Copy + ": not the source enciphered at " + std::to_string(offset);
    offset += got;
  }
  return isDifferent ? "" : Copy + ": stored as plain bytes";
}

// A solid picture in PNG.
std::string PictureBytes(QColor Colour) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Colour);
  const std::string path = fs::temp_directory_path() / ("vm-picture-" + std::to_string(::getpid()) + ".png");
  image.save(QString::fromStdString(path), "PNG");
  std::string bytes = ReadFileText(path);
  fs::remove(path);
  return bytes;
}

// ---- the scenario -------------------------------------------------------------------------

class TThreeComputersScenario : public ::testing::Test {
protected:
  static constexpr int A = TThreeComputers::A, B = TThreeComputers::B, C = TThreeComputers::C;

  explicit TThreeComputersScenario(THostNet Net) : Computers(Net, Root.Path()) {}

  void SetUp() override {
    if (!Computers.Net.getIsReady())
      GTEST_SKIP() << Computers.Net.getWhy();
  }

  THost &Ann() { return Computers[A]; }
  THost &Bob() { return Computers[B]; }
  THost &Cid() { return Computers[C]; }

  std::string SmallName(int File) const {
    return "small files/d" + std::to_string(File % 10) + "/n" + std::to_string(File) + ".txt";
  }

  // The tree of A's encrypted item and the plain one, and the three
  // stores as the programs write them, before the first start.
  void PutSourceAndStores(int SmallCount = SmallFiles, int64_t BigBytes = BigSize) {
    for (int file = 0; file < SmallCount; ++file)
      PutSource(SmallName(file), SmallBytes(file));
    fs::create_directories(Source);
    WriteBigFile(Source + "/" + BigName, BigBytes);
    for (const auto &[name, bytes] : Named)
      PutSource(name, bytes);
    for (const auto &[name, bytes] : Plain) {
      const fs::path file = Shared + "/" + name;
      fs::create_directories(file.parent_path());
      WriteFileText(file, bytes);
    }
    fs::create_directories(Storage);
    for (int host : {A, B, C})
      Computers.WriteSettings(host);
    auto itemOf = [](const std::string &path, bool isEncrypted) {
      return "<lc><bp>" + path + "</bp><if>0</if><ic>0</ic><ibn>-1</ibn><fc>-1</fc>" +
             (isEncrypted ? "<ie>-1</ie><pw>" + MyEncrypt::EncodeStr(Password) + "</pw>"
                          : std::string()) +
             "<ikd>-1</ikd><kec>" + std::to_string(KeepEditions) + "</kec></lc>";
    };
    WriteFileText(Ann().Home + "/MyInfo.dat",
                  "<vm>" + MyPcSection(Ann().ID, Ann().Name, Ann().Ip) + "<mbif><dil><lc><did>" +
                      DesItemID() + "</did><dit>Network</dit><bil>" + itemOf(Source, true) +
                      itemOf(Shared, false) + "</bil></lc></dil></mbif></vm>");
    WriteFileText(Bob().Home + "/MyInfo.dat",
                  "<vm>" + MyPcSection(Bob().ID, Bob().Name, Bob().Ip) + "<mcif><cpl><lc><cp>" +
                      Storage + "</cp></lc></cpl></mcif></vm>");
    WriteFileText(Cid().Home + "/MyInfo.dat",
                  "<vm>" + MyPcSection(Cid().ID, Cid().Name, Cid().Ip) + "</vm>");
  }

  void PutSource(const std::string &Name, const std::string &Bytes) {
    const fs::path file = Source + "/" + Name;
    fs::create_directories(file.parent_path());
    WriteFileText(file, Bytes);
  }

  std::string DesItemID() const { return Computers.Hosts[B].ID + ":" + Storage; }

  // A's item of Path in its store.
  std::string AnnItem(const std::string &Path, const std::string &Child) {
    return TStoreFile(Ann().Home + "/MyInfo.dat")
        .Text("/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]/" + Child,
              {{"des", DesItemID()}, {"path", Path}});
  }

  // Where B keeps A's copy of a file of the encrypted tree.
  std::string StoredCopy(const std::string &Name) const {
    return Storage + "/" + Computers.Hosts[A].ID + "/" +
           MyFilePath::getNativePath(MyFilePath::getDownloadPath(Source + "/" + Name)) +
           MyEncrypt::getPasswordExt(Password);
  }

  // Each of the computers (the three by default) lists the others online
  // in its network status window, and all agree on one server; the
  // server's ID.
  std::string ExpectGroupFormed(const char *When, const std::vector<int> &Group = {A, B, C}) {
    for (int host : Group) {
      EXPECT_TRUE(Computers.Drive(host, {"watch", "frmNeworkStatus", "vstNetworkStatus"})) << When;
      EXPECT_TRUE(Computers.Drive(host, {"trigger", "Tarnwhisk", "NetworkStatus2"}))
          << When << "\n" << Computers.Output(host);
    }
    auto listsTheOthers = [&](int host) {
      const auto rows = Computers.TreeRows(host, "vstNetworkStatus");
      size_t online = 0;
      for (int other : Group)
        if (other != host)
          for (const auto &row : rows)
            if (StartsWith(row, Computers.Hosts[other].Name + " | ") &&
                (row.find("| Online") != std::string::npos ||
                 row.find("| Server") != std::string::npos))
              ++online;
      return online + 1 == Group.size();
    };
    // The last settled line of each names the same server. Two that became
    // server at once are one again after the next LAN search, when the one
    // with fewer links hears the other's and starts over.
    std::set<std::string> servers;
    auto isOneServer = [&] {
      servers.clear();
      for (int host : Group) {
        std::string server;
        for (const auto &line : Computers.Hosts[host].Lines()) {
          const std::string start = "vaultmoor: network settled: " + Computers.Hosts[host].ID;
          if (!StartsWith(line, start))
            continue;
          const std::string rest = line.substr(start.size());
          server = StartsWith(rest, " server") ? Computers.Hosts[host].ID
                   : StartsWith(rest, " joined ") ? rest.substr(8, rest.find(',') - 8)
                                                   : "?";
        }
        servers.insert(server);
      }
      return servers.size() == 1 && !servers.begin()->empty();
    };
    // One wait for all of it, so that a group that does not form is shown
    // with every computer's lines well within the test's time.
    const bool isFormed = Computers.Until(
        [&] {
          return std::all_of(Group.begin(), Group.end(), listsTheOthers) && isOneServer();
        },
        Settle);
    std::string rows;
    for (int host : Group)
      rows += Rows(host, "vstNetworkStatus");
    EXPECT_TRUE(isFormed) << When
                          << ": not every computer lists the others online under one server\n"
                          << rows << Computers.Outputs();
    return servers.size() == 1 ? *servers.begin() : "";
  }


  void Lap(const char *What) {
    std::cerr << What << " after "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  Begun)
                     .count()
              << " s\n";
  }

  std::string Rows(int Host, const std::string &View) const {
    std::string text;
    for (const auto &row : Computers.TreeRows(Host, View))
      text += "  " + row + "\n";
    return text;
  }

  static bool HasRow(const std::vector<std::string> &Rows, const std::string &Start) {
    for (const auto &row : Rows)
      if (StartsWith(row, Start))
        return true;
    return false;
  }

  // B's Storage page lists A's copies under "Backups stored on My
  // Computer" as "Ann's Backups" at A's owner folder, with their size; A's
  // lists its encrypted item under "My Backups stored on Network
  // Computer" as kept on B's computer (its entry keyed by B's ID and the
  // item's path), named as A last knew B (its ID before A has met B).
  bool ExpectStoragePages(bool IsExpected, bool IsBobKnown = false) {
    const auto bob = Computers.TreeRows(B, "vstStorage");
    const auto ann = Computers.TreeRows(A, "vstStorage");
    auto isUnder = [](const std::vector<std::string> &rows, const std::string &top,
                      const std::function<bool(const std::string &)> &test) {
      bool isBelow = false;
      for (const auto &row : rows) {
        if (!StartsWith(row, ">"))
          isBelow = StartsWith(row, top + " | ");
        else if (isBelow && test(row.substr(1)))
          return true;
      }
      return false;
    };
    const std::string ownerFolder = Storage + "/" + Ann().ID;
    const bool isBob = isUnder(bob, "Backups stored on My Computer", [&](const std::string &row) {
      return StartsWith(row, "Ann's Backups | ") && row.find(" MB {" + ownerFolder) != std::string::npos;
    });
    const bool isAnn =
        isUnder(ann, "My Backups stored on Network Computer", [&](const std::string &row) {
          return (StartsWith(row, "on Bob's Computer | ") ||
                  (!IsBobKnown && StartsWith(row, "on " + Bob().ID + "'s Computer | "))) &&
                 row.find(" {" + Bob().ID + ":" + Source + "}") != std::string::npos;
        });
    if (IsExpected) {
      EXPECT_TRUE(isBob) << Rows(B, "vstStorage");
      EXPECT_TRUE(isAnn) << Rows(A, "vstStorage");
    }
    return isBob && isAnn;
  }

  // Where B keeps A's kept edition of a file of the encrypted tree.
  std::string StoredEdition(const std::string &Name, int Edition) const {
    return MyFilePath::getDeleteName(Storage + "/" + Computers.Hosts[A].ID + "/Recycled/" +
                                         MyFilePath::getNativePath(MyFilePath::getDownloadPath(
                                             Source + "/" + Name)) +
                                         MyEncrypt::getPasswordExt(Password),
                                     Edition);
  }

  struct TRestoreJob {
    std::string Path;
    bool IsFile = false;
    int Edition = 0;
    std::string SavePath;
    bool IsEncrypted = true;
  };

  void EditStore(int Host, const std::function<void(pugi::xml_node)> &Edit) {
    pugi::xml_document store;
    const std::string path = Computers.Hosts[Host].Home + "/MyInfo.dat";
    ASSERT_TRUE(store.load_file(path.c_str()));
    Edit(store.child("vm"));
    ASSERT_TRUE(store.save_file(path.c_str()));
  }

  // Restore jobs of Host (A by default) of A's copies on B, not run yet.
  void AddRestoreJobs(const std::vector<TRestoreJob> &Jobs, int Host = A) {
    EditStore(Host, [&](pugi::xml_node vm) {
      pugi::xml_node restore = vm.child("mrdi") ? vm.child("mrdi") : vm.append_child("mrdi");
      pugi::xml_node list = restore.child("rdl") ? restore.child("rdl") : restore.append_child("rdl");
      for (const TRestoreJob &job : Jobs) {
        pugi::xml_node node = list.append_child("lc");
        for (const auto &[name, value] : std::vector<std::pair<const char *, std::string>>{
                 {"rp", job.Path}, {"ro", Ann().ID}, {"rf", DesItemID()},
                 {"if", job.IsFile ? "-1" : "0"}, {"ic", "0"}, {"OwnerName", Ann().Name},
                 {"fc", "0"}, {"fs", "0"}, {"cs", "0"}, {"id", job.Edition > 0 ? "-1" : "0"},
                 {"en", std::to_string(job.Edition)}, {"ie", job.IsEncrypted ? "-1" : "0"},
                 {"pd", job.IsEncrypted ? MyEncrypt::EncodeStr(Password) : std::string()},
                 {"sp", job.SavePath}, {"rdt", "n"}})
          node.append_child(name).text().set(value.c_str());
      }
    });
  }

  std::string RestoreJob(const std::string &Path, const std::string &Child, int Host = A) {
    return TStoreFile(Computers.Hosts[Host].Home + "/MyInfo.dat")
        .Text("/vm/mrdi/rdl/lc[rp=$rp and ro=$ro and rf=$rf]/" + Child,
              {{"rp", Path}, {"ro", Ann().ID}, {"rf", DesItemID()}});
  }

  // What the stores and settings files say of the jobs, their states and
  // logs, the stored copies and the network.
  using TFacts = std::map<std::string, std::string>;
  TFacts ReadFacts() {
    TFacts facts;
    const TStoreFile ann(Ann().Home + "/MyInfo.dat"), bob(Bob().Home + "/MyInfo.dat"),
        cid(Cid().Home + "/MyInfo.dat");
    const TStoreFile::TVariables item{{"des", DesItemID()}, {"path", Source}};
    const std::string itemQuery = "/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]/";
    for (const char *child : {"ic", "fc", "is", "cs", "ie", "kec", "ikd", "lst"})
      facts[std::string("A item ") + child] = ann.Text(itemQuery + child, item);
    facts["A item log"] = LogText();
    for (const std::string &path : {Source, Source + "/change me.txt"})
      for (const char *child : {"ic", "fc", "fs", "cs", "sp", "en"})
        facts["A restore " + path + " " + child] = RestoreJob(path, child);
    const TStoreFile::TVariables stored{{"folder", Storage}, {"path", Source}, {"owner", Ann().ID}};
    const std::string storedQuery = "/vm/mcif/cpl/*[cp=$folder]/cbl/*[bp=$path and oi=$owner]/";
    for (const char *child : {"fc", "is", "ie", "isd"})
      facts[std::string("B stored ") + child] = bob.Text(storedQuery + child, stored);
    for (int host : {A, B, C}) {
      const TStoreFile &store = host == A ? ann : host == B ? bob : cid;
      const std::string who = Computers.Hosts[host].Name + " ";
      for (const char *query : {"/vm/mpi/pi", "/vm/mpi/pn", "/vm/mpi/li", "/vm/mpi/lp"})
        facts[who + query] = store.Text(query);
      facts[who + "setting.ini"] = SettingLines(Computers.Hosts[host].Home + "/setting.ini");
    }
    return facts;
  }

  // The completed log of A's encrypted item: its days and files.
  std::string LogText() {
    pugi::xml_document store;
    if (!store.load_file((Ann().Home + "/MyInfo.dat").c_str()))
      return "unreadable";
    pugi::xpath_variable_set variables;
    variables.set("des", DesItemID().c_str());
    variables.set("path", Source.c_str());
    const pugi::xpath_query query("/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]/bcdll//*",
                                  &variables);
    size_t nodes = 0;
    for (const auto &node : store.select_nodes(query))
      nodes += node.node().type() == pugi::node_element;
    return std::to_string(nodes) + " log nodes";
  }

  // The [Network] lines of a settings file.
  static std::string SettingLines(const std::string &Path) {
    std::string lines, line;
    std::ifstream in(Path);
    bool isNetwork = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[')
        isNetwork = line == "[Network]";
      else if (isNetwork && !line.empty())
        lines += line + "\n";
    }
    return lines;
  }

  void ExpectSameFacts(const TFacts &Before, const TFacts &After, const char *When) {
    for (const auto &[name, value] : Before) {
      const auto found = After.find(name);
      EXPECT_TRUE(found != After.end() && found->second == value)
          << When << ": " << name << " was \"" << value << "\", is \""
          << (found == After.end() ? "" : found->second) << "\"";
    }
  }

  // The files of Source that Copy lacks or holds with other bytes; empty
  // when none.
  static std::string DifferentFiles(const std::string &Source, const std::string &Copy) {
    std::string names;
    int count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(Source))
      if (entry.is_regular_file()) {
        const std::string name = fs::relative(entry.path(), Source).string();
        if (!SameBytes(entry.path(), Copy + "/" + name) && ++count <= 10)
          names += "\n  " + name + (fs::exists(Copy + "/" + name) ? " (other bytes)" : " (missing)");
      }
    return count == 0 ? "" : std::to_string(count) + " files differ:" + names;
  }

  // A's upload speed limit in MB/s; none for 0.
  void SetUploadLimit(int MBPerSecond) {
    EditStore(A, [&](pugi::xml_node vm) {
      pugi::xml_node backup = vm.child("mbif");
      backup.remove_child("bs");
      pugi::xml_node speed = backup.append_child("bs");
      speed.append_child("il").text().set(MBPerSecond > 0 ? "-1" : "0");
      speed.append_child("lt").text().set("1");
      speed.append_child("lv").text().set(std::to_string(MBPerSecond).c_str());
    });
  }
  // A's restore speed limit in MB/s; none for 0.
  void SetRestoreLimit(int MBPerSecond) {
    EditStore(A, [&](pugi::xml_node vm) {
      pugi::xml_node restore = vm.child("mrdi") ? vm.child("mrdi") : vm.append_child("mrdi");
      restore.remove_child("rs");
      pugi::xml_node speed = restore.append_child("rs");
      speed.append_child("il").text().set(MBPerSecond > 0 ? "-1" : "0");
      speed.append_child("lt").text().set("1");
      speed.append_child("lv").text().set(std::to_string(MBPerSecond).c_str());
    });
  }

  // Starts the three and waits for the group and A's first backup.
  void StartAndBackUp() {
    for (int host : {B, C, A})
      Computers.Start(host);
    ExpectGroupFormed("at the first start");
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(Computers.Drive(A, {"watch", "Tarnwhisk", "VstBackup"}));
    ASSERT_TRUE(Computers.Until(
        [&] { return AnnItem(Source, "ic") == "-1" && AnnItem(Shared, "ic") == "-1"; }, RunTime))
        << "the items were not completed\n"
        << "A's backup tree:\n" << Rows(A, "VstBackup") << Computers.Outputs();
  }

  std::chrono::steady_clock::time_point Begun = std::chrono::steady_clock::now();

  TTempFolder Root;
  TThreeComputers Computers;
  const std::string Source = Root / "Ann/files/docs";
  const std::string Shared = Root / "Ann/files/shared";
  const std::string Storage = Root / "Bob/storage";
  const std::string BigName = "big file.bin";
  const std::map<std::string, std::string> Named{
      {"Ünïcödé façade.txt", "Ünïcödé text, façade of the tree\n"},
      {"a<b>&c.txt", "a<b>&c: markup in a name\n"},
      {"notes with spaces/read me.txt", "read me, then change me\n"},
      {"change me.txt", "the first version\n"}};
  const std::map<std::string, std::string> Plain{
      {"letter.txt", "Dear Cid,\nthese are my pictures.\n"},
      {"pictures/red square.png", PictureBytes(QColor(200, 30, 40))}};
};

class ThreeComputersProcess : public TThreeComputersScenario,
                              public ::testing::WithParamInterface<THostNet> {
protected:
  ThreeComputersProcess() : TThreeComputersScenario(GetParam()) {}
  void OpenCopyFromC(const std::string &Copy, bool IsEncrypted);
  using TIsContent = std::function<bool(const std::string &Line)>;
  std::vector<std::string> PreviewFromC(const std::vector<std::string> &Path,
                                        const std::string &Page, const std::string &Expected);
  std::vector<std::string> PreviewFromC(const std::vector<std::string> &Path,
                                        const std::string &Page, const TIsContent &IsContent);
  bool IsPreviewOpen = false;
  // ChangedText: the text of "change me.txt" as last backed up.
  void ExpectBrowsedFromC(const std::string &ChangedText);
  void ExpectForgedWriteRefused();
  void ExpectStrangerRefused();
  // The port B's program listens on; 0 when it does not say.
  int StoragePort() {
    const std::string start = "vaultmoor: listening on " + Bob().Ip + ":";
    if (!Computers.HasLine(B, start))
      return ListeningPort(*Bob().Program, Bob().Ip);
    for (const auto &line : Bob().Lines())
      if (StartsWith(line, start))
        return std::atoi(line.substr(start.size()).c_str());
    return 0;
  }
};

TEST_P(ThreeComputersProcess, FindBackUpChangeRestoreBrowseAndStartAgain) {
  PutSourceAndStores();
  WriteZip(Shared + "/bundle.zip",
           {{"first.txt", "one"}, {"second folder/", ""}, {"third.csv", "a;b\n1;2\n"}});
  ASSERT_FALSE(HasFailure());
  Begun = std::chrono::steady_clock::now();
  for (int host : {B, C, A})
    Computers.Start(host);

  // 1. The group.
  const std::string server = ExpectGroupFormed("at the first start");
  ASSERT_FALSE(HasFailure());
  Lap(("group formed with server " + server).c_str());

  // 2. The first backup.
  EXPECT_TRUE(Computers.Drive(A, {"watch", "Tarnwhisk", "VstBackup"}));
  EXPECT_TRUE(Computers.Until(
      [&] { return AnnItem(Source, "ic") == "-1" && AnnItem(Shared, "ic") == "-1"; }, RunTime))
      << "the items were not completed\n"
      << "A's backup tree:\n" << Rows(A, "VstBackup") << Computers.Outputs();
  Lap("first backup ended");
  const auto key = TFileCipherKey::Derive(Password);
  EXPECT_EQ(EncipheredCheck(StoredCopy(BigName), Source + "/" + BigName, *key), "");
  for (const auto &[name, bytes] : Named)
    EXPECT_EQ(EncipheredCheck(StoredCopy(name), Source + "/" + name, *key), "");
  int badSmall = 0;
  for (int file = 0; file < SmallFiles; ++file)
    badSmall += !EncipheredCheck(StoredCopy(SmallName(file)), Source + "/" + SmallName(file), *key)
                     .empty();
  EXPECT_EQ(badSmall, 0);

  // The Storage pages: B lists A's copy among those it keeps, A among its
  // copies kept elsewhere.
  for (int host : {A, B})
    EXPECT_TRUE(Computers.Drive(host, {"watch", "Tarnwhisk", "vstStorage"}));
  EXPECT_TRUE(Computers.Until([&] { return ExpectStoragePages(false); }, Settle))
      << "B's Storage page:\n" << Rows(B, "vstStorage") << "A's Storage page:\n"
      << Rows(A, "vstStorage");
  ExpectStoragePages(true);
  Lap("first backup checked");

  // 3. Changed and deleted files, and a second run.
  const std::string changedName = "change me.txt", deletedName = "notes with spaces/read me.txt";
  const std::string firstVersion = Named.at(changedName);
  const std::string secondVersion = "the second version, a little longer\n";
  const std::string oldCopy = Root / "old copy of the changed file";
  fs::copy_file(StoredCopy(changedName), oldCopy);
  const std::string oldSmall = Root / "old copy of a small file";
  fs::copy_file(StoredCopy(SmallName(7)), oldSmall);
  WriteFileText(Source + "/" + changedName, secondVersion);
  WriteFileText(Source + "/" + SmallName(7), SmallBytes(7, 1));
  fs::remove(Source + "/" + deletedName);
  for (int file = 1000; file < 1010; ++file)
    fs::remove(Source + "/" + SmallName(file));
  const std::string lastRun = AnnItem(Source, "lst");
  EXPECT_TRUE(Computers.Drive(A, {"trigger", "Tarnwhisk", "tbtnBackupAll"})) << Computers.Output(A);
  auto isRunAgain = [&] {
    return SizeOf(StoredCopy(changedName)) == static_cast<int64_t>(secondVersion.size()) &&
           !fs::exists(StoredCopy(deletedName)) && !fs::exists(StoredCopy(SmallName(1009))) &&
           fs::exists(StoredEdition(changedName, 1)) && fs::exists(StoredEdition(deletedName, 1)) &&
           AnnItem(Source, "ic") == "-1";
  };
  EXPECT_TRUE(Computers.Until(isRunAgain, RunTime)) << "the second run did not end\n"
                                                    << Computers.Outputs();
  // B keeps the replaced and the deleted versions as editions, as they were
  // stored.
  EXPECT_TRUE(SameBytes(StoredEdition(changedName, 1), oldCopy));
  EXPECT_TRUE(SameBytes(StoredEdition(SmallName(7), 1), oldSmall));
  EXPECT_EQ(SizeOf(StoredEdition(deletedName, 1)),
            static_cast<int64_t>(Named.at(deletedName).size()));
  for (int file = 1000; file < 1010; ++file)
    EXPECT_TRUE(fs::exists(StoredEdition(SmallName(file), 1))) << SmallName(file);
  EXPECT_EQ(EncipheredCheck(StoredCopy(changedName), Source + "/" + changedName, *key), "");
  EXPECT_EQ(EncipheredCheck(StoredCopy(SmallName(7)), Source + "/" + SmallName(7), *key), "");
  EXPECT_FALSE(fs::exists(StoredEdition(BigName, 1))) << "the unchanged file was sent again";
  (void)lastRun;
  Lap("second backup checked");

  // 4. A restores the whole copy into a new folder and the first version
  // of the changed file; restore jobs are made while A is stopped, as the
  // Restore page leaves them.
  ASSERT_EQ(Computers.Stop(A), 0) << Computers.Output(A);
  const std::string wholeTarget = Root / "Ann/restored whole";
  const std::string editionTarget = Root / "Ann/restored edition";
  fs::create_directories(wholeTarget);
  fs::create_directories(editionTarget);
  AddRestoreJobs({{Source, false, 0, wholeTarget},
                  {Source + "/" + changedName, true, 1, editionTarget + "/" + changedName}});
  Computers.Start(A);
  EXPECT_TRUE(Computers.Until(
      [&] {
        return RestoreJob(Source, "ic") == "-1" &&
               RestoreJob(Source + "/" + changedName, "ic") == "-1";
      },
      RunTime))
      << "the restore jobs did not end\n"
      << Computers.Outputs();
  EXPECT_EQ(DifferentFiles(Source, wholeTarget), "");
  size_t restored = 0;
  for (const auto &entry : fs::recursive_directory_iterator(wholeTarget))
    restored += entry.is_regular_file();
  size_t sources = 0;
  for (const auto &entry : fs::recursive_directory_iterator(Source))
    sources += entry.is_regular_file();
  EXPECT_EQ(restored, sources) << "the whole restore holds other files than the source";
  EXPECT_EQ(ReadFileText(editionTarget + "/" + changedName), firstVersion);
  Lap("restores checked");

  // 5. C browses A's copy on B with the owner filter on "All Computer".
  ExpectBrowsedFromC("the second version, a little longer");
  ExpectForgedWriteRefused();
  ExpectStrangerRefused();
  Lap("browsing, the forged write and the stranger checked");

  // 6. All three stop and start again.
  for (int host : {A, B, C})
    EXPECT_EQ(Computers.Stop(host), 0) << Computers.Output(host);
  const TFacts stopped = ReadFacts();
  // What the first run left is on disk once the programs ended.
  EXPECT_EQ(stopped.at("A item ic"), "-1");
  EXPECT_EQ(stopped.at("A restore " + Source + " ic"), "-1");
  EXPECT_EQ(stopped.at("A restore " + Source + "/change me.txt ic"), "-1");
  EXPECT_EQ(stopped.at("A restore " + Source + "/change me.txt en"), "1");
  EXPECT_EQ(stopped.at("B stored ie"), "-1");
  EXPECT_NE(stopped.at("A item log"), "0 log nodes");
  EXPECT_NE(stopped.at("Ann setting.ini").find("BroadcastTargets="), std::string::npos);
  for (int host : {B, C, A})
    Computers.Start(host);
  ExpectGroupFormed("after the restart");
  for (int host : {A, B})
    EXPECT_TRUE(Computers.Drive(host, {"watch", "Tarnwhisk", "vstStorage"}));
  EXPECT_TRUE(Computers.Until([&] { return ExpectStoragePages(false, true); }, Settle))
      << "B's Storage page:\n" << Rows(B, "vstStorage") << "A's Storage page:\n"
      << Rows(A, "vstStorage");
  ExpectStoragePages(true, true);
  for (int host : {A, B, C})
    EXPECT_EQ(Computers.Stop(host), 0) << Computers.Output(host);
  const TFacts after = ReadFacts();
  ExpectSameFacts(stopped, after, "after the restart");
  Lap("restart checked");
}

// A dies after its backups to B: its program stops for good and its data
// folder is lost. C, online in the group under its own ID, lists A's
// copies on B, previews them and restores them byte for byte, the
// encrypted one with its password, while A is never online again.
TEST_P(ThreeComputersProcess, ALostComputersCopiesAreRestoredByAnotherOfTheGroup) {
  // A few small files and a large one of several pieces.
  PutSourceAndStores(40, int64_t{3} * 1024 * 1024 + 123);
  WriteZip(Shared + "/bundle.zip",
           {{"first.txt", "one"}, {"second folder/", ""}, {"third.csv", "a;b\n1;2\n"}});
  ASSERT_FALSE(HasFailure());
  Begun = std::chrono::steady_clock::now();
  StartAndBackUp();
  ASSERT_FALSE(HasFailure());
  Lap("backed up");

  ASSERT_EQ(Computers.Stop(A), 0) << Computers.Output(A);
  fs::remove_all(Ann().Home);
  // C's restore jobs are made while it is stopped, as its Restore page
  // leaves them.
  ASSERT_EQ(Computers.Stop(C), 0) << Computers.Output(C);
  const std::string target = Root / "Cid/restored of Ann";
  fs::create_directories(target + "/docs");
  fs::create_directories(target + "/shared");
  AddRestoreJobs({{Source, false, 0, target + "/docs"}, {Shared, false, 0, target + "/shared", false}},
                 C);
  Computers.Start(C);
  ExpectGroupFormed("without A", {B, C});
  ASSERT_FALSE(HasFailure());
  Lap("A lost, C started again");

  EXPECT_TRUE(Computers.Until(
      [&] { return RestoreJob(Source, "ic", C) == "-1" && RestoreJob(Shared, "ic", C) == "-1"; },
      RunTime))
      << "C's restore jobs of A's copies did not end\n"
      << Computers.Output(B) << Computers.Output(C);
  EXPECT_EQ(DifferentFiles(Source, target + "/docs"), "");
  EXPECT_EQ(DifferentFiles(Shared, target + "/shared"), "");
  Lap("A's copies restored by C");
  ExpectBrowsedFromC("the first version");
  Lap("A's copies browsed from C");
  for (int host : {B, C})
    EXPECT_EQ(Computers.Stop(host), 0) << Computers.Output(host);
}

// The destination row above a copy row of C's Restore page; empty when
// the copy is not listed.
std::string DesRowOf(const std::vector<std::string> &Rows, const std::string &Copy) {
  std::string des;
  for (const auto &row : Rows) {
    if (!StartsWith(row, ">"))
      des = row.substr(0, row.find(" | "));
    else if (StartsWith(row, ">" + Copy + " | "))
      return des;
  }
  return {};
}

// The first column of the explorer's top row.
std::string TopRow(const std::vector<std::string> &Rows) {
  return Rows.empty() ? std::string() : Rows.front().substr(0, Rows.front().find(" | "));
}

// C picks a copy of A's on B's row of its Restore page and opens "New
// Restore Job", giving the password of an encrypted copy; the explorer
// lists the copy.
void ThreeComputersProcess::OpenCopyFromC(const std::string &Copy, bool IsEncrypted) {
  const auto rows = Computers.TreeRows(C, "vstRestoreShow");
  const std::string des = DesRowOf(rows, Copy);
  ASSERT_FALSE(des.empty()) << Rows(C, "vstRestoreShow");
  ASSERT_TRUE(Computers.Drive(C, {"select", "Tarnwhisk", "vstRestoreShow", des, Copy}));
  ASSERT_TRUE(Computers.Drive(C, {"trigger", "Tarnwhisk", "tbtnRestoreSelected"}));
  if (IsEncrypted) {
    ASSERT_TRUE(Computers.Drive(C, {"text", "frmDecrypt", "edtPassword", Password}));
    ASSERT_TRUE(Computers.Drive(C, {"click", "frmDecrypt", "btnOK"}));
  }
  ASSERT_TRUE(Computers.Drive(C, {"watch", "frmRestoreExplorer", "vstExplorer"}));
  EXPECT_TRUE(Computers.Until(
      [&] { return Computers.TreeRows(C, "vstExplorer").size() > 1; }, Settle))
      << Computers.Output(C);
}

// C previews one file of the copy the explorer shows: the preview
// window's report once it shows that file on Page with a line that
// starts with Expected, or one that IsContent takes (or with a status
// line, which the caller looks at); the last report when that did not
// come.
std::vector<std::string> ThreeComputersProcess::PreviewFromC(const std::vector<std::string> &Path,
                                                             const std::string &Page,
                                                             const std::string &Expected) {
  return PreviewFromC(Path, Page, [&Expected](const std::string &line) {
    return !Expected.empty() && StartsWith(line, Expected);
  });
}

std::vector<std::string> ThreeComputersProcess::PreviewFromC(const std::vector<std::string> &Path,
                                                             const std::string &Page,
                                                             const TIsContent &IsContent) {
  std::vector<std::string> command = {"select", "frmRestoreExplorer", "vstExplorer",
                                      TopRow(Computers.TreeRows(C, "vstExplorer"))};
  command.insert(command.end(), Path.begin(), Path.end());
  EXPECT_TRUE(Computers.Drive(C, command)) << Rows(C, "vstExplorer");
  EXPECT_TRUE(Computers.Drive(C, {"preview"}));
  // The window, once open, follows the row in focus.
  if (!IsPreviewOpen) {
    EXPECT_TRUE(Computers.Drive(C, {"trigger", "frmRestoreExplorer", "tbtnPreview"}));
  }
  IsPreviewOpen = true;
  std::vector<std::string> report;
  auto isShown = [&] {
    report = Computers.PreviewReport(C);
    bool isFile = false, isPage = false, isContent = false;
    for (const auto &line : report) {
      isFile = isFile || (StartsWith(line, "path: ") && line.size() > Path.back().size() &&
                          line.compare(line.size() - Path.back().size(), std::string::npos,
                                       Path.back()) == 0);
      isPage = isPage || line == "page: " + Page;
      isContent = isContent || IsContent(line) || StartsWith(line, "status: Cannot preview");
    }
    return isFile && isPage && isContent;
  };
  EXPECT_TRUE(Computers.Until(isShown, Settle))
      << "the preview of " << Path.back() << " was not shown: "
      << ::testing::PrintToString(report) << "\n"
      << Computers.Output(C);
  return report;
}

bool HasLineIn(const std::vector<std::string> &Lines, const std::string &Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

void ThreeComputersProcess::ExpectBrowsedFromC(const std::string &ChangedText) {
  ASSERT_TRUE(Computers.Drive(C, {"trigger", "Tarnwhisk", "tbtnRestorePage"}));
  ASSERT_TRUE(Computers.Drive(C, {"trigger", "Tarnwhisk", "ShowAllFiles1"}));
  ASSERT_TRUE(Computers.Drive(C, {"watch", "Tarnwhisk", "vstRestoreShow"}));
  EXPECT_TRUE(Computers.Until(
      [&] {
        const auto rows = Computers.TreeRows(C, "vstRestoreShow");
        return !DesRowOf(rows, Source).empty() && !DesRowOf(rows, Shared).empty();
      },
      Settle))
      << Rows(C, "vstRestoreShow");
  // A's copies on B, with their owner.
  for (const std::string &copy : {Source, Shared})
    EXPECT_TRUE(HasRow(Computers.TreeRows(C, "vstRestoreShow"), ">" + copy + " | Ann | "))
        << Rows(C, "vstRestoreShow");

  // The encrypted copy: a text deciphered, other kinds not shown.
  OpenCopyFromC(Source, true);
  if (HasFatalFailure())
    return;
  const std::string unicode = "text: Ünïcödé text, façade of the tree";
  auto report = PreviewFromC({"Ünïcödé façade.txt"}, "tsText", unicode);
  // A refused or failed preview leaves its reason in the holding
  // computer's output.
  EXPECT_TRUE(HasLineIn(report, unicode))
      << ::testing::PrintToString(report) << "\n" << Computers.Output(B) << Computers.Output(C);
  report = PreviewFromC({"change me.txt"}, "tsText", "text: " + ChangedText);
  EXPECT_TRUE(HasLineIn(report, "text: " + ChangedText))
      << ::testing::PrintToString(report) << "\n" << Computers.Output(B) << Computers.Output(C);
  ASSERT_TRUE(Computers.Drive(C, {"click", "frmRestoreExplorer", "btnCancel"}));
  IsPreviewOpen = false;

  // The plain copy: the text, the picture and the zip listing as they are.
  OpenCopyFromC(Shared, false);
  if (HasFatalFailure())
    return;
  report = PreviewFromC({"letter.txt"}, "tsText", "text: Dear Cid,");
  EXPECT_TRUE(HasLineIn(report, "text: Dear Cid,") &&
              HasLineIn(report, "text: these are my pictures."))
      << ::testing::PrintToString(report);
  report = PreviewFromC({"bundle.zip"}, "LvZip", "zip: third.csv | 8 B");
  for (const char *entry : {"zip: first.txt | 3 B", "zip: second folder | ", "zip: third.csv | 8 B"})
    EXPECT_TRUE(HasLineIn(report, entry)) << entry << " " << ::testing::PrintToString(report);
  // The picture fills the middle of its box with its colour; until it
  // arrives the box is empty.
  auto isRed = [](const std::string &line) {
    if (!StartsWith(line, "picture: ") || line.size() <= 7)
      return false;
    const QColor seen(QString::fromStdString(line.substr(line.size() - 7)));
    // Scaling may round a channel by one.
    return std::abs(seen.red() - 200) <= 3 && std::abs(seen.green() - 30) <= 3 &&
           std::abs(seen.blue() - 40) <= 3;
  };
  report = PreviewFromC({"pictures", "red square.png"}, "ilPicture", isRed);
  EXPECT_TRUE(std::any_of(report.begin(), report.end(), isRed)) << ::testing::PrintToString(report);
  ASSERT_TRUE(Computers.Drive(C, {"click", "frmRestoreExplorer", "btnCancel"}));
  IsPreviewOpen = false;
  std::cerr << Rows(C, "vstExplorer");
}

// A raw client on C's address claims to be A and asks B's storage
// service to remove a copy of A's and to make a folder among them: the
// service lets it in (C is online in the group and may read), refuses
// both requests as they come from another address than A's, closes the
// connection and notes it.
void ThreeComputersProcess::ExpectForgedWriteRefused() {
  const int port = StoragePort();
  ASSERT_NE(port, 0) << Computers.Output(B);
  const std::string copy = StoredCopy("a<b>&c.txt");
  const std::string kept = ReadFileText(copy);
  ASSERT_FALSE(kept.empty());
  const std::vector<std::vector<std::string>> requests = {
      {CloudFileReq::RemoveFile, Source + "/a<b>&c.txt", "0"},
      {CloudFileReq::AddFolder, Source + "/forged folder", "0"}};
  for (const auto &request : requests) {
    std::string busy, access;
    bool isClosed = false;
    Computers.Net.RunOnHost(C, [&] {
      TLoopbackSockets sockets;
      // The client connects from the address it is bound to.
      sockets.Settings.ListenAddress = Cid().Ip;
      sockets.Timings.ReadWait = 20s;
      TTcpSocket socket(sockets.Setup);
      TMyTcpConn conn(socket);
      conn.SetConnSocket(Bob().Ip, std::to_string(port));
      conn.SetConnType(ConnType::CloudFileRequest);
      if (!conn.Conn())
        return;
      busy = MySocketUtil::RevJsonStr(socket);
      MySocketUtil::SendJsonStr(socket, CloudFileKey::CloudPath, Storage);
      MySocketUtil::SendJsonStr(socket, CloudFileKey::PcID_Cloud, Ann().ID);
      MySocketUtil::SendJsonStr(socket, CloudFileKey::SourcePath, Source);
      access = MySocketUtil::RevJsonStr(socket);
      for (const auto &line : request)
        MySocketUtil::SendData(socket, line);
      std::string answer;
      isClosed = socket.ReadLine(answer, 20s) == TTcpSocket::TRead::Lost;
    });
    SCOPED_TRACE("request " + request[0]);
    EXPECT_EQ(busy, "0");
    EXPECT_EQ(access, CloudAccessResult::OK);
    EXPECT_TRUE(isClosed) << "the service answered a forged request";
    const std::string refusal = "Request " + request[0] + " of " + Ann().ID +
                                " from another address than its own (" + Ann().Ip +
                                ") was refused";
    EXPECT_TRUE(Computers.Until(
        [&] {
          return Computers.FindLine(B, [&](const std::string &line) {
                   return line.find(refusal) != std::string::npos &&
                          line.find(Cid().Ip) != std::string::npos;
                 }) != 0;
        },
        30s))
        << Computers.Output(B);
  }
  EXPECT_EQ(ReadFileText(copy), kept);
  EXPECT_FALSE(fs::exists(StoredCopy("forged folder")) ||
               fs::exists(Storage + "/" + Ann().ID + "/" +
                          MyFilePath::getNativePath(
                              MyFilePath::getDownloadPath(Source + "/forged folder"))));
}

// A raw client at an address of no computer of the group names A, which
// is online, and asks B for a listing of A's copy and for a restore
// package of it: B answers "NotExit" at once, serves nothing, and notes
// the address once, however often it comes.
void ThreeComputersProcess::ExpectStrangerRefused() {
  // Only loopback has an address of this machine outside the group.
  if (Computers.Net.getKind() != THostNet::Loopback)
    return;
  const std::string stranger = "127.0.0.9";
  const int port = StoragePort();
  ASSERT_NE(port, 0) << Computers.Output(B);
  const std::vector<std::vector<std::string>> reads = {
      {FileReqFolderList, Source, "0"}, {CloudFileReq::AddRestoreZip, Source + "/a<b>&c.txt", "0"},
      {CloudFileReq::SendRestoreZip}};
  const size_t from = Bob().Lines().size();
  for (const auto &read : reads) {
    SCOPED_TRACE(read[0]);
    TLoopbackSockets sockets;
    sockets.Settings.ListenAddress = stranger;
    TTcpSocket socket(sockets.Setup);
    TMyTcpConn conn(socket);
    conn.SetConnSocket(Bob().Ip, std::to_string(port));
    conn.SetConnType(ConnType::CloudFileRequest);
    ASSERT_TRUE(conn.Conn());
    EXPECT_EQ(MySocketUtil::RevJsonStr(socket), "0");
    MySocketUtil::SendJsonStr(socket, CloudFileKey::CloudPath, Storage);
    MySocketUtil::SendJsonStr(socket, CloudFileKey::PcID_Cloud, Ann().ID);
    MySocketUtil::SendJsonStr(socket, CloudFileKey::SourcePath, Source);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(MySocketUtil::RevJsonStr(socket), CloudAccessResult::NotExit);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "the refusal was held";
    for (const auto &line : read)
      MySocketUtil::SendData(socket, line);
    std::string answer;
    EXPECT_EQ(socket.ReadLine(answer, 20s), TTcpSocket::TRead::Lost) << answer;
  }
  const std::string refusal =
      "A storage connection from " + stranger + ", which is no computer online in the group";
  auto isRefusal = [&](const std::string &line) { return line.find(refusal) != std::string::npos; };
  EXPECT_TRUE(Computers.Until([&] { return Computers.FindLine(B, isRefusal, from) != 0; }, 30s))
      << Computers.Output(B);
  EXPECT_EQ(Computers.FindLine(B, isRefusal, Computers.FindLine(B, isRefusal, from)), 0u)
      << "noted more than once\n" << Computers.Output(B);
}

INSTANTIATE_TEST_SUITE_P(Networks, ThreeComputersProcess,
                         ::testing::Values(THostNet::Loopback, THostNet::Namespaces),
                         [](const auto &info) { return HostNetName(info.param); });

// ---- kills ------------------------------------------------------------------------------------

// Where B is killed: while A's large file is half sent to it, or half
// received back from it by A's restore.
enum class TKillPoint { Upload, Download };

struct TKillCase {
  THostNet Net;
  TKillPoint Point;
};

std::string KillCaseName(const TKillCase &Case) {
  return HostNetName(Case.Net) + (Case.Point == TKillPoint::Upload ? "Upload" : "Download");
}

// Both transfers are held back so that the kill finds the large file
// under way.
constexpr int KillSpeedMB = 40;
constexpr int64_t Piece = TransferSize::PieceSize;

class ThreeComputersKill : public TThreeComputersScenario,
                           public ::testing::WithParamInterface<TKillCase> {
protected:
  ThreeComputersKill() : TThreeComputersScenario(GetParam().Net) {}

  // The file whose growth the kill waits for, and the file it becomes.
  // The storage computer receives an upload, and a restore writes, beside
  // the file it becomes (a cut one goes on there) and renames it over that
  // file only once it is whole.
  std::string Whole() const {
    return GetParam().Point == TKillPoint::Upload ? StoredCopy(BigName) : Target + "/" + BigName;
  }
  std::string Part() const { return MyPartCopyUtil::getPartPath(Whole()); }

  bool IsCompleted() {
    return GetParam().Point == TKillPoint::Upload ? AnnItem(Source, "ic") == "-1"
                                                  : RestoreJob(Source, "ic") == "-1";
  }

  const std::string Target = Root / "Ann/restored";
};

TEST_P(ThreeComputersKill, AKilledStorageComputerLetsTheJobGoOnFromAWholePiece) {
  const bool isUpload = GetParam().Point == TKillPoint::Upload;
  PutSourceAndStores();
  if (isUpload)
    SetUploadLimit(KillSpeedMB);
  ASSERT_FALSE(HasFailure());
  Begun = std::chrono::steady_clock::now();
  if (isUpload) {
    for (int host : {B, C, A})
      Computers.Start(host);
    ExpectGroupFormed("at the first start");
  } else {
    StartAndBackUp();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Computers.Stop(A), 0) << Computers.Output(A);
    fs::create_directories(Target);
    AddRestoreJobs({{Source, false, 0, Target}});
    SetRestoreLimit(KillSpeedMB);
    Computers.Start(A);
  }
  ASSERT_FALSE(HasFailure());
  const std::string view = isUpload ? "VstBackup" : "vstRestoreDown";
  EXPECT_TRUE(Computers.Drive(A, {"watch", "Tarnwhisk", view}));
  Lap("transfer begun");

  // The large file never lies under its name before it is whole.
  auto expectNoPartUnderItsName = [&](const char *when) {
    if (fs::exists(Whole()) && !IsCompleted()) {
      EXPECT_TRUE(SizeOf(Whole()) == BigSize) << "a part of the large file under its name " << when;
    }
  };
  const bool isHalf = Computers.Until(
      [&] {
        expectNoPartUnderItsName("before the kill");
        return SizeOf(Part()) >= BigSize / 2;
      },
      RunTime);
  Computers[B].Program->Signal(SIGKILL);
  ASSERT_TRUE(isHalf) << "the large file was not half sent\n" << Computers.Outputs();
  ASSERT_EQ(Computers[B].Program->WaitExit(60s), 128 + SIGKILL);
  const int64_t partAtKill = SizeOf(Part());
  Lap(("B killed at " + std::to_string(partAtKill) + " bytes").c_str());
  EXPECT_LT(partAtKill, BigSize) << "killed after the large file was sent";
  expectNoPartUnderItsName("after the kill");

  // A shows the lost connection; the part it goes on from stays.
  const std::string lost = isUpload ? "Lost Connect Error" : "Lost Connect File Error";
  auto isLostShown = [&] {
    for (const auto &row : Computers.TreeRows(A, view))
      if (row.find(lost) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(Computers.Until(isLostShown, Settle)) << Rows(A, view) << Computers.Output(A);
  EXPECT_FALSE(IsCompleted());
  if (isUpload) {
    EXPECT_FALSE(fs::exists(StoredEdition(BigName, 1))) << "a part kept as an edition";
  }

  // B starts again; the job goes on with the file from its last whole
  // piece, never from its start.
  TFolderWatch watch({fs::path(Part()).parent_path().string()}, IN_CREATE | IN_DELETE | IN_MOVED_TO);
  ASSERT_TRUE(watch.getIsWatching());
  std::vector<TFolderWatch::TEvent> events;
  Computers.Start(B);
  int64_t smallestPart = partAtKill;
  EXPECT_TRUE(Computers.Until(
      [&] {
        for (auto &event : watch.Read(1ms))
          events.push_back(std::move(event));
        expectNoPartUnderItsName("while the job goes on");
        const int64_t part = SizeOf(Part());
        if (part >= 0 && part < smallestPart)
          smallestPart = part;
        return IsCompleted();
      },
      RunTime))
      << "the job did not end after the restart\n"
      << Computers.Outputs();
  Lap("job ended after the restart");
  const int64_t resumedAt = partAtKill - partAtKill % Piece;
  EXPECT_GE(smallestPart, resumedAt);
  EXPECT_GT(resumedAt, 0);
  std::cerr << "sent after the restart: " << BigSize - resumedAt << " bytes of " << BigSize << "\n";
  int startedAgain = 0;
  for (const auto &event : events)
    startedAgain += (event.Mask & (IN_CREATE | IN_DELETE)) != 0 &&
                    fs::path(Part()).filename() == event.Name;
  EXPECT_EQ(startedAgain, 0) << "the large file was sent again from its start";

  // Every file is whole, and no part is kept as an edition.
  const auto key = TFileCipherKey::Derive(Password);
  if (isUpload) {
    EXPECT_EQ(EncipheredCheck(StoredCopy(BigName), Source + "/" + BigName, *key), "");
    EXPECT_FALSE(fs::exists(StoredEdition(BigName, 1))) << "a part kept as an edition";
    int bad = 0;
    for (int file = 0; file < SmallFiles; ++file)
      bad += !EncipheredCheck(StoredCopy(SmallName(file)), Source + "/" + SmallName(file), *key)
                  .empty();
    EXPECT_EQ(bad, 0);
  } else {
    EXPECT_EQ(DifferentFiles(Source, Target), "");
  }
  EXPECT_FALSE(fs::exists(Part()));
  for (int host : {A, B, C})
    EXPECT_EQ(Computers.Stop(host), 0) << Computers.Output(host);
}

INSTANTIATE_TEST_SUITE_P(Points, ThreeComputersKill,
                         ::testing::Values(TKillCase{THostNet::Loopback, TKillPoint::Upload},
                                           TKillCase{THostNet::Loopback, TKillPoint::Download}),
                         [](const auto &info) { return KillCaseName(info.param); });

} // namespace
} // namespace vm::test
