#pragma once
// Windows metafiles drawn into a picture: WMF with libwmf's own raster
// device, EMF turned into SVG by libemf2svg and drawn with QtSvg. Both are
// lists of drawing records, checked before they are drawn: a WMF of at
// most kMetafileByteLimit bytes and kWmfRecordLimit records, whose
// drawing's allocations stay within kMetafileMemoryLimit; an EMF of at
// most kEmfByteLimit bytes and kEmfRecordLimit records, as its SVG is held
// whole while it is drawn (some KiB a record).

#include <QImage>

#include <cstddef>
#include <string_view>

namespace vm {

inline constexpr size_t kMetafileByteLimit = 16 * 1024 * 1024;
inline constexpr size_t kWmfRecordLimit = 100000;
inline constexpr size_t kEmfByteLimit = 1024 * 1024;
inline constexpr size_t kEmfRecordLimit = 5000;
inline constexpr size_t kMetafileMemoryLimit = 32 * 1024 * 1024;

class MetafilePicture {
public:
  enum class TKind { None, Wmf, Emf };
  // The kind told by the first bytes (a placeable or a plain WMF header,
  // an EMF header record).
  static TKind KindOf(std::string_view Head);
  // The metafile drawn on white at its shape fitted into the box (never
  // larger than its own size); a null image when it cannot be drawn.
  static QImage Draw(std::string_view Bytes, TKind Kind, int BoxWidth, int BoxHeight);
};

} // namespace vm
