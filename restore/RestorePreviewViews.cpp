/*
 * Keeps what a file preview shows and searches its text without regard to case. SetPreviewFile
 * opens a request and hands out its generation; the Show methods then store whatever they are
 * given, so it is for the caller to ask IsCurrent and drop late answers. Fields are written before
 * Changed tells the pane, which can read the new state at once. A search folds the text to one
 * code point per character, each with its byte place, so a hit is a byte range of the text shown.
 */
#include "restore/RestorePreviewViews.h"

#include "foundation/MyFilePath.h"
#include "foundation/MyIniFile.h"
#include "restore/preview/PreviewProducers.h"

#include <algorithm>

namespace vm {

// ---- search -----------------------------------------------------------------------------

namespace {

// One character of a text: its code point folded to lower case and where
// its bytes start.
struct TFoldedChar {
  char32_t Code;
  size_t Start;
};

// Folds one character to one character; a code outside the ranges comes back as it is. 'A' (0x41)
// gives 0x61 and 'É' (0xC9) gives 0xE9.
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z')
    return c + 32;
  if (c < 0xC0)
    return c;
  // 0xD7 is the multiplication sign amid the Latin-1 capitals and has no lower case.
  if (c <= 0xDE && c != 0xD7)
    return c + 32;
  // Latin Extended-A: upper and lower case alternate in pairs.
  if (c >= 0x100 && c <= 0x137)
    return c | 1;
  if (c >= 0x139 && c <= 0x148)
    return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177)
    return c | 1;
  if (c == 0x178)
    return 0xFF;
  if (c >= 0x179 && c <= 0x17E)
    return (c & 1) ? c + 1 : c;
  // Greek and Cyrillic capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
    return c + 32;
  // These capitals lie 80 below their small letters, 0x400 to 0x450, not 32 like the block after.
  if (c >= 0x400 && c <= 0x40F)
    return c + 80;
  if (c >= 0x410 && c <= 0x42F)
    return c + 32;
  return c;
}

// Decodes leniently: a byte that starts no whole sequence stands for
// itself, so places stay those of the original text.
std::vector<TFoldedChar> FoldText(std::string_view Text) {
  std::vector<TFoldedChar> chars;
  chars.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    const auto lead = static_cast<unsigned char>(Text[i]);
    size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xC0 && lead < 0xF8) {
      length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (i + length <= Text.size()) {
        // Keeps the payload bits of the lead byte. For 0xC3 0x89 the length is 2, 0xC3 & 0x1F is
        // 3, and (3 << 6) | 9 gives 0xC9, which folds to 0xE9.
        code = lead & (0x7F >> length);
        for (size_t k = 1; k < length && length > 1; ++k) {
          const auto next = static_cast<unsigned char>(Text[i + k]);
          if ((next & 0xC0) != 0x80) {
            // Falls back to the lead byte alone, so the bytes after it are decoded afresh and a
            // good character among them is not lost.
            length = 1;
            code = lead;
            break;
          }
          code = (code << 6) | (next & 0x3F);
        }
      } else {
        length = 1;
      }
    }
    chars.push_back({FoldCase(code), i});
    i += length;
  }
  return chars;
}

void AppendUtf8(std::string &Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// Lines end in LF as the window shows them, so places in the text are
// places in the window's text too.
std::string ShownLines(std::string_view Text) {
  std::string lines;
  lines.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r') {
      lines += Text[i];
      continue;
    }
    lines += '\n';
    // CR LF gives one LF and so does a lone CR; without this skip a CR LF would show as two line
    // ends.
    if (i + 1 < Text.size() && Text[i + 1] == '\n')
      ++i;
  }
  return lines;
}

bool SameCode(const TFoldedChar &A, const TFoldedChar &B) { return A.Code == B.Code; }

} // namespace

std::optional<TPreviewTextRange> RestorePreviewSearch::FindNext(std::string_view Text,
                                                                std::string_view What,
                                                                size_t From) {
  if (What.empty())
    return std::nullopt;
  const std::vector<TFoldedChar> text = FoldText(Text);
  const std::vector<TFoldedChar> what = FoldText(What);
  // The starts ascend, which the binary search needs. A From inside a character moves on to the
  // next one: in "xÉy" the starts are 0, 1 and 3, so From 2 begins at 'y'.
  const auto firstAfter = std::lower_bound(
      text.begin(), text.end(), From,
      [](const TFoldedChar &Char, size_t Place) { return Char.Start < Place; });
  auto found = std::search(firstAfter, text.end(), what.begin(), what.end(), SameCode);
  // Wraps over the whole text rather than only up to From, so a hit that straddles From, or the
  // only one there is, is still found.
  if (found == text.end())
    found = std::search(text.begin(), text.end(), what.begin(), what.end(), SameCode);
  if (found == text.end())
    return std::nullopt;
  // The length comes from the text's own bytes, not from What: "é" found in "xÉy" gives start 1
  // and length 3 - 1 = 2.
  const auto after = found + static_cast<std::ptrdiff_t>(what.size());
  const size_t end = after == text.end() ? Text.size() : after->Start;
  return TPreviewTextRange{found->Start, end - found->Start};
}

std::string RestorePreviewSearch::LowerCase(std::string_view Text) {
  std::string lower;
  lower.reserve(Text.size());
  const std::vector<TFoldedChar> chars = FoldText(Text);
  for (size_t i = 0; i < chars.size(); ++i) {
    const size_t end = i + 1 < chars.size() ? chars[i + 1].Start : Text.size();
    const std::string_view original = Text.substr(chars[i].Start, end - chars[i].Start);
    // A byte that is no whole character is kept as it is.
    if (original.size() == 1 && static_cast<unsigned char>(original[0]) >= 0x80)
      lower += original;
    else
      AppendUtf8(lower, chars[i].Code);
  }
  return lower;
}

// ---- the file ---------------------------------------------------------------------------

TPreviewPage TRestorePreviewViews::PageOfFile(const std::string &FilePath) {
  // The first test that matches decides, so the order matters for a name that fits two kinds. What
  // matches none is shown as text.
  if (MyPictureUtil::getIsPictureFile(FilePath))
    return TPreviewPage::Picture;
  if (MyPreviewUtil::getIsDocFile(FilePath))
    return TPreviewPage::Doc;
  if (MyPreviewUtil::getIsExcelFile(FilePath))
    return TPreviewPage::Excel;
  if (MyPreviewUtil::getIsCompressFile(FilePath))
    return TPreviewPage::Zip;
  if (MyPreviewUtil::getIsExeFile(FilePath))
    return TPreviewPage::Exe;
  if (MyPreviewUtil::getIsMusicFile(FilePath))
    return TPreviewPage::Music;
  return TPreviewPage::Text;
}

void TRestorePreviewViews::Changed(TPreviewPart Part) {
  if (Pane)
    Pane->PreviewChanged(Part);
}

void TRestorePreviewViews::ClearPage(TPreviewPage Page) {
  // A new page kind needs a case here, or its page would keep the former file's contents.
  switch (Page) {
  case TPreviewPage::Picture:
    PictureStream.clear();
    break;
  case TPreviewPage::Doc:
    DocText.clear();
    break;
  case TPreviewPage::Excel:
    Sheet = {};
    break;
  case TPreviewPage::Zip:
    ZipEntries.clear();
    break;
  case TPreviewPage::Exe:
    ExeLines.clear();
    break;
  case TPreviewPage::Music:
    MusicLines.clear();
    break;
  case TPreviewPage::Text:
    Text.clear();
    Selection.reset();
    break;
  }
}

uint64_t TRestorePreviewViews::SetPreviewFile(const std::string &FilePath) {
  this->FilePath = FilePath;
  // Counts up before use, so the first request gets 1 and 0 keeps meaning that no file was set
  // yet, as getCaption tests.
  ++Generation;
  // Emptied before Title is announced, or the title would show the former program's icon beside
  // the new name.
  IconStream.clear();
  Changed(TPreviewPart::Title);
  Page = PageOfFile(FilePath);
  // Only the new kind's page is emptied; the others keep their old contents until a file of their
  // kind is set.
  ClearPage(Page);
  Changed(TPreviewPart::Page);
  // A message about the file before is not about this one.
  if (IsStatusPanelShown) {
    IsStatusPanelShown = false;
    Changed(TPreviewPart::Status);
  }
  return Generation;
}

bool TRestorePreviewViews::IsCurrent(const std::string &FilePath, uint64_t Generation) const {
  // The path alone would not do: the same file asked for twice has two generations, and only the
  // later one passes.
  return Generation == this->Generation && FilePath == this->FilePath;
}

std::string TRestorePreviewViews::getCaption() const {
  if (Generation == 0)
    return "Preview";
  return std::string(MyFilePath::getLastName(FilePath)) + " - Preview";
}

// ---- the answers ------------------------------------------------------------------------

void TRestorePreviewViews::ShowPicture(std::string Stream) {
  PictureStream = std::move(Stream);
  Changed(TPreviewPart::Picture);
}

void TRestorePreviewViews::ShowExeIcon(std::string Stream) {
  IconStream = std::move(Stream);
  Changed(TPreviewPart::Title);
}

void TRestorePreviewViews::ShowText(std::string_view Stream) {
  TPreviewDecodedText decoded = PreviewTextParsers::DecodePreviewText(Stream);
  Text = ShownLines(decoded.Text);
  // Its byte places belonged to the replaced text and could lie beyond the end of this one.
  Selection.reset();
  Changed(TPreviewPart::Text);
  if (decoded.IsBinary)
    ShowStatus(RestorePreviewStatusText::NotPreview);
}

void TRestorePreviewViews::ShowWord(std::string_view WordText) {
  DocText = ShownLines(WordText);
  Changed(TPreviewPart::Doc);
}

void TRestorePreviewViews::ShowExcel(std::string_view ExcelText) {
  Sheet = PreviewTextParsers::ParseExcelText(ExcelText);
  Changed(TPreviewPart::Excel);
}

void TRestorePreviewViews::ShowZip(std::string_view ZipText) {
  ZipEntries = PreviewTextParsers::ParseZipText(ZipText);
  Changed(TPreviewPart::Zip);
}

void TRestorePreviewViews::ShowExeDetail(std::string_view ExeText) {
  ExeLines = PreviewTextParsers::ParseExeText(ExeText);
  Changed(TPreviewPart::Exe);
}

void TRestorePreviewViews::ShowMusic(std::string_view MusicText) {
  MusicLines = PreviewTextParsers::ParseMusicText(MusicText);
  Changed(TPreviewPart::Music);
}

// ---- progress and status ----------------------------------------------------------------

void TRestorePreviewViews::StartPreview() {
  // Only the timer is set; the bar waits for ProgressTimerFired, so a preview stopped before that
  // does not bring it up.
  IsTimerEnabled = true;
  Changed(TPreviewPart::Progress);
  IsStatusPanelShown = false;
  Changed(TPreviewPart::Status);
}

void TRestorePreviewViews::StopPreview() {
  IsTimerEnabled = false;
  IsBarShown = false;
  Changed(TPreviewPart::Progress);
}

void TRestorePreviewViews::ProgressTimerFired() {
  // A firing that arrives after StopPreview must not bring the bar back.
  if (!IsTimerEnabled)
    return;
  IsTimerEnabled = false;
  IsBarShown = true;
  Changed(TPreviewPart::Progress);
}

void TRestorePreviewViews::ShowStatus(const std::string &StatusText) {
  this->StatusText = StatusText;
  IsStatusPanelShown = true;
  Changed(TPreviewPart::Status);
}

void TRestorePreviewViews::SetOpen(bool IsOpen) {
  // No notice when nothing changes, so a pane that answers Open by calling back here does not
  // loop.
  if (this->IsOpen == IsOpen)
    return;
  this->IsOpen = IsOpen;
  Changed(TPreviewPart::Open);
}

// ---- search -----------------------------------------------------------------------------

std::optional<TPreviewTextRange> TRestorePreviewViews::SearchNext(const std::string &SearchText,
                                                                  TPreviewTextRange Current) {
  // Goes on after the current hit: in "abcabc", {0, 3} starts at 3 and finds {3, 3}; the next
  // search starts at 6 and wraps to {0, 3}. The min keeps a range from a longer, earlier text
  // inside this one.
  const size_t from = std::min(Text.size(), Current.Start + Current.Length);
  const std::optional<TPreviewTextRange> found =
      RestorePreviewSearch::FindNext(Text, SearchText, from);
  if (!found) {
    IsNotFoundShown = true;
    Changed(TPreviewPart::Search);
    return std::nullopt;
  }
  Selection = found;
  IsNotFoundShown = false;
  // Folded, so that "ABC" and "abc" reach the history as the same text.
  History.Add(RestorePreviewSearch::LowerCase(SearchText));
  Changed(TPreviewPart::Search);
  return found;
}

void TRestorePreviewViews::AddSearchHistory(const std::string &Text) {
  History.Add(Text);
  Changed(TPreviewPart::Search);
}

void TRestorePreviewViews::LoadSearchHistory(const TMyIniFile &Ini) {
  // SaveSearchHistory writes under these same two names; changing them in one place alone would
  // lose the saved history.
  History.Load(Ini, kPreviewFormName, kPreviewHistoryKey);
  Changed(TPreviewPart::Search);
}

bool TRestorePreviewViews::SaveSearchHistory(const std::string &IniPath) const {
  TMyIniFile ini(IniPath);
  History.Save(ini, kPreviewFormName, kPreviewHistoryKey);
  return ini.UpdateFile();
}

} // namespace vm
