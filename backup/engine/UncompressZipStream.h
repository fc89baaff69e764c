#pragma once
// Unpacking, on a storage computer, a package of small files that an
// owner sent: every entry goes below the save folder (the copy of the
// item's source folder), with the hostile-input rules of TFileUnpackHandle
// and every write beneath the owner's folder. Missing entry folders are
// made. An entry that fails is noted in the day log and left out; the
// others are still written. The entries written wait under their
// unfinished names for one sync of the file system, then get their times
// and take their places.
//
// The owner waits for the end of the unpack: after each entry, "<23>" goes
// to it when more than 10 s passed since the start or since the last one.

#include "foundation/Clock.h"
#include "network/TcpSocket.h"

#include <functional>
#include <string>
#include <string_view>

namespace vm {

class TRootedFolder;

class TUncompressZipStreamHandle {
public:
  // The stream is not owned and must outlive the handle.
  explicit TUncompressZipStreamHandle(std::string_view ZipStream,
                                      const TClock &Clock = TClock::System())
      : ZipStream(ZipStream), Clock(Clock) {}
  void SetSavePath(const std::string &Path) { SavePath = Path; }
  // The owner's folder (not owned), beneath which every write stays.
  void SetRoot(const TRootedFolder *Root) { this->Root = Root; }
  // The connection to the owner (not owned).
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // Asked before each entry: false stops the unpack.
  void SetContinueTest(std::function<bool()> Test) { ContinueTest = std::move(Test); }

  // Nothing when the connection is gone. True when every entry took its
  // place.
  bool Update();

private:
  std::string_view ZipStream;
  const TClock &Clock;
  std::string SavePath;
  const TRootedFolder *Root = nullptr;
  TTcpSocket *TcpSocket = nullptr;
  std::function<bool()> ContinueTest;
};

} // namespace vm
