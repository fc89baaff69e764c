#pragma once

#include <atomic>
#include <cstdint>

namespace vm {

// The bytes this computer's transfers moved, for the status bar's meters.
// Until the status bar has its meters the bytes are only counted.
class TTransferSpeedMeter {
public:
  void AddUpload(int64_t Bytes) { Upload.fetch_add(Bytes); }
  void AddDownload(int64_t Bytes) { Download.fetch_add(Bytes); }
  int64_t ReadUpload() const { return Upload.load(); }
  int64_t ReadDownload() const { return Download.load(); }

private:
  std::atomic<int64_t> Upload{0};
  std::atomic<int64_t> Download{0};
};

} // namespace vm
