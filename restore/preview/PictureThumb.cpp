/*
 * Makes a JPEG thumbnail from a picture in a file or in memory. Both ways open a Qt device and
 * pass it to PictureOf, which chooses by the first bytes, not by the name, between drawing a
 * metafile and decoding with QImageReader. Sizes are checked before the costly step, and both
 * paths end in the same JPEG writer. Any failure gives nullopt.
 */
#include "restore/preview/PictureThumb.h"

#include "foundation/MyFilePath.h"
#include "restore/preview/MetafilePicture.h"
#include "restore/preview/PreviewProducers.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageIOHandler>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace vm {
namespace {

// Qt takes its limit in whole MiB, so the division rounds a partial MiB down.
constexpr int kDecodeLimitMiB = static_cast<int>(kPreviewDecodeLimit / (1024 * 1024));

// JPEG has no transparency: transparent parts show on white.
std::optional<std::string> JpegOf(const QImage &image) {
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    // The inner block ends the painter before flat is encoded, so all drawing is complete by then.
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  QByteArray bytes;
  QBuffer out(&bytes);
  if (!out.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&out, "jpeg");
  if (!writer.write(flat)) return std::nullopt;
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::optional<std::string> ThumbOf(QIODevice &Device) {
  // Qt's own allocation guard, set to the same bound as the size test below
  // (it is one setting for the whole process).
  static std::once_flag limitSet;
  std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kDecodeLimitMiB); });

  QImageReader reader(&Device);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return std::nullopt;
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  // Four bytes a pixel are assumed. The product is taken in 64 bits: 30000 x 30000 x 4 is
  // 3600000000, too large for an int.
  if (int64_t{size.width()} * size.height() * 4 > kPreviewDecodeLimit) return std::nullopt;

  // A picture stored turned (its orientation tag) is fitted as it is shown
  // and decoded in its stored orientation.
  const bool turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
  // A picture stored as 4000 x 3000 with a quarter turn is fitted as 3000 x 4000. The reader
  // scales before it turns, so the scaled size is transposed back to the stored orientation.
  const QSize upright = turned ? size.transposed() : size;
  const TPreviewRect fit = MyPictureUtil::FindPreviewPoint(
      upright.width(), upright.height(), kPreviewThumbWidth, kPreviewThumbHeight, false);
  if (fit.Width <= 0 || fit.Height <= 0) return std::nullopt;
  const QSize shown(fit.Width, fit.Height);
  if (shown != upright) reader.setScaledSize(turned ? shown.transposed() : shown);

  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // A reader that does not scale while decoding gives the full picture.
  if (image.size() != shown)
    image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return JpegOf(image);
}

// A metafile's bytes, read whole within their bound, drawn at the
// thumbnail's size.
std::optional<std::string> MetafileThumbOf(QIODevice &Device, MetafilePicture::TKind Kind) {
  // Counts from the current position, which peek in PictureOf left unchanged. A short read is
  // refused rather than drawn in part.
  const qint64 size = Device.size() - Device.pos();
  if (size <= 0 || size > static_cast<qint64>(kMetafileByteLimit)) return std::nullopt;
  const QByteArray bytes = Device.read(size);
  if (bytes.size() != size) return std::nullopt;
  const QImage image =
      MetafilePicture::Draw(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            Kind, kPreviewThumbWidth, kPreviewThumbHeight);
  if (image.isNull()) return std::nullopt;
  return JpegOf(image);
}

std::optional<std::string> PictureOf(QIODevice &Device) {
  const QByteArray head = Device.peek(64);
  const MetafilePicture::TKind kind =
      MetafilePicture::KindOf(std::string_view(head.constData(), static_cast<size_t>(head.size())));
  if (kind != MetafilePicture::TKind::None) return MetafileThumbOf(Device, kind);
  return ThumbOf(Device);
}

} // namespace

std::optional<std::string> PictureThumb::FromFile(const std::string &FilePath) {
  QFile file(QString::fromStdString(FilePath));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return PictureOf(file);
}

std::optional<std::string> PictureThumb::FromBytes(std::string_view Bytes) {
  // Wraps the caller's bytes without copying them, so they must stay valid until this call
  // returns.
  QByteArray data = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  QBuffer in(&data);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  return PictureOf(in);
}

// ---- MyPictureUtil ------------------------------------------------------------------------

bool MyPictureUtil::getIsPictureFile(const std::string &FilePath) {
  static constexpr std::string_view kKinds[] = {"wmf", "emf", "ico", "tiff", "tif",
                                                "png", "jpeg", "jpg", "gif", "bmp"};
  // The table is lower case without dots and the match is exact, so the extension has to come in
  // that form.
  const std::string ext = MyFilePath::getExtName(FilePath);
  return std::find(std::begin(kKinds), std::end(kKinds), ext) != std::end(kKinds);
}

std::optional<std::string> MyPictureUtil::getPreviewStream(const std::string &FilePath) {
  return PictureThumb::FromFile(FilePath);
}

// Fits without ever enlarging, and centres the result. 400 x 300 in a box of 200 x 100 gives 200 x
// 150 by width, which is too high, and 133 x 100 by height, which is taken with left (200 - 133) /
// 2 = 33. A size that is not positive gives an empty rectangle.
TPreviewRect MyPictureUtil::FindPreviewPoint(int SourceWidth, int SourceHeight, int BoxWidth,
                                             int BoxHeight, bool IsMargin) {
  if (SourceWidth <= 0 || SourceHeight <= 0 || BoxWidth <= 0 || BoxHeight <= 0) return {};
  const int64_t sw = SourceWidth, sh = SourceHeight, bw = BoxWidth, bh = BoxHeight;

  // Fitted to the box's width, and fitted to its height.
  int64_t aw = sw, ah = sh;
  if (sw > bw) {
    aw = bw;
    // Integer division could give 0 for a very flat picture, such as 5000 x 1 at width 200, so one
    // pixel is kept.
    ah = std::max<int64_t>(1, sh * bw / sw);
  }
  int64_t cw = sw, ch = sh;
  if (sh > bh) {
    ch = bh;
    cw = std::max<int64_t>(1, sw * bh / sh);
  }
  const bool aFits = ah <= bh;
  const bool cFits = cw <= bw;
  bool takeA;
  // If only one candidate fits, it is taken. Otherwise the ratios decide, and a tie takes the fit
  // by height; for a source smaller than the box both candidates are the source itself.
  if (aFits != cFits) {
    takeA = aFits;
  } else {
    const int64_t boxRatio = bw / bh;
    const int64_t aDistance = aw / ah - boxRatio;
    const int64_t cDistance = cw / ch - boxRatio;
    takeA = (aDistance < 0 ? -aDistance : aDistance) < (cDistance < 0 ? -cDistance : cDistance);
  }
  int64_t w = takeA ? aw : cw;
  int64_t h = takeA ? ah : ch;

  int64_t left = bw - w > 0 ? (bw - w) / 2 : 0;
  int64_t top = bh - h > 0 ? (bh - h) / 2 : 0;
  if (IsMargin) {
    constexpr int64_t kMargin = 20;
    // The margin is the total for both sides. With a box of 200 and a width of 190, 10 are
    // missing, so the width becomes 180 and left moves from 5 to 10. Width and height shrink
    // separately, so the proportions may change a little.
    if (bw - w < kMargin) {
      const int64_t shrunk = std::max<int64_t>(1, w - (kMargin - (bw - w)));
      left += (w - shrunk) / 2;
      w = shrunk;
    }
    if (bh - h < kMargin) {
      const int64_t shrunk = std::max<int64_t>(1, h - (kMargin - (bh - h)));
      top += (h - shrunk) / 2;
      h = shrunk;
    }
  }
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(w),
          static_cast<int>(h)};
}

} // namespace vm
