#include "backup/engine/UncompressZipStream.h"

#include "backup/engine/FileUnpackHandle.h"
#include "foundation/DayLog.h"
#include "network/HeartBeat.h"
#include "platform/RootedFolder.h"

#include <vector>

namespace vm {

namespace {

// A name from another computer, fit for one log line.
std::string LogName(std::string Name) {
  for (char &c : Name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return MyDayLog::PeerText(Name);
}

void NoteLeftOut(const std::string &Name, const std::string &Reason) {
  MyDayLog::WriteErrorLine("A package entry was left out: " + LogName(Name) + " (" + Reason +
                           ")");
}

// The storage side keeps no progress of its own: the package's bytes were
// counted for the status bar's meter as they arrived. Written entries wait
// for the finish; failed ones are noted and left out.
class TCloudFileUnpackOperator final : public TFileUnpackOperator {
public:
  TCloudFileUnpackOperator(TTcpSocket &Socket, const TClock &Clock,
                           const std::function<bool()> &ContinueTest)
      : Socket(Socket), HeartBeat(Socket, Clock), ContinueTest(ContinueTest) {}

  bool ReadIsNextCopy() override {
    return Socket.IsConnected() && (!ContinueTest || ContinueTest());
  }
  void AddSpeedSpace(int64_t /*Bytes*/) override {}
  void RefreshCompletedSpace() override {}
  void EntryWritten(const TUnpackedEntry &Entry) override {
    Written.push_back(Entry);
    HeartBeat.CheckHeartBeat();
  }
  void EntryFailed(const TUnpackedEntry &Entry, const std::string &Reason) override {
    NoteLeftOut(Entry.Name, Reason);
    HeartBeat.CheckHeartBeat();
  }

  std::vector<TUnpackedEntry> Written;

private:
  TTcpSocket &Socket;
  THeatBeatHelper HeartBeat;
  const std::function<bool()> &ContinueTest;
};

// The entry takes its own name, when its unfinished file is still the one
// written.
bool FinishEntry(const TRootedFolder &Root, const TUnpackedEntry &Entry) {
  const bool ok = Root.RenameWritten(Entry.PartPath, Entry.Inode, Entry.DesFilePath, false);
  if (!ok) {
    NoteLeftOut(Entry.Name, "Entry cannot take its place");
    Root.Unlink(Entry.PartPath);
  }
  return ok;
}

} // namespace

bool TUncompressZipStreamHandle::Update() {
  if (!TcpSocket || !TcpSocket->IsConnected() || !Root)
    return false;
  TCloudFileUnpackOperator unpackOperator(*TcpSocket, Clock, ContinueTest);
  TFileUnpackHandle unpack(ZipStream, Clock);
  unpack.SetSavePath(SavePath);
  unpack.SetDesRoot(Root);
  unpack.SetIsMakeFolders(true);
  unpack.SetIsFinishLater(true);
  unpack.SetFileUnpackOperator(&unpackOperator);
  bool ok = unpack.Update();
  if (unpackOperator.Written.empty())
    return ok;
  // One sync for the whole package: no entry takes its place before its
  // data is on the disk.
  const bool isSynced = Root->Sync();
  for (const auto &entry : unpackOperator.Written) {
    if (isSynced) {
      ok = FinishEntry(*Root, entry) && ok;
    } else {
      NoteLeftOut(entry.Name, "Entry cannot be synced");
      Root->Unlink(entry.PartPath);
      ok = false;
    }
  }
  return ok;
}

} // namespace vm
