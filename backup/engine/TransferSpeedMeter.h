#pragma once

#include <atomic>
#include <cstdint>

namespace vm {

// Where transfers report the bytes they moved over the network, for the
// status bar's upload and download speeds. Called from any thread.
class TTransferSpeedSink {
public:
  virtual ~TTransferSpeedSink() = default;
  virtual void AddUpload(int64_t Bytes) = 0;
  virtual void AddDownload(int64_t Bytes) = 0;
};

// The bytes one part of the program moved, counted since the start, and
// handed on to the sink set (the status bar's speeds), if any.
class TTransferSpeedMeter final : public TTransferSpeedSink {
public:
  void AddUpload(int64_t Bytes) override {
    Upload.fetch_add(Bytes);
    if (TTransferSpeedSink *sink = Sink.load())
      sink->AddUpload(Bytes);
  }
  void AddDownload(int64_t Bytes) override {
    Download.fetch_add(Bytes);
    if (TTransferSpeedSink *sink = Sink.load())
      sink->AddDownload(Bytes);
  }
  int64_t ReadUpload() const { return Upload.load(); }
  int64_t ReadDownload() const { return Download.load(); }
  // Any thread; null hands nothing on. The sink outlives the transfers
  // that may still report to it.
  void SetSink(TTransferSpeedSink *NewSink) { Sink.store(NewSink); }

private:
  std::atomic<int64_t> Upload{0};
  std::atomic<int64_t> Download{0};
  std::atomic<TTransferSpeedSink *> Sink{nullptr};
};

} // namespace vm
