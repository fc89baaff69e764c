/*
 * Runs one preview job from choosing the source to handing over the answer.
 * TRestorePreviewStartHandle picks a local or a network reader and loads it with the job's data;
 * TRestorePreviewHandle then picks a kind from the path, and that kind asks the reader for data
 * and calls Answers. The kinds don't know which reader they have, so both readers must give
 * nullopt for the same meaning: no preview. The network reader also keeps an in-step flag, which
 * the job checks after the kind has run to decide whether the connection may be used again.
 */
#include "restore/RestorePreviewHandle.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/FileCipher.h"
#include "backup/engine/NetworkReceiveHandle.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "network/WireText.h"
#include "restore/RestoreDownConnect.h"
#include "restore/preview/PreviewProducers.h"

#include <algorithm>
#include <string_view>

namespace vm {

namespace {

constexpr size_t DecryptPieceSize = 512 * 1024;
// Booleans are compared as exact text, so "1" or an empty line counts as neither value and ends
// the exchange.
constexpr const char *BoolTrue = "-1";
constexpr const char *BoolFalse = "0";

// If the two constants differed, ReadWordLines would take the end line for text and go on reading
// until a time-out or the bound, so the build stops instead.
static_assert(std::string_view(PreviewWordEndLine) == CloudFileReq::WordTextEnd,
              "the document text ends with the same line on both sides");

} // namespace

// ---- the readers ------------------------------------------------------------------

void TPreviewReader::SetRestorePreviewInfo(const TRestorePreviewInfo &Info) {
  // Only the address is kept here, so the job must outlive the reader. The fields below are
  // copies, and until this has run they hold defaults such as an empty path.
  RestorePreviewInfo = &Info;
  RestorePath = Info.RestorePath;
  OwnerID = Info.OwnerID;
  RestoreFrom = Info.RestoreFrom;
  IsDeleted = Info.IsDeleted;
  IsEncrypted = Info.IsEncrypted;
  PasswordExt = Info.PasswordExt;
  Password = Info.Password;
  EditionNum = Info.EditionNum;
}

std::string TPreviewReader::getAdvanceName(const std::string &Path) const {
  return MyFilePath::getAdvanceName(IsEncrypted, IsDeleted, Path, PasswordExt, EditionNum);
}

// Works on a copy, so the caller's stream stays as it was. One failed piece discards the whole
// result rather than giving half-deciphered text; an empty stream skips the loop and comes back as
// an empty text.
std::optional<std::string> TPreviewReader::DecryptStream(const std::string &Stream) const {
  const auto key = TFileCipherKey::Derive(Password);
  std::string plain = Stream;
  auto *bytes = reinterpret_cast<uint8_t *>(plain.data());
  // Each piece is given its offset in the stream as well as its bytes. A stream of 1,300,000 bytes
  // goes in three pieces: 524,288 at 0, 524,288 at 524,288 and the last 251,424 at 1,048,576.
  for (size_t at = 0; at < plain.size(); at += DecryptPieceSize) {
    const size_t size = std::min(DecryptPieceSize, plain.size() - at);
    if (!CopyFileUtil::Deccrypt(bytes + at, size, at, *key))
      return std::nullopt;
  }
  return plain;
}

// The folder depends on the kept-edition flag, but the name is built the same way for both, so
// every local read opens the file under its stored name and not under the path shown to the user.
std::string TLocalPreviewReader::getStoredPath() const {
  const std::string copyPath = IsDeleted
                                   ? MyFilePath::getLocalRecyclePath(RestoreFrom, RestorePath)
                                   : MyFilePath::getLocalBackupPath(RestoreFrom, RestorePath);
  return getAdvanceName(copyPath);
}

std::optional<std::string> TLocalPreviewReader::ReadPicturePreview() {
  return MyPictureUtil::getPreviewStream(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadWordPreview() {
  return MyPreviewUtil::getWordText(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadExcelPreview() {
  return MyPreviewUtil::getExcelText(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadZipOrRarPreview() {
  return MyPreviewUtil::getCompressText(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadExeDetailsPreview() {
  return MyPreviewUtil::getExeText(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadExeIconPreview() {
  return MyPreviewUtil::getExeIconStream(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadMusicPreview() {
  return MyPreviewUtil::getMusicText(getStoredPath());
}

std::optional<std::string> TLocalPreviewReader::ReadTextPreview() {
  const std::string path = getStoredPath();
  if (!MyPreviewUtil::getIsTextPreview(path))
    return std::nullopt;
  std::optional<std::string> stream = MyPreviewUtil::getTextPreview(path);
  // A failed read and a plain copy both leave here unchanged; only a stream that was read from an
  // encrypted copy is deciphered.
  if (!stream || !IsEncrypted)
    return stream;
  return DecryptStream(*stream);
}

// Returns nullopt_t so that a reader can write "return Lost()" for any optional result. The flag
// is never set back, so after one loss SendRequest refuses every further request of this reader.
std::nullopt_t TNetworkPreviewReader::Lost() {
  IsInStep = false;
  if (TcpSocket)
    TcpSocket->Disconnect();
  return std::nullopt;
}

bool TNetworkPreviewReader::SendRequest(const char *Code) {
  if (!TcpSocket || !IsInStep)
    return false;
  // The && chain fixes the order of the three lines and stops at the first that fails. A request
  // sent in part can't be taken back, so any failure gives up the connection. No local folder is
  // sent, only the stored form of the path.
  const bool isSent = MySocketUtil::SendData(*TcpSocket, Code) &&
                      MySocketUtil::SendData(*TcpSocket, getAdvanceName(RestorePath)) &&
                      MySocketUtil::SendData(*TcpSocket, IsDeleted);
  if (!isSent)
    Lost();
  return isSent;
}

std::optional<std::string> TNetworkPreviewReader::ReadStream(const char *Code, size_t Limit) {
  if (!SendRequest(Code))
    return std::nullopt;
  // Anything but a Boolean is an exchange out of step.
  const std::string isStream = MySocketUtil::RevData(*TcpSocket);
  // A plain "no" is a complete answer: nothing more follows it, so the connection stays in step
  // and can still be pooled.
  if (isStream == BoolFalse)
    return std::nullopt;
  if (isStream != BoolTrue)
    return Lost();
  std::string stream;
  TNetworkReceiveStreamHandle receive(&stream);
  // A preview keeps no resume marks and reports no speed.
  TReceiveFileOperator receiveOperator;
  receive.SetTcpSocket(TcpSocket);
  receive.SetRecieveFileOperator(&receiveOperator);
  receive.SetStreamLimit(Limit);
  // The text of an encrypted copy comes as stored and is deciphered as
  // it arrives.
  if (IsEncrypted && std::string_view(Code) == CloudFileReq::TextPreview)
    receive.SetDecryptInfo(true, TFileCipherKey::Derive(Password));
  // The receiver writes straight into the local stream, so a transfer that fails partway drops
  // what had arrived instead of returning it.
  if (!receive.Update())
    return Lost();
  return stream;
}

std::optional<std::string> TNetworkPreviewReader::ReadOneLine(const char *Code) {
  if (!SendRequest(Code))
    return std::nullopt;
  // The bound applies to the raw bytes of the line, before they are converted from the wire code
  // page.
  TLineLimitScope limit(*TcpSocket, kPreviewTextReceiveLimit);
  std::string bytes;
  if (TcpSocket->ReadLine(bytes, TcpSocket->Setup().Timings.ReadWait) != TTcpSocket::TRead::Done)
    return Lost();
  return MyWireText::FromWire(bytes, TcpSocket->Setup().Settings.WireCodePage);
}

std::optional<std::string> TNetworkPreviewReader::ReadWordLines() {
  if (!SendRequest(CloudFileReq::WordText))
    return std::nullopt;
  // The line bound and the wait hold for each line separately, so the total needs its own check in
  // the loop.
  TLineLimitScope limit(*TcpSocket, kPreviewTextReceiveLimit);
  const std::string &codePage = TcpSocket->Setup().Settings.WireCodePage;
  std::string text;
  std::string bytes;
  while (true) {
    // Only the end line ends the text; a line that does not come in
    // time, or the end of the connection, is no text.
    if (TcpSocket->ReadLine(bytes, TcpSocket->Setup().Timings.ReadWait) != TTcpSocket::TRead::Done)
      return Lost();
    std::string line = MyWireText::FromWire(bytes, codePage);
    // Tested before the size check, so the end line is neither added to the text nor counted
    // against the bound.
    if (line == PreviewWordEndLine)
      return text;
    // Checked before appending, so the text never grows past the bound; reaching it exactly is
    // allowed. With a bound of 10 and 6 bytes held, a line of 4 is taken and a line of 5 ends the
    // exchange.
    if (text.size() + line.size() > kPreviewTextReceiveLimit)
      return Lost();
    text += line;
  }
}

std::optional<std::string> TNetworkPreviewReader::ReadPicturePreview() {
  return ReadStream(CloudFileReq::PicturePreview, kPreviewPictureReceiveLimit);
}

std::optional<std::string> TNetworkPreviewReader::ReadWordPreview() { return ReadWordLines(); }

std::optional<std::string> TNetworkPreviewReader::ReadExcelPreview() {
  return ReadOneLine(CloudFileReq::ExcelText);
}

std::optional<std::string> TNetworkPreviewReader::ReadZipOrRarPreview() {
  return ReadOneLine(CloudFileReq::CompressText);
}

std::optional<std::string> TNetworkPreviewReader::ReadExeDetailsPreview() {
  return ReadOneLine(CloudFileReq::ExeText);
}

std::optional<std::string> TNetworkPreviewReader::ReadExeIconPreview() {
  return ReadStream(CloudFileReq::ExeIcon, kPreviewPictureReceiveLimit);
}

std::optional<std::string> TNetworkPreviewReader::ReadMusicPreview() {
  return ReadOneLine(CloudFileReq::MusicText);
}

std::optional<std::string> TNetworkPreviewReader::ReadTextPreview() {
  return ReadStream(CloudFileReq::TextPreview, kPreviewTextReceiveLimit);
}

// ---- the kinds ----------------------------------------------------------------------

void TPreviewPictureHandle::Update() {
  // Encrypted copies are turned away before the reader is called, so a network job sends no
  // request and its connection remains in step. The other kinds do the same, except text, the one
  // kind whose readers decipher.
  if (IsEncrypted)
    return Answers.NotPreviewEncrypted(RestorePreviewInfo);
  std::optional<std::string> stream = PreviewReader.ReadPicturePreview();
  if (!stream)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowPicture(RestorePreviewInfo, std::move(*stream));
}

void TPreviewWordHandle::Update() {
  if (IsEncrypted)
    return Answers.NotPreviewEncrypted(RestorePreviewInfo);
  std::optional<std::string> text = PreviewReader.ReadWordPreview();
  if (!text)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowWord(RestorePreviewInfo, std::move(*text));
}

void TPreviewExcelHandle::Update() {
  if (IsEncrypted)
    return Answers.NotPreviewEncrypted(RestorePreviewInfo);
  std::optional<std::string> text = PreviewReader.ReadExcelPreview();
  if (!text)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowExcel(RestorePreviewInfo, std::move(*text));
}

void TPreviewZipHandle::Update() {
  if (IsEncrypted)
    return Answers.NotPreviewEncrypted(RestorePreviewInfo);
  std::optional<std::string> text = PreviewReader.ReadZipOrRarPreview();
  if (!text)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowZip(RestorePreviewInfo, std::move(*text));
}

void TPreviewExeHandle::Update() {
  if (IsEncrypted)
    return Answers.NotPreviewEncrypted(RestorePreviewInfo);
  std::optional<std::string> text = PreviewReader.ReadExeDetailsPreview();
  if (!text)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowExeDetail(RestorePreviewInfo, std::move(*text));
  // The icon is a second, separate read after the details have been answered. If it fails, the
  // details stay and no "not preview" answer follows; on a network job a lost icon exchange still
  // costs the connection.
  if (std::optional<std::string> icon = PreviewReader.ReadExeIconPreview())
    Answers.ShowExeIcon(RestorePreviewInfo, std::move(*icon));
}

void TPreviewMusicHandle::Update() {
  if (IsEncrypted)
    return Answers.NotPreviewEncrypted(RestorePreviewInfo);
  std::optional<std::string> text = PreviewReader.ReadMusicPreview();
  if (!text)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowMusic(RestorePreviewInfo, std::move(*text));
}

void TPreviewTextHandle::Update() {
  // There is no encryption check here because the reader returns the text already deciphered.
  std::optional<std::string> stream = PreviewReader.ReadTextPreview();
  if (!stream)
    return Answers.NotPreviewFile(RestorePreviewInfo);
  Answers.ShowText(RestorePreviewInfo, std::move(*stream));
}

// The first match wins, so the order decides for a path that fits two tests. The tests use the
// plain path, not the stored name, which may carry a password code or edition mark. A path that
// fits none becomes text, and the reader may still refuse it.
std::unique_ptr<TPreviewFileHandle> TRestorePreviewHandle::getPreviewFileHandle() {
  const TRestorePreviewInfo &info = RestorePreviewInfo;
  if (MyPictureUtil::getIsPictureFile(RestorePath))
    return std::make_unique<TPreviewPictureHandle>(info, PreviewReader, Answers);
  if (MyPreviewUtil::getIsDocFile(RestorePath))
    return std::make_unique<TPreviewWordHandle>(info, PreviewReader, Answers);
  if (MyPreviewUtil::getIsExcelFile(RestorePath))
    return std::make_unique<TPreviewExcelHandle>(info, PreviewReader, Answers);
  if (MyPreviewUtil::getIsCompressFile(RestorePath))
    return std::make_unique<TPreviewZipHandle>(info, PreviewReader, Answers);
  if (MyPreviewUtil::getIsExeFile(RestorePath))
    return std::make_unique<TPreviewExeHandle>(info, PreviewReader, Answers);
  if (MyPreviewUtil::getIsMusicFile(RestorePath))
    return std::make_unique<TPreviewMusicHandle>(info, PreviewReader, Answers);
  return std::make_unique<TPreviewTextHandle>(info, PreviewReader, Answers);
}

void TRestorePreviewHandle::Update() { getPreviewFileHandle()->Update(); }

// ---- the job -----------------------------------------------------------------------

void TRestorePreviewStartHandle::Run(TPreviewReader &Reader) {
  // Has to come before Update, because the readers build the stored name and the key from these
  // fields.
  Reader.SetRestorePreviewInfo(RestorePreviewInfo);
  TRestorePreviewHandle(RestorePreviewInfo, Reader, Context.Answers).Update();
}

// A local job needs no connection and ends after its run. A network job that gets no connection,
// or is refused access, ends without any call on Answers from here.
void TRestorePreviewStartHandle::Update() {
  if (IsLocalPreview) {
    TLocalPreviewReader local;
    Run(local);
    return;
  }
  if (!Context.ConnSource)
    return;
  const TRestoreKeyItemInfo key = RestorePreviewInfo.getKey();
  std::unique_ptr<TTcpSocket> socket =
      Context.ConnSource->getRestoreConn(key, TRestoreConnKind::Preview);
  if (!socket)
    return;
  // The access answer is the first thing on the connection and must be taken off it before a
  // request goes out, or the first preview answer would be read in its place.
  if (TMyRestoreDownConnectHandler::ReadAccessResult(*socket) != RestoreAccessOK) {
    socket->Disconnect();
    return;
  }
  TNetworkPreviewReader network;
  // The reader only borrows the socket; ownership stays with this method until the hand-over at
  // the end, after which the reader must not be used.
  network.SetTcpSocket(socket.get());
  Run(network);
  // Both checks are needed: the flag tells of a broken exchange, while IsConnected also catches a
  // connection that dropped after a complete answer. A file that merely has no preview passes
  // both, and its connection is kept.
  if (!network.getIsInStep() || !socket->IsConnected()) {
    TDebugLock::Global().Debug("Preview Connection Closed", key.RestorePath);
    socket->Disconnect();
    return;
  }
  Context.ConnSource->AddLastConn(key.RestoreFrom, std::move(socket));
}

} // namespace vm
