#pragma once
// What a preview job hands to the preview window: one result of its kind,
// or a status. Every answer carries its job, so the window can drop an
// answer for another file or for an older request of the same file (the
// job's Generation). Called on the preview worker; an implementation
// queues a UI change and never blocks on the window.

#include "restore/RestoreJobInfo.h"

#include <cstddef>
#include <string>

namespace vm {

// The most a preview takes from another computer: a picture or an icon
// stream, and a text stream or the lines of a document text ("34").
// Anything longer is "Cannot preview this file" and its connection is
// closed, never given back to the pool.
inline constexpr size_t kPreviewPictureReceiveLimit = 8 * 1024 * 1024;
inline constexpr size_t kPreviewTextReceiveLimit = 1024 * 1024;

// The end line of a document text ("34").
inline constexpr const char *PreviewWordEndLine = "<Vaultmoor_Word_567>";

class TRestorePreviewAnswers {
public:
  virtual ~TRestorePreviewAnswers() = default;
  // Streams: the bytes as read or received (a JPEG thumbnail, an ICO, the
  // text file's bytes, deciphered).
  virtual void ShowPicture(const TRestorePreviewInfo &Job, std::string Stream) = 0;
  virtual void ShowExeIcon(const TRestorePreviewInfo &Job, std::string Stream) = 0;
  virtual void ShowText(const TRestorePreviewInfo &Job, std::string Stream) = 0;
  // The preview texts of their kinds, possibly empty.
  virtual void ShowWord(const TRestorePreviewInfo &Job, std::string WordText) = 0;
  virtual void ShowExcel(const TRestorePreviewInfo &Job, std::string ExcelText) = 0;
  virtual void ShowZip(const TRestorePreviewInfo &Job, std::string ZipText) = 0;
  virtual void ShowExeDetail(const TRestorePreviewInfo &Job, std::string ExeText) = 0;
  virtual void ShowMusic(const TRestorePreviewInfo &Job, std::string MusicText) = 0;
  // "Cannot preview this file" / "Cannot preview this encrypted file".
  virtual void NotPreviewFile(const TRestorePreviewInfo &Job) = 0;
  virtual void NotPreviewEncrypted(const TRestorePreviewInfo &Job) = 0;
};

} // namespace vm
