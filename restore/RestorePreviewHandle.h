#pragma once
// A preview job: one stored file of a backup copy (or one of its kept
// editions) becomes a thumbnail, a text or one of the preview texts,
// posted to the preview window (TRestorePreviewAnswers). The kind goes by
// the extension of the file's path; a local copy is read here with the
// preview producers, a copy on another computer is asked of its holding
// computer, which runs the same producers.
//
// Network requests, three bare lines each: the code, the stored name of
// the file and the kept-edition flag ("-1"/"0"). Answers:
//   "33" picture, "37" text, "39" program icon: B Boolean, then (when
//     true) the stream with the transfer exchange;
//   "34" document: B lines of text, joined without separator, up to the
//     end line PreviewWordEndLine;
//   "35" spreadsheet, "36" archive, "38" program details, "40" music:
//     B one preview text.
// Everything received is bounded (RestorePreviewApi.h). Over a bound, a
// time-out or a lost line the answer is "Cannot preview this file" and the
// connection is closed; only a connection whose exchange stayed in step
// goes back to the pool.

#include "network/TcpSocket.h"
#include "restore/RestoreExplorerWork.h"
#include "restore/RestoreJobInfo.h"
#include "restore/RestorePreviewApi.h"

#include <memory>
#include <optional>
#include <string>

namespace vm {

// What a preview job works with.
struct TRestorePreviewContext {
  TRestorePreviewAnswers &Answers;
  // Null: a network job has no connection.
  TRestoreWorkConnSource *ConnSource = nullptr;
};

// Where a preview's data comes from. Every read gives nothing when the
// preview is not to be had (not of its kind, unreadable, over a bound,
// a failed exchange); a text read gives the text, possibly empty.
class TPreviewReader {
public:
  virtual ~TPreviewReader() = default;
  void SetRestorePreviewInfo(const TRestorePreviewInfo &Info);

  virtual std::optional<std::string> ReadPicturePreview() = 0;
  virtual std::optional<std::string> ReadWordPreview() = 0;
  virtual std::optional<std::string> ReadExcelPreview() = 0;
  virtual std::optional<std::string> ReadZipOrRarPreview() = 0;
  virtual std::optional<std::string> ReadExeDetailsPreview() = 0;
  virtual std::optional<std::string> ReadExeIconPreview() = 0;
  virtual std::optional<std::string> ReadMusicPreview() = 0;
  // Deciphered when the copy is encrypted.
  virtual std::optional<std::string> ReadTextPreview() = 0;

protected:
  // The stored name of a path: the password code and the edition mark
  // as the copy has them.
  std::string getAdvanceName(const std::string &Path) const;
  // The stream deciphered with the job's password; nothing when it cannot
  // be.
  std::optional<std::string> DecryptStream(const std::string &Stream) const;

  const TRestorePreviewInfo *RestorePreviewInfo = nullptr;
  std::string RestorePath;
  std::string OwnerID;
  std::string RestoreFrom;
  bool IsDeleted = false;
  bool IsEncrypted = false;
  std::string PasswordExt;
  std::string Password;
  int32_t EditionNum = 0;
};

// The stored file in a local destination folder (RestoreFrom): the copy
// in its backup area, or the kept edition in its kept-editions area.
class TLocalPreviewReader final : public TPreviewReader {
public:
  std::optional<std::string> ReadPicturePreview() override;
  std::optional<std::string> ReadWordPreview() override;
  std::optional<std::string> ReadExcelPreview() override;
  std::optional<std::string> ReadZipOrRarPreview() override;
  std::optional<std::string> ReadExeDetailsPreview() override;
  std::optional<std::string> ReadExeIconPreview() override;
  std::optional<std::string> ReadMusicPreview() override;
  std::optional<std::string> ReadTextPreview() override;

private:
  std::string getStoredPath() const;
};

// The stored file on the holding computer, asked on the job's connection
// (the access answer already read).
class TNetworkPreviewReader final : public TPreviewReader {
public:
  void SetTcpSocket(TTcpSocket *Socket) { TcpSocket = Socket; }
  // False once an answer broke a bound, timed out or was lost: the
  // connection is then closed and must not be pooled.
  bool getIsInStep() const { return IsInStep; }

  std::optional<std::string> ReadPicturePreview() override;
  std::optional<std::string> ReadWordPreview() override;
  std::optional<std::string> ReadExcelPreview() override;
  std::optional<std::string> ReadZipOrRarPreview() override;
  std::optional<std::string> ReadExeDetailsPreview() override;
  std::optional<std::string> ReadExeIconPreview() override;
  std::optional<std::string> ReadMusicPreview() override;
  std::optional<std::string> ReadTextPreview() override;

private:
  bool SendRequest(const char *Code);
  // B Boolean, then the stream within Limit.
  std::optional<std::string> ReadStream(const char *Code, size_t Limit);
  // One line within the text bound.
  std::optional<std::string> ReadOneLine(const char *Code);
  // The lines up to the end line, within the text bound.
  std::optional<std::string> ReadWordLines();
  // The exchange is out of step: the connection goes.
  std::nullopt_t Lost();

  TTcpSocket *TcpSocket = nullptr;
  bool IsInStep = true;
};

// ---- the kinds ----------------------------------------------------------------------

class TPreviewFileHandle {
public:
  TPreviewFileHandle(const TRestorePreviewInfo &Info, TPreviewReader &Reader,
                     TRestorePreviewAnswers &Answers)
      : RestorePreviewInfo(Info), RestorePath(Info.RestorePath), IsEncrypted(Info.IsEncrypted),
        PreviewReader(Reader), Answers(Answers) {}
  virtual ~TPreviewFileHandle() = default;
  virtual void Update() = 0;

protected:
  const TRestorePreviewInfo &RestorePreviewInfo;
  std::string RestorePath;
  bool IsEncrypted;
  TPreviewReader &PreviewReader;
  TRestorePreviewAnswers &Answers;
};

class TPreviewPictureHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

class TPreviewWordHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

class TPreviewExcelHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

class TPreviewZipHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

class TPreviewExeHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

class TPreviewMusicHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

class TPreviewTextHandle final : public TPreviewFileHandle {
public:
  using TPreviewFileHandle::TPreviewFileHandle;
  void Update() override;
};

// Chooses the kind by the path's extension and runs it.
class TRestorePreviewHandle {
public:
  TRestorePreviewHandle(const TRestorePreviewInfo &Info, TPreviewReader &Reader,
                        TRestorePreviewAnswers &Answers)
      : RestorePreviewInfo(Info), RestorePath(Info.RestorePath), PreviewReader(Reader),
        Answers(Answers) {}
  virtual ~TRestorePreviewHandle() = default;
  virtual void Update();

private:
  std::unique_ptr<TPreviewFileHandle> getPreviewFileHandle();

  const TRestorePreviewInfo &RestorePreviewInfo;
  std::string RestorePath;
  TPreviewReader &PreviewReader;
  TRestorePreviewAnswers &Answers;
};

// ---- the job -----------------------------------------------------------------------

class TRestorePreviewStartHandle {
public:
  TRestorePreviewStartHandle(const TRestorePreviewInfo &Job, TRestorePreviewContext Context)
      : RestorePreviewInfo(Job), Context(Context),
        IsLocalPreview(dynamic_cast<const TLocalRestorePreviewInfo *>(&Job) != nullptr) {}
  void Update();

private:
  void Run(TPreviewReader &Reader);

  const TRestorePreviewInfo &RestorePreviewInfo;
  TRestorePreviewContext Context;
  bool IsLocalPreview;
};

} // namespace vm
