#pragma once
// The restore pop-up's notices and the page buttons that the hints show.
// Workers call MyHintAppApi on any thread; each call posts one UI change,
// and the change reaches the windows only through THintFaceInfo, whose
// hooks the pop-up and the main window set on the UI thread. Nothing here
// needs a display.

#include "foundation/ChangeInfo.h"
#include "restore/RestoreDownApi.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

struct THintSettingInfo;

// The kinds of notice the restore pop-up shows.
namespace HintType {
inline constexpr const char *Restoring = "Restoring";
inline constexpr const char *RestoreCompleted = "RestoreCompleted";
inline constexpr const char *Backuping = "Backuping";
inline constexpr const char *BackupCompeted = "BackupCompeted";
} // namespace HintType

// What the restore pop-up shows of one notice.
struct TShowHintParams {
  std::string FileName; // the path the notice is about
  std::string Destination;
  bool IsFile = false;
  std::string FormCaption;
  std::string DestinationType; // the label before the destination
};

class HintTypeUtil {
public:
  // The caption and the destination label of a kind; false for a kind
  // that is not known.
  static bool getTexts(const std::string &Type, std::string &FormCaption,
                       std::string &DestinationType);
  // Whether the settings let a kind of notice show.
  static bool getIsShow(const THintSettingInfo &Setting, const std::string &Type);
};

// The hints' view hooks, set and cleared on the UI thread by the windows
// that show them. Unset: the window is out of sight never (no notice is
// shown) and nothing else happens.
class THintFaceInfo {
public:
  // TfrmMainForm::getIsShowHint: the main window is minimised or hidden
  // and the program is not exiting.
  std::function<bool()> IsShowHint;
  std::function<void(const TShowHintParams &)> ShowHint;
  std::function<void(int CloseTimeMs)> SetCloseTime;
  std::function<void()> ShowMoblieBoxBtn;
};

// Where the hint operations post their changes.
class THintPosts {
public:
  virtual ~THintPosts() = default;
  virtual void PostFace(std::unique_ptr<TFaceChangeInfo> Change) = 0;
};

// The program's UI queue.
class THintFaceQueue final : public THintPosts {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override;
};

// What the hint operations of one program reach.
struct THintParts {
  const THintSettingInfo &Setting;
  THintFaceInfo &Faces;
  THintPosts &Posts;
};

// ---- UI changes --------------------------------------------------------------

class TShowHintWriteFace final : public TFaceChangeInfo {
public:
  TShowHintWriteFace(THintFaceInfo &Faces, std::string FileName, std::string Destination,
                     bool IsFile, std::string HintType)
      : Faces(Faces), FileName(std::move(FileName)), Destination(std::move(Destination)),
        IsFile(IsFile), HintType(std::move(HintType)) {}
  // Only while the main window is out of sight.
  void Update() override;

private:
  THintFaceInfo &Faces;
  std::string FileName, Destination;
  bool IsFile;
  std::string HintType;
};

class TShowHintTimeSetFace final : public TFaceChangeInfo {
public:
  TShowHintTimeSetFace(THintFaceInfo &Faces, int ShowHintTime)
      : Faces(Faces), ShowHintTime(ShowHintTime) {}
  void Update() override;

private:
  THintFaceInfo &Faces;
  int ShowHintTime;
};

class TShowMoblieBoxBtnFace final : public TFaceChangeInfo {
public:
  explicit TShowMoblieBoxBtnFace(THintFaceInfo &Faces) : Faces(Faces) {}
  void Update() override;

private:
  THintFaceInfo &Faces;
};

// ---- operations ----------------------------------------------------------------

class MyHintAppApi {
public:
  // How long the restore pop-up stays before a time is set.
  static constexpr int DefaultCloseTimeMs = 8000;
  // The longest hint time taken, in seconds; more is cut to it.
  static constexpr int MaxShowHintTime = 24 * 60 * 60;

  // Each posts the notice when the settings let its kind show.
  static void ShowRestoring(THintParts &Parts, const std::string &FileName,
                            const std::string &Destination, bool IsFile);
  static void ShowRestoreCompelted(THintParts &Parts, const std::string &FileName,
                                   const std::string &Destination, bool IsFile);
  // Seconds the restore pop-up stays from its next notice on.
  static void SetShowHintTime(THintParts &Parts, int Seconds);
  static void ShowMoblieBoxBtn(THintParts &Parts);
  // The Storage page's button: the backup views' own change.
  static void ShowStorageBtn();

  // The milliseconds of a hint time; a time below 1 s keeps the default.
  static int getCloseTimeMs(int Seconds);

private:
  static void ShowHint(THintParts &Parts, const std::string &Type, const std::string &FileName,
                       const std::string &Destination, bool IsFile);
};

// The restore operations' hints, through MyHintAppApi.
class THintRestoreHints final : public TRestoreHints {
public:
  explicit THintRestoreHints(THintParts &Parts) : Parts(Parts) {}
  void ShowRestoring(const std::string &RestorePath, const std::string &SourceName,
                     bool IsFile) override;
  void ShowRestoreCompelted(const std::string &RestorePath, const std::string &SourceName,
                            bool IsFile) override;

private:
  THintParts &Parts;
};

} // namespace vm
