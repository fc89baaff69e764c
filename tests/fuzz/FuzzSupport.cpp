/*
 * Gives the fuzz targets a scratch file for their input, checks that abort on a broken promise,
 * and reading and writing of seed folders. Scratch files live in a folder named after the process
 * id, which is made when the first TFuzzFile is constructed and found again by that id for
 * removal. Failed checks go through FuzzCheck, so they end the process at once and leave their
 * message on standard error.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "restore/preview/PreviewProducers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace vm::fuzz {

namespace fs = std::filesystem;

namespace {

// The folder of this process; made on first use, so a forked child gets
// its own.
struct TFuzzFolder {
  pid_t Owner = 0;
  fs::path Path;
};

TFuzzFolder &Folder() {
  static TFuzzFolder folder;
  // After a fork the child still holds the parent's copy of this static; the differing process id
  // makes it set up a folder of its own.
  if (folder.Owner != ::getpid()) {
    folder.Owner = ::getpid();
    folder.Path = fs::temp_directory_path() / ("vaultmoor-fuzz-" + std::to_string(folder.Owner));
    fs::create_directories(folder.Path);
    // Registered once, since a forked child inherits the handler. RemoveFuzzFiles asks for the
    // process id when it runs, so it removes the folder of the process that is exiting.
    static const bool registered = [] { return std::atexit(RemoveFuzzFiles) == 0; }();
    (void)registered;
  }
  return folder;
}

} // namespace

// The full path is fixed here, so an object made before a fork keeps pointing into the parent's
// folder.
TFuzzFile::TFuzzFile(std::string fileName) : FilePath((Folder().Path / fileName).string()) {}

const std::string &TFuzzFile::Write(const uint8_t *data, size_t size) {
  std::FILE *out = std::fopen(FilePath.c_str(), "wb");
  FuzzCheck(out != nullptr, "the input file cannot be made");
  // Opening with "wb" has already emptied the file, so an empty input needs no write and its
  // pointer is not touched.
  if (size > 0) FuzzCheck(std::fwrite(data, 1, size, out) == size, "the input is not written");
  std::fclose(out);
  return FilePath;
}

void RemoveFuzzFiles() { RemoveFuzzFilesOf(::getpid()); }

void RemoveFuzzFilesOf(int processId) {
  std::error_code ignored;
  const fs::path folder =
      fs::temp_directory_path(ignored) / ("vaultmoor-fuzz-" + std::to_string(processId));
  fs::remove_all(folder, ignored);
}

void FuzzCheck(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "FUZZ CHECK FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

bool IsOneLine(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; as a plain C string it would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool WriteCorpus(const std::string &dir, const std::vector<std::string> &seeds) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return false;
  for (size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03zu", i);
    std::ofstream out(fs::path(dir) / name, std::ios::binary | std::ios::trunc);
    out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    if (!out) return false;
  }
  return true;
}

std::vector<std::string> ReadCorpus(const std::string &dir) {
  std::error_code error;
  std::vector<fs::path> files;
  // A missing folder sets the error at construction, so the loop does not run and the result is
  // empty.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path());
  // Directory order is unspecified; sorting keeps the corpus order, and with it the mutated
  // inputs, the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> inputs;
  for (const fs::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

} // namespace vm::fuzz

namespace vm::fuzz {

void CheckSheetText(const std::optional<std::string> &text) {
  if (!text || text->empty()) return;
  size_t rows = 0;
  for (size_t at = text->find("<Excel_Row>"); at != std::string::npos;
       at = text->find("<Excel_Row>", at + 1))
    ++rows;
  FuzzCheck(rows <= static_cast<size_t>(kExcelMaxRows), "more sheet rows than written");
  FuzzCheck(IsOneLine(*text), "a sheet text with a line break");
}

} // namespace vm::fuzz
