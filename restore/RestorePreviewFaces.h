#pragma once
// The preview window's side of previews: the UI changes that put a preview
// answer or a state into the window's model (RestorePreviewViews.h), the
// operations the preview worker and the connection handler answer through
// (they post those changes, in order), and the operations that queue
// preview requests on the preview handler.
//
// An answer is shown only while the window shows the same file for the
// same request: a late answer for a file the user has left, or for an
// earlier request of the same file, is dropped.
//
// One computer's back end holds the model, a RestorePreviewAppApi on it
// (the preview handler's start and stop reporter, the preview runner's
// answers and the connection handler's preview reports) and a
// RestorePreviewUserApi on its preview handler; the preview window
// (restore/ui/FrmPreView.h) shows the model.
//
// A posted change holds the model by reference: whoever owns the model
// stops the UI change queue before freeing it.

#include "backup/model/RestoreLogActions.h"
#include "foundation/ChangeInfo.h"
#include "restore/RestoreChangePost.h"
#include "restore/RestoreDownConnect.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePreviewApi.h"
#include "restore/RestorePreviewViews.h"
#include "restore/RestoreWorkLinks.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vm {

// ---- the changes ------------------------------------------------------------------

class TRestorePreviewFaceBase : public TFaceChangeInfo {
public:
  explicit TRestorePreviewFaceBase(TRestorePreviewViews &Views) : Views(Views) {}

protected:
  TRestorePreviewViews &Views;
};

// An answer of one request: shown only while it is the window's latest.
class TRestorePreviewShowFace : public TRestorePreviewFaceBase {
public:
  TRestorePreviewShowFace(TRestorePreviewViews &Views, uint64_t Generation)
      : TRestorePreviewFaceBase(Views), Generation(Generation) {}
  void SetFilePath(const std::string &FilePath) { this->FilePath = FilePath; }
  void Update() final;

protected:
  // Fills the kind's page.
  virtual void ShowPreview() {}

private:
  std::string FilePath;
  uint64_t Generation;
};

class TRestorePreviewStreamShowFace : public TRestorePreviewShowFace {
public:
  using TRestorePreviewShowFace::TRestorePreviewShowFace;
  void SetPreviewStream(std::string PreviewStream) {
    this->PreviewStream = std::move(PreviewStream);
  }

protected:
  std::string PreviewStream;
};

class TRestorePreviewPictureFace final : public TRestorePreviewStreamShowFace {
public:
  using TRestorePreviewStreamShowFace::TRestorePreviewStreamShowFace;

protected:
  void ShowPreview() override { Views.ShowPicture(std::move(PreviewStream)); }
};

class TRestorePreviewTextFace final : public TRestorePreviewStreamShowFace {
public:
  using TRestorePreviewStreamShowFace::TRestorePreviewStreamShowFace;

protected:
  void ShowPreview() override { Views.ShowText(PreviewStream); }
};

class TRestorePreviewExeIconFace final : public TRestorePreviewStreamShowFace {
public:
  using TRestorePreviewStreamShowFace::TRestorePreviewStreamShowFace;

protected:
  void ShowPreview() override { Views.ShowExeIcon(std::move(PreviewStream)); }
};

class TRestorePreviewWordFace final : public TRestorePreviewShowFace {
public:
  using TRestorePreviewShowFace::TRestorePreviewShowFace;
  void SetWordText(std::string WordText) { this->WordText = std::move(WordText); }

protected:
  void ShowPreview() override { Views.ShowWord(WordText); }

private:
  std::string WordText;
};

class TRestorePreviewExcelFace final : public TRestorePreviewShowFace {
public:
  using TRestorePreviewShowFace::TRestorePreviewShowFace;
  void SetExcelText(std::string ExcelText) { this->ExcelText = std::move(ExcelText); }

protected:
  void ShowPreview() override { Views.ShowExcel(ExcelText); }

private:
  std::string ExcelText;
};

class TRestorePreviewZipFace final : public TRestorePreviewShowFace {
public:
  using TRestorePreviewShowFace::TRestorePreviewShowFace;
  void SetZipText(std::string ZipText) { this->ZipText = std::move(ZipText); }

protected:
  void ShowPreview() override { Views.ShowZip(ZipText); }

private:
  std::string ZipText;
};

class TRestorePreviewExeDetailFace final : public TRestorePreviewShowFace {
public:
  using TRestorePreviewShowFace::TRestorePreviewShowFace;
  void SetExeText(std::string ExeText) { this->ExeText = std::move(ExeText); }

protected:
  void ShowPreview() override { Views.ShowExeDetail(ExeText); }

private:
  std::string ExeText;
};

class TRestorePreviewMusicFace final : public TRestorePreviewShowFace {
public:
  using TRestorePreviewShowFace::TRestorePreviewShowFace;
  void SetMusicText(std::string MusicText) { this->MusicText = std::move(MusicText); }

protected:
  void ShowPreview() override { Views.ShowMusic(MusicText); }

private:
  std::string MusicText;
};

// The preview worker's rounds: the progress timer runs from the start; the
// stop ends it and hides the bar.
class TRestoreFilePreviewStartFace final : public TRestorePreviewFaceBase {
public:
  using TRestorePreviewFaceBase::TRestorePreviewFaceBase;
  void Update() override { Views.StartPreview(); }
};

class TRestoreFilePreviewStopFace final : public TRestorePreviewFaceBase {
public:
  using TRestorePreviewFaceBase::TRestorePreviewFaceBase;
  void Update() override { Views.StopPreview(); }
};

// A status message. It may be about one file only (the holding computer
// busy or not reached for it), or about one request of it.
class TRestorePreviewStatusFace : public TRestorePreviewFaceBase {
public:
  TRestorePreviewStatusFace(TRestorePreviewViews &Views, const char *StatusText)
      : TRestorePreviewFaceBase(Views), StatusText(StatusText) {}
  void SetFilePath(const std::string &FilePath) { this->FilePath = FilePath; }
  void SetGeneration(uint64_t Generation) { this->Generation = Generation; }
  void Update() final;

private:
  const char *StatusText;
  std::optional<std::string> FilePath;
  std::optional<uint64_t> Generation;
};

class TSharePreivewBusyFace final : public TRestorePreviewStatusFace {
public:
  explicit TSharePreivewBusyFace(TRestorePreviewViews &Views)
      : TRestorePreviewStatusFace(Views, RestorePreviewStatusText::Busy) {}
};

class TSharePreivewNotConnFace final : public TRestorePreviewStatusFace {
public:
  explicit TSharePreivewNotConnFace(TRestorePreviewViews &Views)
      : TRestorePreviewStatusFace(Views, RestorePreviewStatusText::NotConn) {}
};

class TSharePreivewNotPreviewFace final : public TRestorePreviewStatusFace {
public:
  explicit TSharePreivewNotPreviewFace(TRestorePreviewViews &Views)
      : TRestorePreviewStatusFace(Views, RestorePreviewStatusText::NotPreview) {}
};

class TSharePreivewNotPreviewEncryptedFace final : public TRestorePreviewStatusFace {
public:
  explicit TSharePreivewNotPreviewEncryptedFace(TRestorePreviewViews &Views)
      : TRestorePreviewStatusFace(Views, RestorePreviewStatusText::NotPreviewEncrypted) {}
};

// ---- the answers ------------------------------------------------------------------

// Everything the preview worker and the connection handler report about
// previews, turned into the changes above and posted in order. Busy and
// not-connected reports of other kinds of work are not previews' and are
// left alone.
class RestorePreviewAppApi final : public TRestorePreviewAppReporter,
                                   public TRestorePreviewAnswers,
                                   public TRestoreWorkConnReporter {
public:
  RestorePreviewAppApi(TRestorePreviewViews &Views, TRestoreChangePost &Post)
      : Views(Views), Post(Post) {}

  // TRestorePreviewAppReporter
  void StartPreview() override;
  void StopPreview() override;

  // TRestorePreviewAnswers
  void ShowPicture(const TRestorePreviewInfo &Job, std::string Stream) override;
  void ShowExeIcon(const TRestorePreviewInfo &Job, std::string Stream) override;
  void ShowText(const TRestorePreviewInfo &Job, std::string Stream) override;
  void ShowWord(const TRestorePreviewInfo &Job, std::string WordText) override;
  void ShowExcel(const TRestorePreviewInfo &Job, std::string ExcelText) override;
  void ShowZip(const TRestorePreviewInfo &Job, std::string ZipText) override;
  void ShowExeDetail(const TRestorePreviewInfo &Job, std::string ExeText) override;
  void ShowMusic(const TRestorePreviewInfo &Job, std::string MusicText) override;
  void NotPreviewFile(const TRestorePreviewInfo &Job) override;
  void NotPreviewEncrypted(const TRestorePreviewInfo &Job) override;

  // TRestoreWorkConnReporter
  void CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                   bool IsDeleted) override;
  void CloudPcNotConn(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                      bool IsDeleted) override;

private:
  template <class TFace> std::unique_ptr<TFace> NewShowFace(const TRestorePreviewInfo &Job);
  template <class TFace> void PostStatus(const std::string &FilePath,
                                         std::optional<uint64_t> Generation);

  TRestorePreviewViews &Views;
  TRestoreChangePost &Post;
};

// ---- the requests ------------------------------------------------------------------

// Queues preview jobs on one computer's preview handler, which owns them
// from then on.
class RestorePreviewUserApi final : public TRestorePreviewRequests {
public:
  explicit RestorePreviewUserApi(TMyRestorePreviewHandler &Handler) : Handler(Handler) {}
  void PreviewLocal(const TRestorePreviewParams &Params) override;
  void PreviewNetwork(const TRestorePreviewParams &Params) override;

private:
  TMyRestorePreviewHandler &Handler;
};

} // namespace vm
