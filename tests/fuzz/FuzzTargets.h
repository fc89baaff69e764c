#pragma once
// The fuzz targets of the readers of untrusted input. Each target is a
// namespace with two functions in a file of its own:
//   int FuzzOne(const uint8_t *Data, size_t Size)  one input through the
//       reader; aborts (with a message) when a promise of the reader breaks,
//       returns 0 otherwise;
//   std::vector<std::string> SeedCorpus()  well-formed inputs from the test
//       fixtures, where mutation starts.
// Every target is a libFuzzer program <name>_fuzz in the fuzz build and one
// test of the mutation test program in the normal build.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define VAULTMOOR_FUZZ_TARGETS(X)                                                              \
  X(pe_version)                                                                                \
  X(pe_icon)                                                                                   \
  X(music)                                                                                     \
  X(archive_listing)                                                                           \
  X(docx_text)                                                                                 \
  X(xlsx_text)                                                                                 \
  X(xls_text)                                                                                  \
  X(doc_text)                                                                                  \
  X(thumbnail)                                                                                 \
  X(metafile)                                                                                  \
  X(text_decode)                                                                               \
  X(preview_texts)                                                                             \
  X(word_lines)

namespace vm::fuzz {

#define VAULTMOOR_DECLARE_FUZZ_TARGET(name)                                                    \
  namespace name {                                                                             \
  int FuzzOne(const uint8_t *Data, size_t Size);                                               \
  std::vector<std::string> SeedCorpus();                                                       \
  }
VAULTMOOR_FUZZ_TARGETS(VAULTMOOR_DECLARE_FUZZ_TARGET)
#undef VAULTMOOR_DECLARE_FUZZ_TARGET

} // namespace vm::fuzz
