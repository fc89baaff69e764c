#pragma once
// The preview producers: one stored file becomes a thumbnail, a text, an
// icon or one of the one-line preview texts (PreviewText.h). They run on
// this computer for a local copy and on the holding computer for a peer's
// copy, so their texts are also the wire form of the storage service's
// preview answers. None keeps state; none raises.
//
// A stored file is hostile input: every producer bounds what it reads.
// A result that would pass a bound is no result (std::nullopt), which the
// preview shows as "Cannot preview this file"; a file that is simply not
// of its kind gives the empty text, shown as an empty preview.
//
// Kinds inside a producer are told by the content where the content says
// it (a zip or rar archive, an ASF file), else by the plain name: a kept
// edition's stored name ("x.rar.d_2") ends in its edition mark.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vm {

// ---- bounds -----------------------------------------------------------------------------

// A text preview is the whole file up to this size, inclusive.
inline constexpr int64_t kTextPreviewLimit = 1024 * 1024;
// The thumbnail box.
inline constexpr int kPreviewThumbWidth = 464;
inline constexpr int kPreviewThumbHeight = 312;
// A picture is decoded only when its decoded size stays within this.
inline constexpr int64_t kPreviewDecodeLimit = 256ll * 1024 * 1024;
// One part of a docx or xlsx package is read only up to this size.
inline constexpr int64_t kOoxmlPartLimit = 32ll * 1024 * 1024;
// A document text is cut after this many bytes, so it stays within what a
// receiver takes of a text (1 MiB) with room for its line ends.
inline constexpr size_t kWordTextLimit = 960 * 1024;
// A spreadsheet's cells are visited at most this many times.
inline constexpr size_t kExcelMaxCellsVisited = 1000000;
// At most 5 spreadsheet columns and 30 rows are written.
inline constexpr int kExcelMaxColumns = 5;
inline constexpr int kExcelMaxRows = 30;

// ---- placement ----------------------------------------------------------------------------

struct TPreviewRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TPreviewRect &) const = default;
};

class MyPictureUtil {
public:
  // "bmp", "jpg", "jpeg", "gif", "png", "tif", "tiff", "ico", "emf", "wmf".
  static bool getIsPictureFile(const std::string &FilePath);
  // A thumbnail of the picture fitted into 464 x 312, as JPEG bytes;
  // nothing when the file is not a picture this program decodes, or over
  // the decode bound.
  static std::optional<std::string> getPreviewStream(const std::string &FilePath);
  // Where a picture of the source size stands in a box: scaled down to
  // fit with its aspect kept, centred. With IsMargin at least 20 pixels
  // stay free across and down. Any size <= 0 gives the empty rectangle;
  // a shown side is never below 1.
  static TPreviewRect FindPreviewPoint(int SourceWidth, int SourceHeight, int BoxWidth,
                                       int BoxHeight, bool IsMargin);
};

class MyPreviewUtil {
public:
  // Kind tests, by the extension of the path (lower case, no dot).
  static bool getIsDocFile(const std::string &FilePath);      // "doc", "docx"
  static bool getIsExcelFile(const std::string &FilePath);    // "xls", "xlsx"
  static bool getIsCompressFile(const std::string &FilePath); // "zip", "rar"
  static bool getIsRarFile(const std::string &FilePath);      // "rar"
  static bool getIsExeFile(const std::string &FilePath);      // "exe"
  static bool getIsMusicFile(const std::string &FilePath);    // "wma", "mp3"
  // The file exists and is at most 1 MiB.
  static bool getIsTextPreview(const std::string &FilePath);

  // The text of the first page of a docx or a Word 97-2003 document,
  // paragraphs ending in CR; empty for anything else.
  static std::optional<std::string> getWordText(const std::string &FilePath);
  // The spreadsheet text of the first sheet of an xlsx or an Excel
  // 97-2003 workbook, counted from the used range's first cell, dates in
  // date formats written as dates; empty for anything else.
  static std::optional<std::string> getExcelText(const std::string &FilePath);
  // The archive listing of a zip or rar archive (any archive libarchive
  // reads in process).
  static std::optional<std::string> getCompressText(const std::string &FilePath);
  // "FileVersion", "FileDescription" and "LegalCopyright" of a program's
  // version resource; empty without one.
  static std::optional<std::string> getExeText(const std::string &FilePath);
  // The program's first icon group as one ICO; nothing without one.
  static std::optional<std::string> getExeIconStream(const std::string &FilePath);
  // Title, artist, album and year; ASF tags when the content is ASF, else
  // the ID3 version 1 tag.
  static std::optional<std::string> getMusicText(const std::string &FilePath);
  // The whole file's bytes when getIsTextPreview allows it.
  static std::optional<std::string> getTextPreview(const std::string &FilePath);
};

} // namespace vm
