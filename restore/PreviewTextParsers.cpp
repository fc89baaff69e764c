/*
 * Turns delimited descriptions of sheets, archives, programs and music into values a preview can
 * show, and raw file bytes into UTF-8 text. The parsers split by fixed separators and keep no
 * state between calls. Malformed input raises no error: it yields empty values, skipped entries or
 * an empty sheet. The text decoder looks for a byte order mark, then tests for UTF-8 and last
 * falls back to Latin-1, before it decides from the first NUL whether the result is text at all.
 */
#include "restore/PreviewTextParsers.h"

#include "foundation/MyString.h"
#include "foundation/Utf16.h"
#include "foundation/ValueText.h"
#include "restore/preview/PreviewText.h"

#include <algorithm>

namespace vm {

namespace {

// The whole field must equal the mark; a mark inside longer text stays as it is.
std::string FieldOrEmpty(std::string Field, std::string_view EmptyMark) {
  if (Field == EmptyMark)
    return {};
  return Field;
}

std::vector<TPreviewValueLine> ValueLines(std::string_view Text, std::string_view EmptyMark,
                                          const std::vector<std::string> &Keys) {
  std::vector<std::string> fields = MySplitStr::getList(Text, kPreviewFieldSplit);
  // Values are matched to keys by position, so a wrong number of fields makes every pairing
  // doubtful. Four fields for three keys give all three lines with empty values.
  const bool isWhole = fields.size() == Keys.size();
  std::vector<TPreviewValueLine> lines;
  lines.reserve(Keys.size());
  for (size_t i = 0; i < Keys.size(); ++i)
    lines.push_back({Keys[i], isWhole ? FieldOrEmpty(std::move(fields[i]), EmptyMark) : ""});
  return lines;
}

// U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give
// 0xA9. Code is not checked, so callers must pass a valid code point.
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

std::string Utf16ToUtf8(std::string_view Bytes, bool IsBigEndian) {
  std::u16string units;
  units.reserve(Bytes.size() / 2);
  // Stops before a last single byte, so an odd length loses that byte. The bytes 41 00 give 0x0041
  // in little endian and 0x4100 in big endian.
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(Bytes[i]);
    const auto second = static_cast<unsigned char>(Bytes[i + 1]);
    units += static_cast<char16_t>(IsBigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return MyUtf16::ToUtf8(units);
}

std::string Latin1ToUtf8(std::string_view Bytes) {
  std::string text;
  text.reserve(Bytes.size() * 2);
  // Latin-1 bytes equal their code points. Without the cast, 0xE9 would be negative where char is
  // signed and become a huge code.
  for (char c : Bytes)
    AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// Sequences are valid UTF-8 here; counts the characters.
size_t CharacterCount(std::string_view Text) {
  return static_cast<size_t>(std::count_if(Text.begin(), Text.end(), [](char c) {
    // Bytes of the form 10xxxxxx only continue a character, so C3 A9 41 counts as 2.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

} // namespace

TPreviewSheet PreviewTextParsers::ParseExcelText(std::string_view ExcelText) {
  TPreviewSheet sheet;
  std::vector<std::string> rowTexts = MySplitStr::getList(ExcelText, kExcelRowSplit);
  if (rowTexts.empty())
    return sheet;
  // The first row holds just the column count, and the cells start at row 1.
  const int32_t count = MyNumberStr::ReadInt32(rowTexts.front(), 0);
  if (count < 1)
    return sheet;
  sheet.ColumnCount = std::min(count, kPreviewSheetShownColumns);
  // The subtraction cannot wrap, as an empty list has already returned.
  const size_t rowCount =
      std::min(rowTexts.size() - 1, static_cast<size_t>(kPreviewSheetShownRows));
  sheet.Rows.reserve(rowCount);
  for (size_t i = 1; i <= rowCount; ++i) {
    // Longer rows are cut to the column count, but shorter ones are not filled up, so a row may
    // have fewer cells than ColumnCount.
    std::vector<std::string> cells = MySplitStr::getList(rowTexts[i], kExcelColSplit);
    if (cells.size() > static_cast<size_t>(sheet.ColumnCount))
      cells.resize(static_cast<size_t>(sheet.ColumnCount));
    for (std::string &cell : cells)
      cell = FieldOrEmpty(std::move(cell), kExcelEmptyCell);
    sheet.Rows.push_back(std::move(cells));
  }
  return sheet;
}

std::vector<TPreviewZipEntry> PreviewTextParsers::ParseZipText(std::string_view ZipText,
                                                               const TClock &Clock) {
  std::vector<TPreviewZipEntry> entries;
  for (const std::string &entryText : MySplitStr::getList(ZipText, kPreviewListSplit)) {
    // Counts accepted entries only; malformed ones do not use up the limit.
    if (entries.size() >= static_cast<size_t>(kPreviewListingShownEntries))
      break;
    std::vector<std::string> parts = MySplitStr::getList(entryText, kPreviewFieldSplit);
    if (parts.size() != 4)
      continue;
    TPreviewZipEntry entry;
    entry.Name = std::move(parts[0]);
    entry.Size = std::max<int64_t>(0, MyNumberStr::ReadInt64(parts[1], 0));
    entry.FileTime = MyRegionUtil::ReadLocalTime(parts[2], Clock);
    entry.IsFolder = MyBoolean::ReadBool(parts[3], true);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TPreviewValueLine> PreviewTextParsers::ParseExeText(std::string_view ExeText) {
  // The names must stand in the order of the fields in the text.
  return ValueLines(ExeText, kExeEmptyField, {"File version", "Description", "Copyright"});
}

std::vector<TPreviewValueLine> PreviewTextParsers::ParseMusicText(std::string_view MusicText) {
  return ValueLines(MusicText, kMusicEmptyField, {"Title", "Artist", "Album Title", "Year"});
}

bool PreviewTextParsers::IsValidUtf8(std::string_view Text) {
  size_t i = 0;
  while (i < Text.size()) {
    const auto lead = static_cast<unsigned char>(Text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
      least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off at the end makes the whole text invalid.
    if (Text.size() - i < length)
      return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(Text[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode: C0 80 gives 0, below the least
    // of 0x80; ED A0 80 gives 0xD800; and a lead of F5 gives at least 0x140000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

TPreviewDecodedText PreviewTextParsers::DecodePreviewText(std::string_view Bytes) {
  std::string text;
  // Marks are tested first because FF FE and FE FF are not valid UTF-8 and would otherwise end up
  // as Latin-1.
  if (Bytes.starts_with("\xEF\xBB\xBF")) {
    const std::string_view rest = Bytes.substr(3);
    text = IsValidUtf8(rest) ? std::string(rest) : MyUtf16::ToUtf8(MyUtf16::FromUtf8(rest));
  } else if (Bytes.starts_with("\xFF\xFE")) {
    text = Utf16ToUtf8(Bytes.substr(2), false);
  } else if (Bytes.starts_with("\xFE\xFF")) {
    text = Utf16ToUtf8(Bytes.substr(2), true);
  } else if (IsValidUtf8(Bytes)) {
    text = std::string(Bytes);
  } else {
    // Every byte sequence can be read as Latin-1, so this has to be the last choice.
    text = Latin1ToUtf8(Bytes);
  }

  const size_t firstNul = text.find('\0');
  if (firstNul != std::string::npos) {
    // Before the NUL all characters are whole, so its place in characters
    // is the character count of what stands before it.
    const size_t nulPlace = CharacterCount(std::string_view(text).substr(0, firstNul));
    // A first NUL in the front half gives true and no text. Of 10 characters, a NUL at place 4
    // does so (8 < 10); at place 5 it does not, and all NULs become spaces.
    if (nulPlace * 2 < CharacterCount(text))
      return {true, {}};
    std::replace(text.begin(), text.end(), '\0', ' ');
  }
  return {false, std::move(text)};
}

} // namespace vm
