#pragma once
// The small files of a network folder restore, asked for in packages on
// one connection to the computer that holds the copy: "28" puts a file
// into the open package (no answer), "29" fetches the package and "24"
// tells that it was unpacked, "30" lists the files the holding computer
// left out.
//
// Only what was asked for is written: each batch keeps the files it asked
// for, by their entry names (the path below the restore root, "\"
// separators, with the stored suffixes), and an entry of any other name,
// or of a file of an earlier batch, is refused. An entry takes the target
// its file was asked for with (the suffixes gone, confined to the save
// folder by whole components); it is deciphered with the job's key, written
// to its unfinished sibling beneath the save folder without following a
// link, given its time, synced and only then renamed over the target, so a
// cut fetch leaves the old file. Each file that took its place counts its
// size to the job's progress, once; every file that did not (left out,
// refused, damaged, too large, cut off) is handed back for the caller to
// fetch on its own.
//
// One object serves one connection: the caller asks for each small file
// (getIsZipFile) with AddFile, fetches whenever the batch IsFull, and at
// the end of its step fetches the rest singly from TakeUnwritten.

#include "backup/engine/RestorePackage.h"
#include "backup/engine/TransferStream.h"
#include "network/TcpSocket.h"
#include "restore/RestoreParams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vm {

class TRestoreZipBatch {
public:
  // A batch closes at this many files or bytes, as the holding computer's
  // packages do.
  static constexpr int32_t MaxZipCount = TCompressRestoreFileHandle::MaxZipCount;
  static constexpr int64_t MaxZipSize = TCompressRestoreFileHandle::MaxZipSize;

  // KeepAlive sends "<23>" when one is due; it is called between the
  // entries of an unpack, while the holding computer waits for "24".
  TRestoreZipBatch(TRestoreParamsData &Params, TTcpSocket &Socket, std::function<void()> KeepAlive);

  // A file of the size a package may hold (1 byte to 128 KiB).
  static bool getIsZipFile(int64_t FileSize);

  // Asks for the file at CopyPath (its path in the copy, as listed) of
  // FileSize bytes. A path that no entry could be matched with, or whose
  // target is refused, is not asked for and goes straight to the files
  // handed back. False when the connection was lost (the file is handed
  // back too).
  bool AddFile(const std::string &CopyPath, int64_t FileSize);
  bool IsFull() const;
  bool IsEmpty() const { return BatchFiles.empty(); }

  // Fetches and unpacks the open batch (nothing when it is empty). False
  // when the connection was lost; the batch's files are then handed back.
  bool Fetch();

  // The end of the connection's batches: fetches the open one, reads the
  // holding computer's list of files left out ("30"; only files asked for
  // count, and they are handed back anyway), then hands back every file
  // asked for that did not take its place, with its size, in the order
  // asked.
  std::vector<std::pair<std::string, int64_t>> TakeUnwritten();

private:
  struct TBatchFile {
    std::string CopyPath;
    int64_t FileSize = 0;
    std::string SaveFilePath;
    // An entry of its name was met: a second one is refused.
    bool IsClaimed = false;
    bool IsWritten = false;
  };

  bool ReceivePackage(std::string &Package);
  void UnpackPackage(const std::string &Package);
  // What did not take its place goes to the files handed back.
  void CloseBatch();
  void ReadLeftOutList();

  TRestoreParamsData &Params;
  TTcpSocket &Socket;
  std::function<void()> KeepAlive;

  std::vector<TBatchFile> BatchFiles;
  // Entry name -> index into BatchFiles.
  std::unordered_map<std::string, size_t> BatchNames;
  int64_t ZipSize = 0;
  // The packages fetched on this connection, one after the other.
  TPackageBuffer Package;
  // Something was asked for on this connection since the last list.
  bool IsAsked = false;
  std::vector<std::pair<std::string, int64_t>> Unwritten;
};

} // namespace vm
