#pragma once
// The batches of a transfer between two computers. Data moves in batches of
// up to 8 MiB (16 read pieces of 512 KiB), each sent in pieces of 1 KiB to
// 512 KiB. A compressed batch is its data's length as a 4-byte
// little-endian signed integer followed by the data as one zlib stream.
//
// The lines of one transfer, S the sender and R the receiver (K a
// key/value line, B a bare line, Booleans "-1"/"0"):
//   S K "IsCreateReadSuccess"   S K "ReadFileSize"    S K "ReadFilePos"
//   R K "IsEnouthSpace"         R K "IsCreateWriteSuccess"
//   S K "FileTime" (files)      S K "IsZipFile"
//   per batch:  S K "FileReadStatus" ("<23>" may precede it)
//               S K "FileReadSize"   S K "FileSendSize"
//     per piece: S K "SendFileSizeNow", the piece's bytes,
//                S K "SendFileCompletedNow" ("-1": the sender stops)
//                R K "ReceiveStatus" "Speed" + K "ReceiveSpeed", or
//                R K "ReceiveStatus" "Stop"
//               R K "ReceiveStatus" "Completed"
//               R K "FileWriteSize" ("<23>" may precede it)
//               R B only when fewer bytes were written than read: "-1"
//                   the write failed, "0" no space

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm {

namespace TransferSize {
inline constexpr int64_t PieceSize = 524288;
inline constexpr int BatchPieces = 16;
inline constexpr int64_t BatchSize = PieceSize * BatchPieces;
inline constexpr int64_t MinSendPiece = 1024;
// The receiver's speed before it measured one (bytes per second), and the
// least it reports.
inline constexpr int64_t StartSpeed = 2048;
// The largest compressed batch a sender can make of BatchSize bytes.
int64_t MaxSentBatch();
} // namespace TransferSize

namespace TransferWire {
inline constexpr const char *IsCreateReadSuccess = "IsCreateReadSuccess";
inline constexpr const char *ReadFileSize = "ReadFileSize";
inline constexpr const char *ReadFilePos = "ReadFilePos";
inline constexpr const char *IsEnouthSpace = "IsEnouthSpace";
inline constexpr const char *IsCreateWriteSuccess = "IsCreateWriteSuccess";
inline constexpr const char *FileTime = "FileTime";
inline constexpr const char *IsZipFile = "IsZipFile";
inline constexpr const char *FileReadStatus = "FileReadStatus";
inline constexpr const char *FileReadSize = "FileReadSize";
inline constexpr const char *FileSendSize = "FileSendSize";
inline constexpr const char *SendFileSizeNow = "SendFileSizeNow";
inline constexpr const char *SendFileCompletedNow = "SendFileCompletedNow";
inline constexpr const char *ReceiveStatus = "ReceiveStatus";
inline constexpr const char *ReceiveSpeed = "ReceiveSpeed";
inline constexpr const char *FileWriteSize = "FileWriteSize";
inline constexpr const char *StatusSpeed = "Speed";
inline constexpr const char *StatusStop = "Stop";
inline constexpr const char *StatusCompleted = "Completed";
} // namespace TransferWire

// Compression of batches, at level 1. A transfer is compressed only when a
// trial of its first bytes shows that deflating gains something (ciphered
// data never does); a batch of a compressed transfer that does not gain
// goes into its zlib stream stored, which costs a copy and a checksum
// instead of a deflate pass.
class SendFileZipUtil {
public:
  // The bytes a trial looks at.
  static constexpr size_t ProbeSize = 64 * 1024;
  // True when deflating the first ProbeSize bytes saves a tenth or more.
  static bool getIsWorthDeflating(const uint8_t *Data, size_t Size);
  // The batch's compressed form (length prefix and zlib stream) into Out.
  // False when zlib failed.
  static bool CompressStream(const uint8_t *Data, size_t Size, std::vector<uint8_t> &Out);
  // The data of a compressed batch into Out, which holds exactly DataSize
  // bytes: the prefix must announce DataSize, and the zlib stream must end
  // exactly at the end of the batch with exactly DataSize bytes, so no
  // batch can inflate beyond what was announced.
  static bool DecompressStream(const uint8_t *Batch, size_t BatchSize, uint8_t *Out,
                               size_t DataSize);
};

} // namespace vm
