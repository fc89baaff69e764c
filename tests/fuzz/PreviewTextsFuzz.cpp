// The parsers of the one-line preview texts (spreadsheet, archive listing,
// program details, music tags), each given the same input.

#include "restore/PreviewTextParsers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

namespace vm::fuzz::preview_texts {

// Gives each parser the same bytes whatever format they were meant for, so a listing also reaches
// the sheet parser and the other way round. Each must bring foreign text to a result within its
// bounds.
int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char *>(Data), Size);
  const TPreviewSheet sheet = PreviewTextParsers::ParseExcelText(text);
  // Checked before the rows: a negative count cast to size_t below would turn huge and let a row
  // of any width pass.
  FuzzCheck(sheet.ColumnCount >= 0 && sheet.ColumnCount <= kPreviewSheetShownColumns,
            "more sheet columns than shown");
  FuzzCheck(sheet.Rows.size() <= static_cast<size_t>(kPreviewSheetShownRows),
            "more sheet rows than shown");
  for (const auto &row : sheet.Rows)
    FuzzCheck(row.size() <= static_cast<size_t>(sheet.ColumnCount), "a row wider than its sheet");

  const std::vector<TPreviewZipEntry> entries = PreviewTextParsers::ParseZipText(text);
  FuzzCheck(entries.size() <= static_cast<size_t>(kPreviewListingShownEntries),
            "more archive entries than shown");
  for (const TPreviewZipEntry &entry : entries)
    FuzzCheck(entry.Size >= 0, "an archive entry of a negative size");

  // The number of lines is fixed, even for empty input or input without separators.
  FuzzCheck(PreviewTextParsers::ParseExeText(text).size() == 3, "program details not of 3 lines");
  FuzzCheck(PreviewTextParsers::ParseMusicText(text).size() == 4, "music tags not of 4 lines");
  return 0;
}

// The sheet seeds begin with their column count: 3 with two full rows, 0 with an empty row, 65
// with one long cell. The listing seeds include a size of -7, a date that is no number and an
// empty entry.
std::vector<std::string> SeedCorpus() {
  return {
      "3<Excel_Row>a<Excel_Col>b<Excel_Col><Excel_Empty><Excel_Row>1<Excel_Col>2.5<Excel_Col>x",
      "0<Excel_Row>", "65<Excel_Row>" + std::string(100, 'c'),
      "a.txt<FileInfo>5<FileInfo>44259.5<FileInfo>0<FileList>docs<FileInfo>0<FileInfo>44259.5"
      "<FileInfo>-1",
      "big.bin<FileInfo>-7<FileInfo>not a day<FileInfo>false<FileList><FileList>x<FileInfo>",
      "1.2.3.4<FileInfo>Sample program<FileInfo>(c) nobody",
      "<Exe_Empty><FileInfo><Exe_Empty><FileInfo><Exe_Empty>",
      "T<FileInfo>A<FileInfo>Al<FileInfo>2000",
      "<Music_Empty><FileInfo><Music_Empty><FileInfo><Music_Empty><FileInfo><Music_Empty>",
  };
}

} // namespace vm::fuzz::preview_texts
