// Every fuzz target, run over a fixed count of mutated inputs in a child
// process: the child must end normally, without a sanitizer report, and
// within the target's memory bound.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/Mutator.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VAULTMOOR_LEAK_CHECK 1
#endif

// The memory a child keeps is the readers' own: AddressSanitizer holds back
// only a small share of the freed memory (its default 256 MiB would hide
// the readers' bounds).
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }

namespace vm::fuzz {
namespace {

struct TFuzzCase {
  const char *Name;
  int (*FuzzOne)(const uint8_t *Data, size_t Size);
  std::vector<std::string> (*SeedCorpus)();
  int Inputs;
  // Peak resident memory of the child, the test program and the sanitizers'
  // own share included.
  long RssBoundMiB;
};

// googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TFuzzCase &c, std::ostream *out) { *out << c.Name; }

#define VAULTMOOR_COUNT_TARGET(name) +1
// Each target in the list expands to +1, so thirteen targets give 0 followed by thirteen +1, which
// is 13.
constexpr size_t kTargetCount = 0 VAULTMOOR_FUZZ_TARGETS(VAULTMOOR_COUNT_TARGET);
#undef VAULTMOOR_COUNT_TARGET

const TFuzzCase kCases[] = {
    {"pe_version", pe_version::FuzzOne, pe_version::SeedCorpus, 10000, 96},
    {"pe_icon", pe_icon::FuzzOne, pe_icon::SeedCorpus, 10000, 96},
    {"music", music::FuzzOne, music::SeedCorpus, 10000, 128},
    {"archive_listing", archive_listing::FuzzOne, archive_listing::SeedCorpus, 10000, 128},
    {"docx_text", docx_text::FuzzOne, docx_text::SeedCorpus, 10000, 128},
    {"xlsx_text", xlsx_text::FuzzOne, xlsx_text::SeedCorpus, 10000, 128},
    {"xls_text", xls_text::FuzzOne, xls_text::SeedCorpus, 10000, 128},
    {"doc_text", doc_text::FuzzOne, doc_text::SeedCorpus, 10000, 128},
    {"thumbnail", thumbnail::FuzzOne, thumbnail::SeedCorpus, 20000, 320},
    {"metafile", metafile::FuzzOne, metafile::SeedCorpus, 2000, 320},
    {"text_decode", text_decode::FuzzOne, text_decode::SeedCorpus, 50000, 96},
    {"preview_texts", preview_texts::FuzzOne, preview_texts::SeedCorpus, 50000, 96},
    {"word_lines", word_lines::FuzzOne, word_lines::SeedCorpus, 10000, 96},
};

// A fixed number, so a failing run can be repeated with the same inputs.
constexpr uint32_t kMutationSeed = 2028;
// A child still running then is stopped by its alarm.
constexpr unsigned kChildSeconds = 120;

struct TChildResult {
  int Status = 0;
  long MaxRssKiB = 0;
  std::string Errors;
};

// The fixture seeds come first, then the kept inputs in name order. The order matters: the mutator
// picks seeds by index, so a new file changes the inputs that follow.
std::vector<std::string> CorpusOf(const TFuzzCase &c) {
  std::vector<std::string> corpus = c.SeedCorpus();
  for (std::string &kept : ReadCorpus(std::string(VAULTMOOR_FUZZ_CORPUS_DIR) + "/" + c.Name))
    corpus.push_back(std::move(kept));
  return corpus;
}

// Runs in the forked child and must not return into googletest. It leaves through _exit, which
// skips the exit handlers and buffers copied from the parent. Status 90 means that standard error
// could not be redirected, 91 that leaks were found, 0 a normal end.
[[noreturn]] void RunChild(const TFuzzCase &c, TMutator &mutator, const std::string &errorPath) {
  const int errorFd = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // From here on sanitizer reports and FuzzCheck messages land in the file that the parent reads
  // afterwards.
  if (errorFd < 0 || ::dup2(errorFd, STDERR_FILENO) < 0) ::_exit(90);
  ::alarm(kChildSeconds);
  for (int i = 0; i < c.Inputs; ++i) {
    const std::string input = mutator.Next();
    // A buffer of exactly the input's size, as libFuzzer gives it: a read
    // one past the end is seen.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size()]);
    std::memcpy(exact.get(), input.data(), input.size());
    c.FuzzOne(exact.get(), input.size());
  }
  // _exit runs no atexit handlers, so the folder has to be removed by hand.
  RemoveFuzzFiles();
#ifdef VAULTMOOR_LEAK_CHECK
  // The leak check at exit is skipped by _exit too, so it is asked for here, after the input
  // buffers are freed.
  if (__lsan_do_recoverable_leak_check() != 0) ::_exit(91);
#endif
  ::_exit(0);
}

TChildResult RunInChild(const TFuzzCase &c) {
  test::TTempFolder folder;
  const std::string errorPath = folder / "stderr.txt";
  const std::vector<std::string> corpus = CorpusOf(c);
  size_t largest = 0;
  for (const std::string &seed : corpus) largest = std::max(largest, seed.size());
  // Leaves room for growth beyond the largest seed: one of 1000 bytes gives a bound of 6096.
  TMutator mutator(corpus, kMutationSeed, largest * 2 + 4096);
  // Pending output is flushed before the fork; otherwise the child would hold a copy of it and
  // could print it a second time.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) RunChild(c, mutator, errorPath);
  TChildResult result;
  if (child < 0) {
    // On Linux -1 reads as neither a normal exit nor a signal, so the test's first assertion fails
    // and shows "fork failed".
    result.Status = -1;
    result.Errors = "fork failed";
    return result;
  }
  rusage usage{};
  pid_t waited;
  do {
    // wait4 gives the usage of this one child, so the peak of an earlier target cannot leak into
    // this result. A wait interrupted by a signal is started again.
    waited = ::wait4(child, &result.Status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  result.MaxRssKiB = usage.ru_maxrss;
  // What a child that did not end normally left behind.
  RemoveFuzzFilesOf(child);
  result.Errors = test::ReadFileText(errorPath);
  return result;
}

class MutationTest : public ::testing::TestWithParam<TFuzzCase> {};

TEST_P(MutationTest, MutatedInputsEndCleanlyWithinTheMemoryBound) {
  const TFuzzCase &c = GetParam();
  const TChildResult result = RunInChild(c);
  const std::string tail =
      result.Errors.size() > 6000 ? result.Errors.substr(result.Errors.size() - 6000) : result.Errors;
  // An assertion rather than an expectation, because the exit status read next means nothing for a
  // child killed by a signal, such as abort or the alarm.
  ASSERT_TRUE(WIFEXITED(result.Status))
      << c.Name << " ended by signal " << (WIFSIGNALED(result.Status) ? WTERMSIG(result.Status) : 0)
      << "\n" << tail;
  EXPECT_EQ(WEXITSTATUS(result.Status), 0) << c.Name << "\n" << tail;
  // The texts are searched even after exit status 0, since UndefinedBehaviorSanitizer by default
  // reports a "runtime error" and lets the program go on.
  EXPECT_EQ(result.Errors.find("Sanitizer"), std::string::npos) << tail;
  EXPECT_EQ(result.Errors.find("runtime error"), std::string::npos) << tail;
  EXPECT_EQ(result.Errors.find("FUZZ CHECK FAILED"), std::string::npos) << tail;
  // Linux counts the peak in KiB, so a bound of 128 MiB is compared as 131072.
  EXPECT_LE(result.MaxRssKiB, c.RssBoundMiB * 1024) << c.Name;
  RecordProperty("max_rss_kib", std::to_string(result.MaxRssKiB));
  std::printf("%s: %d inputs, peak RSS %ld KiB\n", c.Name, c.Inputs, result.MaxRssKiB);
}

INSTANTIATE_TEST_SUITE_P(Targets, MutationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFuzzCase> &info) {
                           // googletest allows only letters, digits and underscores in these
                           // names, so a case name must keep to them.
                           return std::string(info.param.Name);
                         });

TEST(MutationTargetsTest, EveryTargetHasItsMutationTest) {
  // A target added to the shared list without a row in kCases fails here.
  EXPECT_EQ(std::size(kCases), kTargetCount);
}

TEST(MutatorTest, SameSeedGivesTheSameInputsWithinTheSizeBound) {
  const std::vector<std::string> corpus = {"first seed bytes", std::string(40, 'x')};
  // Both seeds, of 16 and 40 bytes, fit the bound of 64, so the first two inputs are the seeds
  // uncut.
  TMutator one(corpus, 7, 64), two(corpus, 7, 64);
  EXPECT_EQ(one.Next(), corpus[0]);
  EXPECT_EQ(two.Next(), corpus[0]);
  EXPECT_EQ(one.Next(), corpus[1]);
  EXPECT_EQ(two.Next(), corpus[1]);
  int changed = 0;
  for (int i = 0; i < 500; ++i) {
    const std::string a = one.Next();
    EXPECT_EQ(a, two.Next());
    EXPECT_LE(a.size(), 64u);
    changed += (a != corpus[0] && a != corpus[1]) ? 1 : 0;
  }
  // Not every mutation alters its seed: a cut may land at the full length, or a byte may be set to
  // the value it had. So 400 of 500 is asked for, not all.
  EXPECT_GT(changed, 400);
}

} // namespace
} // namespace vm::fuzz
