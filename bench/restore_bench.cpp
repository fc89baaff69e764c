// Restore jobs, as the restore worker runs them, each against references
// over the copy it reads, in the same rounds, taking turns which goes
// first. Local restores against cp of the copy: one big file restored from
// a plain and from an encrypted copy, and many small files (against cp -a
// of the copy's folder); the big file restored from another computer over
// loopback, a storage computer in this process holding its plain copy
// (against cp of that copy). Folders restored from that storage computer,
// a few large files and many small ones of 1 to 16 KiB, against rsync -a
// from an rsync daemon on 127.0.0.1 serving its copies, and against a raw
// socket pipe of the copy into files. The copies are made by the backup
// engine before anything is timed. A restore flushes every file before it
// takes its name, so cp and rsync are followed by sync -f of their target,
// and the socket pipe syncs its files as the restore does. Before each
// timed run its target is removed and the removal synced, and the copy is
// read once, so that all find it in the page cache.
//
// The restore's time is the benchmark's; each reference's median time and
// the median of the rounds' ratios are counters, and the ratios are printed
// at the end against their targets.
//
// Sizes: VAULTMOOR_BENCH_RESTORE_MB (the big file, default 2048),
// VAULTMOOR_BENCH_RESTORE_FILES (files of 4 KiB, default 20000),
// VAULTMOOR_BENCH_RESTORE_PEER_BIG_FILES and VAULTMOOR_BENCH_RESTORE_PEER_MB
// (the large files of the folder from the storage computer, default 10 of
// 200 MiB), VAULTMOOR_BENCH_RESTORE_PEER_FILES (its small files, default
// 20000), VAULTMOOR_BENCH_ITERATIONS (rounds, default 3). Where the
// scratch folder lacks room for the copies, the program says so and stops
// before writing.

#include "NetworkBenchSupport.h"

#include "foundation/MyEncrypt.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestorePageState.h"
#include "restore/RestoreDownConnect.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePipeline.h"
#include "restore/RestoreRunner.h"
#include "tests/restore/RestoreChangeRecord.h"

namespace {
using namespace vm;
using namespace vm::bench;

const long BigMb = EnvNumber("VAULTMOOR_BENCH_RESTORE_MB", 2048);
const long SmallFiles = EnvNumber("VAULTMOOR_BENCH_RESTORE_FILES", 20000);
const long PeerBigFiles = EnvNumber("VAULTMOOR_BENCH_RESTORE_PEER_BIG_FILES", 10);
const long PeerBigMb = EnvNumber("VAULTMOOR_BENCH_RESTORE_PEER_MB", 200);
const long PeerSmallFiles = EnvNumber("VAULTMOOR_BENCH_RESTORE_PEER_FILES", 20000);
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
// files four times over; the folders restored from the storage computer
// four times (the copy, the restore's, rsync's and the socket pipe's).
// Half a gigabyte more for everything else.
bool HasRoom() {
  const uintmax_t big = uintmax_t(BigMb) << 20;
  const uintmax_t peer = uintmax_t(PeerBigFiles) * (uintmax_t(PeerBigMb) << 20) +
                         uintmax_t(PeerSmallFiles) * 16384;
  const uintmax_t needed = 5 * big + 4 * uintmax_t(SmallFiles) * SmallSize + 4 * peer +
                           (uintmax_t(512) << 20);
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
  return {params.RestorePath, params.OwnerPcID, params.RestoreFrom, params.SavePath};
}

// One run of the job, as the restore worker runs it.
void RunJob(const TRestoreJob &restore, const TRestoreKeyItemInfo &key) {
  if (restore.IsFromStorageComputer) {
    TNetworkRestorePathInfo job;
    job.SetKey(key);
    Computer().Runner.RunRestoreStart(job, Computer().Handler);
  } else {
    TLocalRestorePathInfo job;
    job.SetKey(key);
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

// The restore job as one side of an interleaved row: each run into a
// fresh target with the copy in the page cache; IsWhole checks the target.
TTimedWork RestoreWork(const TRestoreJob &job, const std::string &copy,
                       std::function<bool()> IsWhole) {
  auto key = std::make_shared<TRestoreKeyItemInfo>();
  return {"ours",
          [job, copy, key] {
            RemoveTarget(job.SavePath);
            ReadThrough(copy);
            *key = AddJob(job);
          },
          [job, key] {
            RunJob(job, *key);
            return true;
          },
          [job, key, IsWhole] {
            bool isReached = true;
            if (job.IsFromStorageComputer)
              isReached = !Group().Backup.IsNotReached &&
                          !Group().Storage.Setup.Outlets.IsBackConnAsked;
            return IsJobCompleted(*key) && Computer().Confirm.Asked == 0 && isReached && IsWhole();
          }};
}

// A shell command that copies copy into target, each time into a fresh
// target with the copy in the page cache.
TTimedWork ShellCopyWork(const std::string &name, const std::string &copy,
                         const std::string &target, const std::string &command) {
  return {name,
          [copy, target] {
            RemoveTarget(target);
            ReadThrough(copy);
          },
          [command] { return std::system(command.c_str()) == 0; },
          [target] {
            RemoveTarget(target);
            return true;
          }};
}

// A restore flushes every file before it takes its name, so cp is
// followed by sync -f of its target.
void TimeRestoreAgainstCp(benchmark::State &state, const std::string &name, const TRestoreCase &c,
                          std::function<bool()> IsWhole, double Target) {
  const std::string cpTarget = c.Job.SavePath + ".cp";
  const std::string cp = "cp " + c.CpOptions + Quote(c.Copy) + " " + Quote(cpTarget) +
                         " && sync -f " + Quote(cpTarget);
  TimeInterleaved(state, name, RestoreWork(c.Job, c.Copy, std::move(IsWhole)),
                  {{ShellCopyWork("cp", c.Copy, cpTarget, cp), Target}});
}

// ---- one big file --------------------------------------------------------------

bool IsBigFile(const std::string &path) {
  std::error_code error;
  return std::filesystem::file_size(path, error) == uintmax_t(BigMb) << 20;
}

void RestoreBig(benchmark::State &state, const std::string &name, bool encrypt) {
  const std::string des = encrypt ? Copies().EncryptedDes : Copies().PlainDes;
  std::string copy = MyFilePath::getLocalBackupPath(des, Copies().BigFile);
  if (encrypt)
    copy += MyEncrypt::getPasswordExt(Password);
  const TRestoreCase c{{Copies().BigFile, des, Scratch() / (name + ".restored"), true, encrypt},
                       copy,
                       ""};
  TimeRestoreAgainstCp(state, name, c, [save = c.Job.SavePath] { return IsBigFile(save); },
                       encrypt ? 1.3 : 1.2);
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
  TimeRestoreAgainstCp(state, name, c, [save = c.Job.SavePath] { return IsBigFile(save); }, 1.5);
  state.SetBytesProcessed(state.iterations() * (int64_t(BigMb) << 20));
}

// ---- many small files ----------------------------------------------------------

void BM_RestoreSmallFiles(benchmark::State &state) {
  const TRestoreCase c{{Copies().SmallSource, Copies().SmallDes, Scratch() / "small.restored"},
                       SmallCopyFolder(),
                       "-a "};
  TimeRestoreAgainstCp(
      state, "BM_RestoreSmallFiles", c,
      [save = c.Job.SavePath] {
        return FileCount(save) == size_t(SmallFiles) &&
               TreeBytes(save) == uintmax_t(SmallFiles) * SmallSize;
      },
      1.5);
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}

// ---- folders from the storage computer ------------------------------------------

// Folders the storage computer holds plain copies of, backed up by this
// computer over loopback before anything is timed; the sources are
// removed then.
struct TPeerCopies {
  std::string BigSource;   // PeerBigFiles files of PeerBigMb MiB
  std::string SmallSource; // PeerSmallFiles files of 1 to 16 KiB
};

const TPeerCopies &PeerCopies() {
  static const TPeerCopies copies = [] {
    TPeerCopies c{Scratch() / "peer-big", Scratch() / "peer-small"};
    std::filesystem::create_directories(c.BigSource);
    for (long i = 0; i < PeerBigFiles; ++i)
      WriteRandom(c.BigSource + "/f" + std::to_string(i) + ".bin", size_t(PeerBigMb) << 20,
                  unsigned(20 + i));
    WriteSmallTree(c.SmallSource, PeerSmallFiles, 1024, 16384, 3);
    for (const auto &source : {c.BigSource, c.SmallSource}) {
      TNetworkBackupRun run(Group(), source, "");
      run.Run();
      if (!run.Finish()) {
        std::fprintf(stderr, "restore_bench: the network backup of %s failed\n", source.c_str());
        std::exit(1);
      }
    }
    RemoveAll(c.BigSource);
    RemoveAll(c.SmallSource);
    MyFileSyncUtil::SyncFileSystem(Scratch().Path);
    return c;
  }();
  return copies;
}

// An rsync daemon whose read-only module "store" is the folder the storage
// computer keeps this computer's copies in.
TRsyncDaemon &StoreDaemon() {
  static TRsyncDaemon daemon(Scratch().Path, {{"store", Group().OwnerFolder, true}});
  return daemon;
}

// A folder restored from the storage computer against rsync -a from the
// daemon over its copy, followed by sync -f of the target, and against the
// raw socket pipe of the copy, which keeps the files as the restore does:
// the small files of up to one package under their unfinished names for
// one sync, a large file by itself.
void RestoreFolderRow(benchmark::State &state, const std::string &row, const std::string &source,
                      double RsyncTarget, double SocketTarget) {
  const std::string copy = Group().CopyFolder(source);
  const std::string save = Scratch() / (row + ".restored");
  TRestoreJob job{source, Group().DesItemID, save, false, false};
  job.IsFromStorageComputer = true;
  auto isWhole = [copy](const std::string &target) {
    return FileCount(target) == FileCount(copy) && TreeBytes(target) == TreeBytes(copy);
  };
  const std::string rsyncTarget = save + ".rsync";
  const std::string below = std::filesystem::path(copy).lexically_relative(Group().OwnerFolder);
  const std::string rsync = "rsync -a " + Quote(StoreDaemon().ModuleUrl("store", below + "/")) +
                            " " + Quote(rsyncTarget) + " && sync -f " + Quote(rsyncTarget);
  TTimedWork bySocket = SocketCopyWork(copy, save + ".socket", PackageSyncRule());
  bySocket.Prepare = [copy, target = save + ".socket"] {
    RemoveTarget(target);
    ReadThrough(copy);
  };
  TTimedWork byRsync = ShellCopyWork("rsync", copy, rsyncTarget, rsync);
  byRsync.Finish = [rsyncTarget, isWhole] { return isWhole(rsyncTarget); };
  TimeInterleaved(state, row, RestoreWork(job, copy, [save, isWhole] { return isWhole(save); }),
                  {{byRsync, RsyncTarget}, {bySocket, SocketTarget}});
}

void BM_RestorePeerBigFiles(benchmark::State &state) {
  RestoreFolderRow(state, "BM_RestorePeerBigFiles", PeerCopies().BigSource, 1.2, 1.0);
  state.SetBytesProcessed(state.iterations() * PeerBigFiles * (int64_t(PeerBigMb) << 20));
}

void BM_RestorePeerSmallFiles(benchmark::State &state) {
  RestoreFolderRow(state, "BM_RestorePeerSmallFiles", PeerCopies().SmallSource, 1.3, 0);
  state.SetItemsProcessed(state.iterations() * PeerSmallFiles);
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
BENCHMARK(BM_RestorePeerBigFiles)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestorePeerSmallFiles)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (!HasRoom())
    return 1;
  return RunWithRatios(argc, argv, {});
}
