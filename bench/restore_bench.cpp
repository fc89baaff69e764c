// Local restore jobs, as the restore worker runs them, each against cp of
// the copy it reads, in the same iterations: one big file restored from a
// plain and from an encrypted copy (against cp), and many small files
// (against cp -a of the copy's folder); and the big file restored from
// another computer over loopback, a storage computer in this process
// holding its plain copy (against cp of that copy). The copies are made by
// the backup engine before anything is timed. A restore flushes every file before it
// takes its name, so cp is followed by sync -f of its target. Before each
// timed run its target is removed and the removal synced, and the copy is
// read once, so that both find it in the page cache.
//
// Each iteration runs the restore and cp in turns which goes first; the
// restore's time is the benchmark's, the counter "ratio" is the restores'
// time over cp's, printed at the end against its target.
//
// Sizes: VAULTMOOR_BENCH_RESTORE_MB (the big file, default 2048),
// VAULTMOOR_BENCH_RESTORE_FILES (files of 4 KiB, default 20000),
// VAULTMOOR_BENCH_ITERATIONS (default 3). Where the scratch folder lacks
// room for the copies, the program says so and stops before writing.

#include "NetworkBenchSupport.h"

#include "foundation/MyEncrypt.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestorePageState.h"
#include "restore/RestoreDownConnect.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePipeline.h"
#include "restore/RestoreRunner.h"
#include "tests/restore/RestoreChangeRecord.h"

#include <chrono>

namespace {
using namespace vm;
using namespace vm::bench;

const long BigMb = EnvNumber("VAULTMOOR_BENCH_RESTORE_MB", 2048);
const long SmallFiles = EnvNumber("VAULTMOOR_BENCH_RESTORE_FILES", 20000);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);
constexpr size_t SmallSize = 4096;
const std::string Password = "bench password";
const std::string MyPcID = "PCBENCH1";
const std::string StorageID = "STORAGE1";

TScratch &Scratch() {
  static TScratch scratch;
  return scratch;
}

// The scratch folder must hold the big file's source and three copies while
// they are made, then the copies and a restored file and cp's; the small
// files four times over. Half a gigabyte more for everything else.
bool HasRoom() {
  const uintmax_t big = uintmax_t(BigMb) << 20;
  const uintmax_t needed = 5 * big + 4 * uintmax_t(SmallFiles) * SmallSize + (uintmax_t(512) << 20);
  std::error_code error;
  const auto space = std::filesystem::space(Scratch().Path, error);
  if (!error && space.available >= needed)
    return true;
  std::fprintf(stderr,
               "restore_bench: %s has %ju MiB free, needs %ju MiB; set "
               "VAULTMOOR_BENCH_RESTORE_MB (and VAULTMOOR_BENCH_RESTORE_FILES) lower, or "
               "VAULTMOOR_BENCH_DIR elsewhere\n",
               Scratch().Path.c_str(), uintmax_t(error ? 0 : space.available >> 20),
               uintmax_t(needed >> 20));
  return false;
}

// Removes a target between timed runs and flushes the removal.
void RemoveTarget(const std::string &path) {
  RemoveAll(path);
  MyFileSyncUtil::SyncFileSystem(Scratch().Path);
}

// ---- the copies, made by the backup engine ------------------------------------

struct TCopies {
  std::string BigSource;    // the folder that held the big file
  std::string BigFile;      // the big file's path as backed up
  std::string PlainDes;     // a destination with its plain copy
  std::string EncryptedDes; // one with its encrypted copy
  std::string StoredBigFile; // the plain copy the storage computer holds
  std::string SmallSource;  // the small files' folder as backed up
  std::string SmallDes;
};

void BackUp(const std::string &des, const std::string &source, const std::string &password) {
  std::filesystem::create_directories(des);
  TDesItemAddLocalInfo(des).Update();
  {
    // The model stays locked while the handle lives.
    TBackupItemAddInfo add(des, source);
    add.SetEncryptInfo(!password.empty(), password, "");
    add.Update();
  }
  TBackupApiReporter reporter;
  TMyBackupHandler handler(reporter);
  auto job = std::make_unique<TLocalBackupPathInfo>();
  job->SetItemInfo(des, source);
  handler.AddBackupJob(std::move(job));
  handler.WaitIdle();
}

// A storage computer in this process on 127.0.0.1, reached directly by
// this computer's connections.
TBenchGroup &Group() {
  static TBenchGroup group(Scratch() / "storage", MyPcID, StorageID);
  return group;
}

// The sources are backed up, then removed: a restore reads only the
// copies.
const TCopies &Copies() {
  static const TCopies copies = [] {
    TCopies c;
    c.BigSource = Scratch() / "big";
    c.BigFile = c.BigSource + "/big.bin";
    c.PlainDes = Scratch() / "des-plain";
    c.EncryptedDes = Scratch() / "des-encrypted";
    c.SmallSource = Scratch() / "small";
    c.SmallDes = Scratch() / "des-small";
    std::filesystem::create_directories(c.BigSource);
    WriteRandom(c.BigFile, size_t(BigMb) << 20, 1);
    WriteSmallTree(c.SmallSource, SmallFiles, SmallSize, SmallSize, 2);

    static TMyBackupInfo model;
    TMyBackupInfo::Install(&model);
    BackUp(c.PlainDes, c.BigSource, "");
    BackUp(c.EncryptedDes, c.BigSource, Password);
    BackUp(c.SmallDes, c.SmallSource, "");
    TMyBackupInfo::Install(nullptr);
    {
      TNetworkBackupRun run(Group(), c.BigSource, "");
      run.Run();
      if (!run.Finish()) {
        std::fprintf(stderr, "restore_bench: the network backup of the big file failed\n");
        std::exit(1);
      }
    }
    c.StoredBigFile = Group().OwnerFolder + "/" +
                      MyFilePath::getNativePath(MyFilePath::getDownloadPath(c.BigFile));

    RemoveAll(c.BigSource);
    RemoveAll(c.SmallSource);
    MyFileSyncUtil::SyncFileSystem(Scratch().Path);
    return c;
  }();
  return copies;
}

std::string SmallCopyFolder() {
  return MyFilePath::getLocalBackupPath(Copies().SmallDes, Copies().SmallSource);
}

// ---- restore jobs --------------------------------------------------------------

// Never asked: every run restores into a target that is not there.
class TNoReplacing final : public TRestoreUserConfirm {
public:
  TRestoreConfirmAnswer Confirm(const TRestoreConfirmQuestion &,
                                const std::function<bool()> &,
                                const std::function<void()> &) override {
    ++Asked;
    return {};
  }
  int Asked = 0;
};

// Started jobs are run by the benchmark itself, not by a worker.
class TJobsRunHere final : public TRestoreDownJobQueue {
public:
  bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo>) override { return true; }
};

// The restore model, job list and operations of this computer; the job
// list's changes run at once, as the UI thread would run them.
struct TRestoreComputer {
  TMyRestoreDownInfo Model;
  TRestorePageState Page;
  TMyRestoreDownFaceInfo Views{Page};
  test::TRunningRestoreChanges Post;
  TBenchPcReader Pcs{MyPcID};
  TJobsRunHere Jobs;
  TRestoreHintsTrace Hints;
  TRestoreDownOps Ops{Model, Views, Post, Pcs, Jobs, Hints};
  TNoReplacing Confirm;
  // Jobs from the storage computer: the restore connection handler of
  // this computer's node, and the runner the restore worker uses.
  TRestoreWorkConnStandIn WorkStandIn;
  TMyRestoreDownConnectHandler Connect{TRestoreDownConnectParts{
      Group().Backup.Ops, Group().Backup.Setup.Sockets, Group().Backup, Ops, WorkStandIn,
      TRestoreWorkRuns{[] { return true; }, {}, {}}}};
  TRestoreDownConnectSource ConnSource{Connect};
  TRestoreDownJobRunner Runner{Ops, Confirm};
  TRestoreDownAppOps App{Ops};
  TMyRestoreDownHandler Handler{Model, Runner, App};
  TRestoreComputer() { Runner.SetConnSource(&ConnSource); }
  ~TRestoreComputer() {
    Runner.SetConnSource(nullptr);
    Connect.StopRun();
  }
};

TRestoreComputer &Computer() {
  static TRestoreComputer computer;
  return computer;
}

struct TRestoreJob {
  std::string RestorePath;
  std::string RestoreFrom;
  std::string SavePath;
  bool IsFile = false;
  bool IsEncrypt = false;
  // The copy is held by the storage computer.
  bool IsFromStorageComputer = false;
};

// Adds (or renews) the job as the Restore page does.
TRestoreKeyItemInfo AddJob(const TRestoreJob &job) {
  TRestoreDownAddParams params;
  params.RestorePath = job.RestorePath;
  params.OwnerPcID = job.IsFromStorageComputer ? MyPcID : RestoreMyComputerID;
  params.RestoreFrom = job.RestoreFrom;
  params.OwnerName = "Bench";
  params.IsFile = job.IsFile;
  params.IsEncrypt = job.IsEncrypt;
  params.Password = job.IsEncrypt ? Password : "";
  params.SavePath = job.SavePath;
  if (job.IsFromStorageComputer)
    RestoreDownUserApi::AddNetworkItem(Computer().Ops, params);
  else
    RestoreDownUserApi::AddLocalItem(Computer().Ops, params);
  return {params.RestorePath, params.OwnerPcID, params.RestoreFrom};
}

// One run of the job, as the restore worker runs it.
void RunJob(const TRestoreJob &restore, const TRestoreKeyItemInfo &key) {
  if (restore.IsFromStorageComputer) {
    TNetworkRestorePathInfo job;
    job.SetItemInfo(key.RestorePath, key.OwnerPcID, key.RestoreFrom);
    Computer().Runner.RunRestoreStart(job, Computer().Handler);
  } else {
    TLocalRestorePathInfo job;
    job.SetItemInfo(key.RestorePath, key.OwnerPcID, key.RestoreFrom);
    TRestoreStartHandle start(job, Computer().Ops, Computer().Confirm, [] { return true; });
    start.Update();
  }
  RestoreDownAppApi::RestoreStop(Computer().Ops, key);
}

bool IsJobCompleted(const TRestoreKeyItemInfo &key) {
  for (const auto &job : RestoreDownInfoReadUtil::ReadRestoreDownList(Computer().Model))
    if (job.getKey() == key)
      return job.IsCompleted;
  return false;
}

// ---- timing --------------------------------------------------------------------

// Reads the regular files at or below path, so that a timed run finds the
// copy in the page cache, whoever wrote it and however.
void ReadThrough(const std::string &path) {
  std::vector<char> buffer(1 << 20);
  auto read = [&](const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
    }
  };
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    read(path);
    return;
  }
  for (const auto &entry : std::filesystem::recursive_directory_iterator(path, error))
    if (entry.is_regular_file(error))
      read(entry.path().string());
}

// A restore and its reference: cp of the copy the restore reads.
struct TRestoreCase {
  TRestoreJob Job;
  std::string Copy;       // the file or folder of the copy read
  std::string CpOptions;  // "" or "-a "
};

// The ratio of each restore measured, by benchmark name.
std::map<std::string, double> &Ratios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

double SecondsOf(const std::function<void()> &work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration restores the copy and copies it with cp, in turns which
// goes first, each into a fresh target with the copy in the page cache.
// The restore's time is the benchmark's; the counter "ratio" is the
// restores' time over cp's, and "cp_ms" cp's mean time.
void TimeRestore(benchmark::State &state, const std::string &name, const TRestoreCase &c) {
  const std::string cpTarget = c.Job.SavePath + ".cp";
  const std::string cp = "cp " + c.CpOptions + Quote(c.Copy) + " " + Quote(cpTarget) +
                         " && sync -f " + Quote(cpTarget);
  TRestoreKeyItemInfo key;
  auto restore = [&] {
    RemoveTarget(c.Job.SavePath);
    ReadThrough(c.Copy);
    key = AddJob(c.Job);
    return SecondsOf([&] { RunJob(c.Job, key); });
  };
  auto reference = [&] {
    RemoveTarget(cpTarget);
    ReadThrough(c.Copy);
    return SecondsOf([&] { Shell(cp, state); });
  };
  double ours = 0, theirs = 0;
  long turn = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (turn++ % 2 == 0) {
      seconds = restore();
      theirs += reference();
    } else {
      theirs += reference();
      seconds = restore();
    }
    ours += seconds;
    state.SetIterationTime(seconds);
  }
  if (!IsJobCompleted(key) || Computer().Confirm.Asked != 0)
    state.SkipWithError(("restore not completed: " + c.Job.SavePath).c_str());
  if (theirs > 0 && turn > 0) {
    Ratios()[name] = ours / theirs;
    state.counters["ratio"] = ours / theirs;
    state.counters["cp_ms"] = 1000 * theirs / double(turn);
  }
  RemoveTarget(cpTarget);
}

// ---- one big file --------------------------------------------------------------

void RestoreBig(benchmark::State &state, const std::string &name, bool encrypt) {
  const std::string des = encrypt ? Copies().EncryptedDes : Copies().PlainDes;
  std::string copy = MyFilePath::getLocalBackupPath(des, Copies().BigFile);
  if (encrypt)
    copy += MyEncrypt::getPasswordExt(Password);
  const TRestoreCase c{{Copies().BigFile, des, Scratch() / (name + ".restored"), true, encrypt},
                       copy,
                       ""};
  TimeRestore(state, name, c);
  std::error_code error;
  if (std::filesystem::file_size(c.Job.SavePath, error) != uintmax_t(BigMb) << 20)
    state.SkipWithError(("incomplete file " + c.Job.SavePath).c_str());
  state.SetBytesProcessed(state.iterations() * (int64_t(BigMb) << 20));
}

void BM_RestoreBigPlain(benchmark::State &state) {
  RestoreBig(state, "BM_RestoreBigPlain", false);
}
void BM_RestoreBigEncrypted(benchmark::State &state) {
  RestoreBig(state, "BM_RestoreBigEncrypted", true);
}

// The big file from the storage computer over loopback, against cp of the
// copy it holds.
void BM_RestoreBigLoopback(benchmark::State &state) {
  const std::string name = "BM_RestoreBigLoopback";
  TRestoreJob job{Copies().BigFile, Group().DesItemID, Scratch() / (name + ".restored"), true,
                  false};
  job.IsFromStorageComputer = true;
  const TRestoreCase c{job, Copies().StoredBigFile, ""};
  TimeRestore(state, name, c);
  std::error_code error;
  if (std::filesystem::file_size(c.Job.SavePath, error) != uintmax_t(BigMb) << 20)
    state.SkipWithError(("incomplete file " + c.Job.SavePath).c_str());
  if (Group().Backup.IsNotReached || Group().Storage.Setup.Outlets.IsBackConnAsked)
    state.SkipWithError("the storage computer was not reached directly");
  state.SetBytesProcessed(state.iterations() * (int64_t(BigMb) << 20));
}

// ---- many small files ----------------------------------------------------------

void BM_RestoreSmallFiles(benchmark::State &state) {
  const TRestoreCase c{{Copies().SmallSource, Copies().SmallDes, Scratch() / "small.restored"},
                       SmallCopyFolder(),
                       "-a "};
  TimeRestore(state, "BM_RestoreSmallFiles", c);
  const std::string &save = c.Job.SavePath;
  if (FileCount(save) != size_t(SmallFiles) || TreeBytes(save) != uintmax_t(SmallFiles) * SmallSize)
    state.SkipWithError(("incomplete tree " + save).c_str());
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}

BENCHMARK(BM_RestoreBigPlain)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreBigEncrypted)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreSmallFiles)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreBigLoopback)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What each restore should stay within, against cp of its copy.
const std::pair<const char *, double> Targets[] = {{"BM_RestoreBigPlain", 1.2},
                                                   {"BM_RestoreBigEncrypted", 1.3},
                                                   {"BM_RestoreSmallFiles", 1.5},
                                                   {"BM_RestoreBigLoopback", 1.5}};

void PrintRatios() {
  for (const auto &[name, target] : Targets) {
    auto ratio = Ratios().find(name);
    if (ratio == Ratios().end())
      std::printf("ratio %s / cp: not measured\n", name);
    else
      std::printf("ratio %s / cp: %.3f (target <= %.2f: %s)\n", name, ratio->second, target,
                  ratio->second <= target ? "met" : "MISSED");
  }
}

} // namespace

int main(int argc, char **argv) {
  if (!HasRoom())
    return 1;
  const int result = RunWithRatios(argc, argv, {});
  PrintRatios();
  return result;
}
