#pragma once
// Packages made by hand for the unpack tests, hostile ones included.

#include "backup/engine/MyZipUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vm::test {

struct TEntryCase {
  std::string Name;
  std::string Data;
  int64_t UnixTime = 1600000000;
  uint32_t Mode = 0644;
};

inline std::string MakePackage(const std::vector<TEntryCase> &entries) {
  TZipPackageWriter writer;
  EXPECT_TRUE(writer.Open());
  for (const auto &e : entries) {
    TZipEntryHeader header;
    header.Name = e.Name;
    header.Mode = e.Mode;
    EXPECT_TRUE(MyZipUtil::getDosTime(e.UnixTime, header.DosTime, header.DosDate)) << e.Name;
    EXPECT_TRUE(writer.AddEntry(header, e.Data)) << e.Name;
  }
  auto bytes = writer.Close();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or("");
}

// Where a hostile name would land below the save folder, and whether it
// may.
struct TSlipCase {
  std::string Name;
  std::string InsidePath; // empty: refused
};

// The folders "a" and "C:" are expected below the save folder.
inline std::vector<TSlipCase> SlipCases() {
  return {{"..\\..\\x", ""},         {"a\\..\\..\\x", ""},     {"../../y", ""},
          {"/abs2", ""},             {"\\abs", ""},            {"a\\.\\y", ""},
          {"a\\\\y", ""},            {"a\\y\r", ""},           {"C:\\x", "C:/x"},
          {"a\\ok.txt", "a/ok.txt"}, {"a/slash.txt", "a/slash.txt"}};
}

// The entries "evil <name>" of the cases, and one more whose stored name
// holds a NUL ("nul", NUL, "x").
inline std::string MakeSlipPackage(const std::vector<TSlipCase> &cases) {
  std::vector<TEntryCase> entries;
  for (const auto &c : cases)
    entries.push_back({c.Name, "evil " + c.Name});
  // Written as "nul?x" and patched in place.
  entries.push_back({"nul?x", "nul"});
  std::string package = MakePackage(entries);
  for (size_t at = package.find("nul?x"); at != std::string::npos; at = package.find("nul?x", at))
    package[at + 3] = '\0';
  return package;
}

} // namespace vm::test
