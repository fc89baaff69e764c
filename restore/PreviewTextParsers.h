#pragma once
// What the preview window shows of the one-line preview texts and of a text
// file's bytes. The texts come from the preview producers of this computer
// or of the holding computer and are untrusted: every parser bounds what it
// keeps, and none raises.

#include "foundation/Clock.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// The most of a spreadsheet the window shows.
inline constexpr int kPreviewSheetShownColumns = 64;
inline constexpr int kPreviewSheetShownRows = 1000;
// The most entries of an archive listing the window shows.
inline constexpr int kPreviewListingShownEntries = 10000;

inline constexpr std::string_view kExcelRowSplit = "<Excel_Row>";
inline constexpr std::string_view kExcelColSplit = "<Excel_Col>";
inline constexpr std::string_view kExcelEmptyCell = "<Excel_Empty>";
inline constexpr std::string_view kExeEmptyField = "<Exe_Empty>";
inline constexpr std::string_view kMusicEmptyField = "<Music_Empty>";

// A spreadsheet: ColumnCount columns ("Column 1" .. "Column N"); every row
// holds at most ColumnCount cells, the first the row's caption.
struct TPreviewSheet {
  int ColumnCount = 0;
  std::vector<std::vector<std::string>> Rows;
  bool operator==(const TPreviewSheet &) const = default;
};

// One entry of an archive listing.
struct TPreviewZipEntry {
  std::string Name;
  int64_t Size = 0;
  TDateTime FileTime;
  bool IsFolder = false;
  // A folder entry without a size shows the folder icon and no size.
  bool ShowsAsFolder() const { return IsFolder && Size == 0; }
  bool operator==(const TPreviewZipEntry &) const = default;
};

// One line of a key and value table.
struct TPreviewValueLine {
  std::string Key;
  std::string Value;
  bool operator==(const TPreviewValueLine &) const = default;
};

// A text file's bytes as the window shows them.
struct TPreviewDecodedText {
  bool IsBinary = false;
  // UTF-8; empty when binary.
  std::string Text;
  bool operator==(const TPreviewDecodedText &) const = default;
};

class PreviewTextParsers {
public:
  // "N<Excel_Row>cell<Excel_Col>cell...<Excel_Row>...": N columns (none and
  // no rows when N is below 1 or no number); "<Excel_Empty>" is an empty
  // cell. At most 64 columns and 1,000 rows are kept.
  static TPreviewSheet ParseExcelText(std::string_view ExcelText);
  // Entries split at "<FileList>", each "name<FileInfo>size<FileInfo>time
  // <FileInfo>folder"; entries of another number of parts are left out. A
  // size that is no whole number of at least 0 is 0; the time is the day
  // number text of another computer; the folder flag is true unless it
  // reads as false. At most 10,000 entries are kept.
  static std::vector<TPreviewZipEntry> ParseZipText(std::string_view ZipText,
                                                    const TClock &Clock = TClock::System());
  // "File version", "Description" and "Copyright", always all three; the
  // values only when the text has exactly three fields.
  static std::vector<TPreviewValueLine> ParseExeText(std::string_view ExeText);
  // "Title", "Artist", "Album Title" and "Year", always all four; the
  // values only when the text has exactly four fields.
  static std::vector<TPreviewValueLine> ParseMusicText(std::string_view MusicText);

  // A byte order mark (UTF-8, UTF-16LE, UTF-16BE) tells the encoding; else
  // valid UTF-8 is taken as it is, anything else as Latin-1. Binary when
  // the decoded text holds a NUL before half its length (in characters);
  // a NUL further on shows as a blank.
  static TPreviewDecodedText DecodePreviewText(std::string_view Bytes);
  // Strict UTF-8: no over-long form, no surrogate, nothing above U+10FFFF.
  static bool IsValidUtf8(std::string_view Text);
};

} // namespace vm
