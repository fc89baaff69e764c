// Local copy against cp, the enciphered copy against cp, the cipher alone
// against OpenSSL's bare EVP AES-XTS loop over the same buffer, and many
// small files against cp -a. Our copy flushes what it writes, so every cp
// reference is followed by sync -f of its destination. The sources are
// written and synced before anything is timed, and each removed copy is
// synced away untimed, so no timed sync flushes anything but its own copy.
//
// Sizes: VAULTMOOR_BENCH_COPY_MB (one big file, default 2048),
// VAULTMOOR_BENCH_SMALL_FILES (files of 4 KiB, default 2000),
// VAULTMOOR_BENCH_ITERATIONS (default 3).

#include "BenchSupport.h"

#include "backup/engine/CopyFileHandle.h"

#include <openssl/evp.h>


namespace {
using namespace vm;
using namespace vm::bench;

const long CopyMb = EnvNumber("VAULTMOOR_BENCH_COPY_MB", 2048);
const long SmallFiles = EnvNumber("VAULTMOOR_BENCH_SMALL_FILES", 2000);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);

TScratch &Scratch() {
  static TScratch scratch;
  return scratch;
}

// Removes a copy between timed runs and flushes the removal, untimed.
void RemoveCopy(const std::string &path) {
  RemoveAll(path);
  MyFileSyncUtil::SyncFileSystem(Scratch().Path);
}

const std::string &BigFile() {
  static const std::string path = [] {
    const std::string p = Scratch() / "big.bin";
    WriteRandom(p, size_t(CopyMb) << 20, 1);
    MyFileSyncUtil::SyncFileSystem(p);
    return p;
  }();
  return path;
}

const std::string &SmallTree() {
  static const std::string path = [] {
    const std::string root = Scratch() / "small";
    for (long i = 0; i < SmallFiles; ++i) {
      const std::string folder = root + "/d" + std::to_string(i / 500);
      std::filesystem::create_directories(folder);
      WriteRandom(folder + "/f" + std::to_string(i) + ".dat", 4096, unsigned(i));
    }
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return path;
}

const std::shared_ptr<const TFileCipherKey> &Key() {
  static const auto key = TFileCipherKey::Derive("bench password");
  return key;
}

bool CopyOne(const std::string &from, const std::string &to, bool encrypt,
             bool finishLater = false) {
  TCopyFileHandle handle;
  handle.SetPathInfo(from, to);
  handle.SetEncryptInfo(encrypt, Key());
  handle.SetIsFinishLater(finishLater);
  return handle.Update();
}

void CopyBig(benchmark::State &state, bool encrypt) {
  const std::string &source = BigFile();
  const std::string target = Scratch() / "big.copy";
  for (auto _ : state) {
    if (!CopyOne(source, target, encrypt) || !MyFileSyncUtil::SyncFileSystem(Scratch().Path))
      state.SkipWithError("copy failed");
    state.PauseTiming();
    RemoveCopy(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(CopyMb) << 20));
}

void BM_CopyPlain(benchmark::State &state) { CopyBig(state, false); }
void BM_CopyEncrypted(benchmark::State &state) { CopyBig(state, true); }

void BM_CpReference(benchmark::State &state) {
  const std::string &source = BigFile();
  const std::string target = Scratch() / "big.cp";
  for (auto _ : state) {
    Shell("cp " + Quote(source) + " " + Quote(target) + " && sync -f " + Quote(target), state);
    state.PauseTiming();
    RemoveCopy(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(CopyMb) << 20));
}

constexpr size_t CipherBuffer = 8 << 20;

std::vector<uint8_t> &CipherBytes() {
  static std::vector<uint8_t> bytes(CipherBuffer, 0x42);
  return bytes;
}

void BM_CipherAlone(benchmark::State &state) {
  auto &bytes = CipherBytes();
  for (auto _ : state) {
    for (size_t pos = 0; pos < bytes.size(); pos += TCopyFileHandle::ReadPieceSize)
      Key()->Encrypt(bytes.data() + pos, TCopyFileHandle::ReadPieceSize, pos);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(CipherBuffer));
}

// The reference: OpenSSL's own EVP AES-256-XTS over the same 1 KiB units,
// one context keyed once, only the tweak set per unit, no wrapper.
void BM_OpenSslXtsReference(benchmark::State &state) {
  auto &bytes = CipherBytes();
  uint8_t keys[64] = {1, 2, 3};
  EVP_CIPHER_CTX *xts = EVP_CIPHER_CTX_new();
  if (!xts || EVP_EncryptInit_ex(xts, EVP_aes_256_xts(), nullptr, keys, nullptr) != 1)
    state.SkipWithError("no AES-256-XTS");
  for (auto _ : state) {
    uint8_t tweak[16] = {};
    for (size_t pos = 0; pos < bytes.size(); pos += 1024) {
      const uint64_t unit = pos / 1024;
      for (int i = 0; i < 8; ++i)
        tweak[i] = uint8_t(unit >> (8 * i));
      int written = 0;
      EVP_EncryptInit_ex(xts, nullptr, nullptr, nullptr, tweak);
      EVP_EncryptUpdate(xts, bytes.data() + pos, &written, bytes.data() + pos, 1024);
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  EVP_CIPHER_CTX_free(xts);
  state.SetBytesProcessed(state.iterations() * int64_t(CipherBuffer));
}

void CopyTree(const std::filesystem::path &from, const std::filesystem::path &to) {
  std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>> copies;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(from)) {
    if (!entry.is_regular_file())
      continue;
    // As a job copies them: one sync covers all, after it each gets its time.
    const auto target = to / std::filesystem::relative(entry.path(), from);
    CopyOne(entry.path(), target, false, true);
    copies.push_back({target, std::filesystem::last_write_time(entry.path())});
  }
  MyFileSyncUtil::SyncFileSystem(to);
  for (const auto &[target, time] : copies)
    std::filesystem::last_write_time(target, time);
}

void BM_CopySmallFiles(benchmark::State &state) {
  const std::string &source = SmallTree();
  const std::string target = Scratch() / "small.copy";
  for (auto _ : state) {
    CopyTree(source, target);
    MyFileSyncUtil::SyncFileSystem(Scratch().Path);
    state.PauseTiming();
    RemoveCopy(target);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}

void BM_CpSmallFilesReference(benchmark::State &state) {
  const std::string &source = SmallTree();
  const std::string target = Scratch() / "small.cp";
  for (auto _ : state) {
    Shell("cp -a " + Quote(source) + " " + Quote(target) + " && sync -f " + Quote(target), state);
    state.PauseTiming();
    RemoveCopy(target);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}

BENCHMARK(BM_CpReference)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPlain)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyEncrypted)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslXtsReference)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CipherAlone)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpSmallFilesReference)
    ->Iterations(Iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySmallFiles)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_CopyPlain", "BM_CpReference"},
                        {"BM_CopyEncrypted", "BM_CpReference", 1.3},
                        {"BM_CipherAlone", "BM_OpenSslXtsReference"},
                        {"BM_CopySmallFiles", "BM_CpSmallFilesReference"}});
}
