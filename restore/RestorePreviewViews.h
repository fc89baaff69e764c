#pragma once
// The preview window's contents as values: which file it shows and for
// which request, the page of the file's kind with what it holds, the
// progress and status states, the open flag and the text search with its
// history. The preview answers (RestorePreviewFaces.h) and the window's
// own controls change it, on the UI thread only; the window shows it and
// hears of every change through PreviewPane.

#include "restore/PreviewTextParsers.h"
#include "restore/RestoreExplorerLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class TMyIniFile;

// One page per kind; exactly one is shown.
enum class TPreviewPage { Picture, Text, Doc, Excel, Zip, Exe, Music };

// What changed, for the window to show again.
enum class TPreviewPart {
  Title,    // path, caption and the title icon
  Page,     // the page shown (its contents were emptied)
  Picture,
  Text,
  Doc,
  Excel,
  Zip,
  Exe,
  Music,
  Progress, // progress timer and bar
  Status,   // status panel and its text
  Open,
  Search,   // selection, not-found bar, history
};

namespace RestorePreviewStatusText {
inline constexpr const char *Busy = "Restore From PC Busy";
inline constexpr const char *NotConn = "Cannot Connect to Restore From PC";
inline constexpr const char *NotPreview = "Cannot preview this file";
inline constexpr const char *NotPreviewEncrypted = "Cannot preview this encrypted file";
} // namespace RestorePreviewStatusText

inline constexpr const char *kPreviewFormName = "frmPreView";
inline constexpr const char *kPreviewHistoryKey = "cbbSearchName";
inline constexpr int kPreviewProgressDelayMs = 1000;

// Told after every change of the model.
class PreviewPane {
public:
  virtual ~PreviewPane() = default;
  virtual void PreviewChanged(TPreviewPart Part) = 0;
};

// A stretch of a text, in bytes of its UTF-8.
struct TPreviewTextRange {
  size_t Start = 0;
  size_t Length = 0;
  bool operator==(const TPreviewTextRange &) const = default;
};

class RestorePreviewSearch {
public:
  // The first occurrence of What in Text at or after From, else the first
  // from the start; letters match in either case (ASCII, Latin-1, Latin
  // Extended-A, Greek and Cyrillic). Places are those of Text itself.
  // Nothing for an empty What or when it does not occur.
  static std::optional<TPreviewTextRange> FindNext(std::string_view Text, std::string_view What,
                                                   size_t From);
  // The text in lower case, as far as FindNext folds letters.
  static std::string LowerCase(std::string_view Text);
};

class TRestorePreviewViews {
public:
  TRestorePreviewViews() = default;
  TRestorePreviewViews(const TRestorePreviewViews &) = delete;
  TRestorePreviewViews &operator=(const TRestorePreviewViews &) = delete;

  void SetPane(PreviewPane *Pane) { this->Pane = Pane; }

  // ---- the file ----
  // The file shown from now on: title, page of its kind (emptied) and the
  // request's generation, one more than the last. A status message shown
  // for the file before hides.
  uint64_t SetPreviewFile(const std::string &FilePath);
  const std::string &getFilePath() const { return FilePath; }
  uint64_t getGeneration() const { return Generation; }
  // An answer of the latest request for the file shown.
  bool IsCurrent(const std::string &FilePath, uint64_t Generation) const;
  // The file name + " - Preview"; "Preview" before the first file.
  std::string getCaption() const;
  TPreviewPage getPage() const { return Page; }
  // The page of a file's kind, tested in the producers' order.
  static TPreviewPage PageOfFile(const std::string &FilePath);

  // ---- the answers ----
  void ShowPicture(std::string Stream);
  // The program's icon in place of the kind's icon in the title.
  void ShowExeIcon(std::string Stream);
  // A binary file empties the text and shows "Cannot preview this file".
  // Texts are kept with their lines ending in LF.
  void ShowText(std::string_view Stream);
  void ShowWord(std::string_view WordText);
  void ShowExcel(std::string_view ExcelText);
  void ShowZip(std::string_view ZipText);
  void ShowExeDetail(std::string_view ExeText);
  void ShowMusic(std::string_view MusicText);

  const std::string &getPictureStream() const { return PictureStream; }
  const std::string &getIconStream() const { return IconStream; }
  const std::string &getText() const { return Text; }
  const std::string &getDocText() const { return DocText; }
  const TPreviewSheet &getSheet() const { return Sheet; }
  const std::vector<TPreviewZipEntry> &getZipEntries() const { return ZipEntries; }
  const std::vector<TPreviewValueLine> &getExeLines() const { return ExeLines; }
  const std::vector<TPreviewValueLine> &getMusicLines() const { return MusicLines; }

  // ---- progress and status ----
  // A preview started: the progress timer runs, the status panel hides.
  void StartPreview();
  // It ended: timer off, bar hidden.
  void StopPreview();
  // The timer fired: it stops and the bar shows.
  void ProgressTimerFired();
  void ShowStatus(const std::string &StatusText);
  bool IsProgressTimerEnabled() const { return IsTimerEnabled; }
  bool IsProgressShown() const { return IsBarShown; }
  bool IsStatusShown() const { return IsStatusPanelShown; }
  const std::string &getStatusText() const { return StatusText; }

  // ---- open flag ----
  void SetOpen(bool IsOpen);
  bool getIsOpen() const { return IsOpen; }

  // ---- search ----
  // Searches the shown text for SearchText after the selection (Selection
  // in bytes of getText()). Found: the occurrence is the selection, the
  // not-found bar hides and the lower-case text goes into the history.
  // Not found: the bar shows; selection and history stay.
  std::optional<TPreviewTextRange> SearchNext(const std::string &SearchText,
                                              TPreviewTextRange Selection);
  const std::optional<TPreviewTextRange> &getSelection() const { return Selection; }
  bool IsSearchNotFoundShown() const { return IsNotFoundShown; }
  const std::vector<std::string> &getSearchHistory() const { return History.Texts(); }
  void AddSearchHistory(const std::string &Text);
  void LoadSearchHistory(const TMyIniFile &Ini);
  // Rewrites the history's keys in the file when it may be written;
  // false when it was not.
  bool SaveSearchHistory(const std::string &IniPath) const;

private:
  void Changed(TPreviewPart Part);
  void ClearPage(TPreviewPage Page);

  PreviewPane *Pane = nullptr;

  std::string FilePath;
  uint64_t Generation = 0;
  TPreviewPage Page = TPreviewPage::Text;

  std::string PictureStream;
  std::string IconStream;
  std::string Text;
  std::string DocText;
  TPreviewSheet Sheet;
  std::vector<TPreviewZipEntry> ZipEntries;
  std::vector<TPreviewValueLine> ExeLines;
  std::vector<TPreviewValueLine> MusicLines;

  bool IsTimerEnabled = false;
  bool IsBarShown = false;
  bool IsStatusPanelShown = false;
  std::string StatusText;

  bool IsOpen = false;

  std::optional<TPreviewTextRange> Selection;
  bool IsNotFoundShown = false;
  TSearchHistory History;
};

} // namespace vm
