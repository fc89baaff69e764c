#pragma once
// One exchange of the storage service on one connection: the header that
// names the storage folder, the owner and the item's source path, the
// access answer, then requests by code until the client sends "-1".
// B is a bare line, K a key/value line:
//
//   C: K "CloudPath", K "PcID_Cloud", K "SourcePath"
//   S: K "CloudAccessResult": "NotExit", "CannotWrite" or "OK"
//   C: requests: B code, B path, B IsDeleted (the bare form), or
//      K "CloudReqType", K "FileReq", K "FilePath", K "IsDeleted"
//      (the key/value form); "32" carries B the wanted editions; "<23>"
//      keeps the connection; "-1" ends the exchange
//
// An upload is received under the copy's unfinished name and takes the
// copy's place only once it is complete (TNetworkReceiveCloudFileHandle
// below). Unfinished copies show only in the unfiltered listing that the
// owner's backup compares with, which removes those left over; they are
// never uploaded to by name, sent, packed, previewed or kept as editions.
// A folder removal ("5") is answered at once and done in the background;
// an upload, or a package, that its path is in the way of waits for it
// first (bounded), so that a folder replaced by a file is gone when the
// file arrives.
//
// A restoring client asks for small files in packages: "28" (bare form)
// puts a file into the exchange's package and answers nothing, "29" sends
// the package with the transfer exchange and reads the client's line
// after it has unpacked it, "30" answers B the paths that were not packed,
// joined by "<f>".
//
// Trust (TCloudPeerTrust): a connection that no computer online in the
// group makes from its recorded address is answered "NotExit" at once (a
// known computer's address waits a little for it to be told online), and
// noted once per address and minute; the owner ID must be a plain name.
// Reads are served to any computer online in the group, whoever the owner
// is, so a lost computer's copies are restored by another one; a request
// that changes stored copies ("2" to "7", "27") is taken only from the
// owner, online, at its recorded address. The owner's folder is made only
// for a connection that may write there; one that may only read finds the
// copies there or "NotExit". Each request is checked again as it comes.
// Every path built from what the peer sent lies strictly inside the
// owner's folder and is reached without following a link; a path that
// does not acts on nothing. A refused request, a
// request that fails, a request that raises, a preview text that cannot
// be made and a known request that is not served close the connection, so
// the two sides never fall out of step; an unknown code is ignored. Every
// refusal is noted on standard error and in the day log.

#include "backup/engine/CloudPeerTrust.h"
#include "backup/engine/TransferStream.h"
#include "backup/model/FileBaseInfo.h"
#include "foundation/Clock.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class TCloudStorageFolders;
class TCompressRestoreFileHandle;
class TMyNetPcInfo;
class TRootedFolder;

namespace CloudFileKey {
inline constexpr const char *CloudPath = "CloudPath";
inline constexpr const char *PcID_Cloud = "PcID_Cloud";
inline constexpr const char *SourcePath = "SourcePath";
inline constexpr const char *CloudAccessResult = "CloudAccessResult";
inline constexpr const char *CloudReqType = "CloudReqType";
inline constexpr const char *FileReq = "FileReq";
inline constexpr const char *FilePath = "FilePath";
inline constexpr const char *IsDeleted = "IsDeleted";
inline constexpr const char *FilePosition = "FilePosition";
inline constexpr const char *IsZipFile = "IsZipFile";
} // namespace CloudFileKey

namespace CloudAccessResult {
inline constexpr const char *NotExit = "NotExit";
inline constexpr const char *CannotWrite = "CannotWrite";
inline constexpr const char *OK = "OK";
} // namespace CloudAccessResult

// The request codes beyond the three listing requests of
// NetworkFolderFind.h.
namespace CloudFileReq {
inline constexpr const char *Upload = "2";
inline constexpr const char *AddFolder = "3";
inline constexpr const char *RemoveFile = "4";
inline constexpr const char *RemoveFolder = "5";
inline constexpr const char *RecycleFile = "6";
inline constexpr const char *RecycleFolder = "7";
inline constexpr const char *Download = "8";
inline constexpr const char *FileEditions = "32";
inline constexpr const char *EndExchange = "-1";
inline constexpr const char *NextExchange = "24";
inline constexpr const char *Done = "1";
// A package of small files, as a stream transfer; "24" once unpacked.
inline constexpr const char *ReceiveZip = "27";
inline constexpr const char *ZipUnpacked = "24";
inline constexpr const char *AddRestoreZip = "28";
inline constexpr const char *SendRestoreZip = "29";
inline constexpr const char *RestoreZipErrors = "30";
// Previews of a stored file: "33", "37" and "39" answer B Boolean and,
// when true, the stream with the transfer exchange; "34" answers B lines
// of text, then B WordTextEnd; the others B one preview text.
inline constexpr const char *PicturePreview = "33";
inline constexpr const char *WordText = "34";
inline constexpr const char *ExcelText = "35";
inline constexpr const char *CompressText = "36";
inline constexpr const char *TextPreview = "37";
inline constexpr const char *ExeText = "38";
inline constexpr const char *ExeIcon = "39";
inline constexpr const char *MusicText = "40";
inline constexpr const char *WordTextEnd = "<Vaultmoor_Word_567>";
// Known requests that are not served in the key/value form: each closes
// the connection, since what follows them cannot be read in step.
inline constexpr const char *NotServedYet[] = {ReceiveZip};
} // namespace CloudFileReq

// The longest request line, and the most wanted editions one "32" names.
inline constexpr size_t CloudRequestLineLimit = 64 * 1024;
// The longest line of a document text ("34"): well within any reader's
// line bound.
inline constexpr size_t CloudWordLineSize = 16 * 1024;
inline constexpr size_t CloudEditionListLimit = 100000;

// What the exchanges of one computer's storage service work with.
class TCloudExchangeContext {
public:
  virtual ~TCloudExchangeContext() = default;
  virtual TCloudStorageFolders &Folders() = 0;
  virtual TMyNetPcInfo &NetPcInfo() = 0;
  // Whether the service still runs.
  virtual bool getIsRun() const = 0;
  // Whether a computer's remote address must be its recorded one.
  virtual bool getIsCheckPeerAddress() const = 0;
  // Whether a connection from Ip that was refused as no computer of the
  // group is to be noted: once per address and minute.
  virtual bool TakeRefusalNotice(const std::string &Ip) = 0;
  // Queues a removal beneath the owner's folder.
  virtual void AddRemovePath(const std::string &OwnerFolder,
                             const std::string &Path) = 0;
  // Waits at most Wait until no queued removal is Path, lies inside it or
  // holds it.
  virtual void WaitRemoved(const std::string &Path, std::chrono::milliseconds Wait) = 0;
  // The bytes received and sent, for the status bar's meters.
  virtual void AddDownload(int64_t Bytes) = 0;
  virtual void AddUpload(int64_t Bytes) = 0;
  // A restore package was sent whole.
  virtual void AddRestorePackageSent() = 0;
  virtual const TClock &Clock() const = 0;
};

class TCloudFileRequestHandle {
public:
  // RemoteIp: where the connection comes from. BackConnPcID: on a
  // connection back, the computer asked (the owner must be that one).
  TCloudFileRequestHandle(TCloudExchangeContext &Context, TTcpSocket &TcpSocket,
                          std::string RemoteIp, std::string BackConnPcID);
  ~TCloudFileRequestHandle();
  TCloudFileRequestHandle(const TCloudFileRequestHandle &) = delete;
  TCloudFileRequestHandle &operator=(const TCloudFileRequestHandle &) = delete;

  // Runs the exchange; true when the client ended it with "-1" and the
  // connection may carry another one.
  bool Update();

private:
  // The access answer to send for the header read.
  std::string ReadAccessResult();
  // Notes, once per address and minute, a connection of no computer
  // online in the group.
  void RefuseStranger();
  // Whether a computer online in the group is at the other end, or one
  // known at that address comes online within the wait.
  bool WaitRequesterOnline();
  // The owner's folder opened, made first when IsMake: "OK", "NotExit"
  // when there is none to read, "CannotWrite" when it cannot be made or
  // reached.
  std::string OpenOwnerFolder(bool IsMake);
  void RequestLoop();
  // False when the connection is to be closed.
  bool HandleLine(const std::string &Line);
  bool HandleEditionList();
  bool HandleFileRequest(const std::string &Code, const std::string &FilePath,
                         const std::string &IsDeletedText);
  // A known request that is not served in the form it came in; noted as
  // refused.
  bool IsNotServedYet(const std::string &Code) const;
  bool CheckRequestTrust(const std::string &Code);
  // The path inside the owner's folder, reached without a link; empty
  // when it is not one. With IsLinkAtNameReplaced, a link at the last name
  // itself is accepted: the request puts its file in the link's place and
  // never follows it (an upload).
  std::string Contained(const std::string &Path, bool IsLinkAtNameReplaced = false) const;
  void Refuse(const std::string &Why) const;

  bool Upload(const std::string &Path);
  bool Download(const std::string &Path);
  // Unpacks a package of small files below the item's copy.
  bool ReceiveZip();
  // Sends the restore package, then waits for the client's line.
  bool SendRestoreZip();
  bool Recycle(bool IsFile, const std::string &CopyPath,
               const std::string &RecyclePath);
  // A preview of the stored file at Path (empty: outside the owner's
  // folder, which has none).
  bool SendPreview(const std::string &Code, const std::string &Path);
  bool SendPreviewStream(const std::optional<std::string> &Stream);
  bool SendWordText(const std::string &Text);

  TCloudExchangeContext &Context;
  TTcpSocket &TcpSocket;
  std::string RemoteIp;
  TCloudPeerTrust Trust;

  std::string CloudPath;
  std::string OwnerPcID;
  std::string BackupPath;
  std::string OwnerFolder;
  std::unique_ptr<TRootedFolder> OwnerRoot;
  // The roots of the restore package: the copy and recycle paths of the
  // source path (empty when they are not inside the owner's folder).
  std::string RestoreCopyRoot;
  std::string RestoreRecycleRoot;
  std::unique_ptr<TCompressRestoreFileHandle> CompressRestoreFileHandle;
  TFileEditionHash FileEditionHash;
  // The packages received in this exchange, one after the other.
  TPackageBuffer ReceivedPackage;
  bool IsEnded = false;
};

// A document text ("34") as the lines it is sent in: LF becomes CR and NUL
// a blank, every line is of 1 to CloudWordLineSize bytes (never cut inside
// a UTF-8 sequence) and none reads as the end line. An empty text is no
// line.
std::vector<std::string> WordTextLines(std::string_view Text);

// Whether an owner ID is a plain name: no separator, not "." or "..", no
// ":", no NUL or control character, 1 to 64 characters.
bool getIsPlainPcID(const std::string &PcID);

} // namespace vm

#include "backup/engine/NetworkReceiveHandle.h"

namespace vm {

// Receives an uploaded copy beneath the owner's folder: its folders are
// made, its file created or opened there, and nothing on the way is a
// link (the check of the request's path came earlier; whatever was put in
// its way since is not followed).
//
// The data goes to the copy's unfinished name (MyPartCopyUtil: the name
// followed by ".vm_part"; for an owner that is a mobile device of the iOS
// app, the name followed by TempSuffix), which an upload from a position
// continues. The write that completes the data puts it on the disk, gives
// it the sender's time and renames it over the copy's name; when that
// fails, the write fails and the sender hears so. The copy under its own
// name is therefore always a whole one: an upload cut short leaves the
// copy that was there as it was, and its unfinished copy for the resume.
class TNetworkReceiveCloudFileHandle final : public TNetworkReceiveFileHandle {
public:
  static constexpr const char *TempSuffix = ".tqvltmor";

  TNetworkReceiveCloudFileHandle(const TRootedFolder &OwnerRoot,
                                 const std::string &FilePath, bool IsIosOwner,
                                 const TClock &Clock)
      : TNetworkReceiveFileHandle(FilePath, Clock), OwnerRoot(OwnerRoot),
        IsIosOwner(IsIosOwner) {}

protected:
  bool getIsEnoughSpace() override;
  // From a position above 0: the unfinished copy, which must hold at least
  // that many bytes, cut at the position. From 0: a new unfinished copy.
  // Neither replaces a folder.
  bool CreateWriteStream() override;
  // The unfinished name.
  std::string getWriteFilePath() const override;
  // Finishes the copy when no write did (nothing was left to send).
  bool RevCompletedHandle() override;

private:
  // The unfinished copy, written whole, takes the copy's place.
  bool FinishCopy(int Fd);

  const TRootedFolder &OwnerRoot;
  bool IsIosOwner;
  int WriteFd = -1;
  bool IsFinished = false;
};

} // namespace vm
