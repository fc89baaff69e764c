/*
 * Packs and unpacks the compressed batches of a transfer with zlib. A short trial picks the
 * deflate level, and both directions share the same four-byte length prefix ahead of the stream.
 */
#include "backup/engine/TransferBatch.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vm {

namespace {

constexpr size_t LengthPrefix = 4;
// The share of a trial that must be saved for deflating to be worth it.
constexpr double WorthRatio = 0.9;
constexpr int DeflateLevel = 1;

} // namespace

// A full 65536-byte probe must shrink to 58982 bytes or fewer. Empty data and a zlib failure count
// as not worth it.
bool SendFileZipUtil::getIsWorthDeflating(const uint8_t *Data, size_t Size) {
  const size_t probe = std::min(Size, ProbeSize);
  if (probe == 0)
    return false;
  std::vector<uint8_t> out(compressBound(probe));
  uLongf outSize = out.size();
  if (compress2(out.data(), &outSize, Data, probe, DeflateLevel) != Z_OK)
    return false;
  return static_cast<double>(outSize) < static_cast<double>(probe) * WorthRatio;
}

int64_t TransferSize::MaxSentBatch() {
  return static_cast<int64_t>(compressBound(static_cast<uLong>(BatchSize)) + LengthPrefix);
}

bool SendFileZipUtil::CompressStream(const uint8_t *Data, size_t Size, std::vector<uint8_t> &Out) {
  // Level 0 still yields a valid zlib stream, so the receiver needs no flag to tell stored batches
  // apart.
  const int level = getIsWorthDeflating(Data, Size) ? DeflateLevel : 0;
  Out.resize(LengthPrefix + compressBound(Size));
  const auto length = static_cast<uint32_t>(Size);
  // Lowest byte first: a length of 300 is written as 44, 1, 0, 0.
  for (size_t i = 0; i < LengthPrefix; ++i)
    Out[i] = static_cast<uint8_t>(length >> (8 * i));
  uLongf outSize = Out.size() - LengthPrefix;
  if (compress2(Out.data() + LengthPrefix, &outSize, Data, Size, level) != Z_OK) {
    Out.clear();
    return false;
  }
  Out.resize(LengthPrefix + outSize);
  return true;
}

bool SendFileZipUtil::DecompressStream(const uint8_t *Batch, size_t BatchSize, uint8_t *Out,
                                       size_t DataSize) {
  // A batch no longer than the prefix carries no stream.
  if (BatchSize <= LengthPrefix)
    return false;
  uint32_t length = 0;
  for (size_t i = 0; i < LengthPrefix; ++i)
    length |= static_cast<uint32_t>(Batch[i]) << (8 * i);
  if (static_cast<int32_t>(length) < 0 || length != DataSize)
    return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return false;
  stream.next_in = const_cast<uint8_t *>(Batch + LengthPrefix);
  stream.avail_in = static_cast<uInt>(BatchSize - LengthPrefix);
  stream.next_out = Out;
  stream.avail_out = static_cast<uInt>(DataSize);
  const int result = inflate(&stream, Z_FINISH);
  // All three conditions are needed: the stream ended, no input is left over, and the output is
  // exactly full.
  const bool isWhole = result == Z_STREAM_END && stream.avail_in == 0 && stream.avail_out == 0;
  inflateEnd(&stream);
  return isWhole;
}

} // namespace vm
