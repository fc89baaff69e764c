#pragma once
// What the search tests share: a clock whose every look is one second
// later, so that a search delivers a portion at each of its checks, and
// the writing of stored files.

#include "foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vm::test {

class TSteppingClock final : public TClock {
public:
  uint32_t getTickCount() const override {
    return static_cast<uint32_t>(Seconds.fetch_add(1) * 1000);
  }
  TMonotonic getMonotonic() const override {
    return TMonotonic(std::chrono::seconds(Seconds.fetch_add(1)));
  }
  std::chrono::system_clock::time_point getSystemNow() const override {
    return std::chrono::system_clock::now();
  }

private:
  mutable std::atomic<int64_t> Seconds{0};
};

// A file with its folders.
inline void PutSearchFile(const std::string &Path, const std::string &Data = "x") {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Data;
}

} // namespace vm::test
