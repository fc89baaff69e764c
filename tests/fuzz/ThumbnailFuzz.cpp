// The thumbnail of a picture, decoded from its bytes by the image readers.

#include "restore/preview/PictureThumb.h"
#include "restore/preview/PreviewProducers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace vm::fuzz::thumbnail {

int FuzzOne(const uint8_t *Data, size_t Size) {
  const std::optional<std::string> jpeg =
      PictureThumb::FromBytes(std::string_view(reinterpret_cast<const char *>(Data), Size));
  if (jpeg) {
    FuzzCheck(jpeg->size() >= 3 && jpeg->compare(0, 3, "\xFF\xD8\xFF") == 0,
              "a thumbnail that is no JPEG");
    // At most the box's pixels in full colour, and the JPEG's own parts.
    FuzzCheck(jpeg->size() <= size_t{kPreviewThumbWidth} * kPreviewThumbHeight * 4 + 64 * 1024,
              "a thumbnail larger than its box");
  }
  return 0;
}

std::vector<std::string> SeedCorpus() {
  // A small picture with a gradient and a transparent corner, in every
  // format the readers know and the writers write.
  QImage picture(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixelColor(x, y, QColor(x * 6, y * 10, 128, x < 5 && y < 5 ? 0 : 255));
  std::vector<std::string> seeds;
  for (const char *format : {"PNG", "JPEG", "BMP", "ICO", "TIFF", "PPM"}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, format)) seeds.emplace_back(bytes.constData(), bytes.size());
  }
  // A GIF of 2 x 2 pixels (no writer for it here).
  static const unsigned char gif[] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00,
      0x00, 0x00, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02,
      0x02, 0x44, 0x01, 0x00, 0x3B};
  seeds.emplace_back(reinterpret_cast<const char *>(gif), sizeof gif);
  return seeds;
}

} // namespace vm::fuzz::thumbnail
