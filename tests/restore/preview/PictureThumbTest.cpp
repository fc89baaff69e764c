/*
 * Builds pictures and metafiles in memory, asks for their thumbnail and decodes the returned JPEG
 * to check its size and colours. Input reaches the producer either as a file in a temporary
 * folder, through getPreviewStream, or directly as bytes, through PictureThumb::FromBytes. Both
 * give an optional: the tests assert that it holds a value before they decode it, and compare
 * refused input with std::nullopt. The expected sizes come from a box of 464 x 312, into which
 * larger pictures shrink and in which smaller ones keep their size.
 */
#include "restore/preview/PictureThumb.h"
#include "restore/preview/PreviewProducers.h"

#include "restore/preview/MetafilePicture.h"
#include "tests/restore/preview/MetafileFixture.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vm {
namespace {

using test::TTempFolder;

// The write is checked with EXPECT because gtest's ASSERT macros return without a value and do not
// compile in a function that returns a string. After a failure the caller therefore goes on with
// whatever bytes were written.
std::string Encode(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, format);
  EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  return image;
}

// Bytes that cannot be decoded give a null image of size 0 x 0, so a bad thumbnail shows up as a
// failed size comparison in the caller.
QImage DecodeJpeg(const std::string &bytes) {
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer in(&data);
  in.open(QIODevice::ReadOnly);
  QImageReader reader(&in, "jpeg");
  return reader.read();
}

// Both directions are needed: the test encodes its own input with the writer, and the producer has
// to read it back.
bool CanWrite(const char *format) {
  return QImageWriter::supportedImageFormats().contains(format) &&
         QImageReader::supportedImageFormats().contains(format);
}

TEST(PictureThumbTest, ThumbnailIsAJpegFittedIntoTheBoxWithoutAnApplication) {
  // The producers run on storage workers of a program that may have no
  // application object at all.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  struct Row {
    int Width, Height, ShownWidth, ShownHeight;
  };
  // 928 x 624 halves exactly. 3000 x 100 is held by its width: 100 * 464 / 3000 = 15.47, cut to
  // 15. The two small rows must not be enlarged.
  const std::vector<Row> rows = {
      {928, 624, 464, 312}, {100, 50, 100, 50}, {3000, 100, 464, 15}, {1, 1, 1, 1}};
  TTempFolder folder;
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.Width) + "x" + std::to_string(r.Height));
    // A kept edition: the stored name hides the kind, the content tells it.
    const std::string path = folder / ("photo" + std::to_string(r.Width) + ".png.d_2");
    // The name is built from the width alone, so rows need different widths to get files of their
    // own.
    WriteBytes(path, Encode(Picture(r.Width, r.Height), "png"));
    const auto thumb = MyPictureUtil::getPreviewStream(path);
    ASSERT_TRUE(thumb.has_value());
    // A JPEG starts with the marker FF D8, and the third byte FF opens the next marker.
    EXPECT_EQ(thumb->substr(0, 3), "\xFF\xD8\xFF");
    const QImage shown = DecodeJpeg(*thumb);
    EXPECT_EQ(shown.width(), r.ShownWidth);
    EXPECT_EQ(shown.height(), r.ShownHeight);
  }
}

TEST(PictureThumbTest, EveryDecodedKindGivesAThumbnail) {
  for (const char *format : {"png", "jpeg", "bmp", "ico"}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(CanWrite(format));
    const auto thumb = PictureThumb::FromBytes(Encode(Picture(64, 48), format));
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(DecodeJpeg(*thumb).size(), QSize(64, 48));
  }
  // Qt reads GIF but does not write it: a one-pixel GIF by hand.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                        35);
  // The length 35 is passed to the string because the GIF contains zero bytes; without it the text
  // would end after the seventh byte.
  const auto thumb = PictureThumb::FromBytes(gif);
  ASSERT_TRUE(thumb.has_value());
  EXPECT_EQ(DecodeJpeg(*thumb).size(), QSize(1, 1));
}

TEST(PictureThumbTest, APictureStoredTurnedIsFittedAsItIsShown) {
  // A JPEG of 928 x 624 whose orientation tag (6) says it is shown turned
  // a quarter clockwise: 624 x 928.
  std::string jpeg = Encode(Picture(928, 624), "jpeg");
  // The segment length 0x0022 is 34: two length bytes, six of "Exif" with its zeros and 26 of TIFF
  // data. With the two marker bytes that makes the 36 given as the string's length.
  const std::string exif("\xFF\xE1\x00\x22"
                         "Exif\0\0"
                         "II\x2A\x00\x08\x00\x00\x00"
                         "\x01\x00"
                         "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
                         "\x00\x00\x00\x00",
                         36);
  // Offset 2 lies just behind the start marker FF D8, ahead of the other segments.
  jpeg.insert(2, exif);
  const auto thumb = PictureThumb::FromBytes(jpeg);
  ASSERT_TRUE(thumb.has_value());
  // The height decides once the picture is turned: 624 * 312 / 928 = 209.8, cut to 209. Fitting
  // before turning would give 312 x 464, which is taller than the box.
  EXPECT_EQ(DecodeJpeg(*thumb).size(), QSize(209, 312));
}

TEST(PictureThumbTest, TiffWhenItsPluginIsPresent) {
  if (!CanWrite("tiff")) GTEST_SKIP() << "no TIFF image plugin on this system";
  TTempFolder folder;
  const std::string path = folder / "scan.tif";
  WriteBytes(path, Encode(Picture(928, 624), "tiff"));
  const auto thumb = MyPictureUtil::getPreviewStream(path);
  ASSERT_TRUE(thumb.has_value());
  EXPECT_EQ(DecodeJpeg(*thumb).size(), QSize(464, 312));
}

TEST(PictureThumbTest, TransparentPartsShowOnWhite) {
  QImage clear(20, 20, QImage::Format_ARGB32);
  // Qt::transparent is black with zero alpha and JPEG has no alpha, so merely dropping the alpha
  // would give a black thumbnail.
  clear.fill(Qt::transparent);
  const auto thumb = PictureThumb::FromBytes(Encode(clear, "png"));
  ASSERT_TRUE(thumb.has_value());
  // The bounds of 240 leave room for the loss of JPEG coding.
  const QColor corner = DecodeJpeg(*thumb).pixelColor(10, 10);
  EXPECT_GT(corner.red(), 240);
  EXPECT_GT(corner.green(), 240);
  EXPECT_GT(corner.blue(), 240);
}

TEST(PictureThumbTest, PictureOverTheDecodeBoundIsRefusedBeforeDecoding) {
  // A bitmap header that claims 20000 x 20000 pixels (1.6 GB decoded) over
  // a few bytes of pixels.
  std::string bytes = Encode(Picture(2, 2), "bmp");
  ASSERT_GE(bytes.size(), 26u);
  // Writes the value with its low byte first, as BMP headers store it: 20000 is 0x4E20 and becomes
  // 20 4E 00 00. The width is at offset 18 and the height at 22, hence the 26 bytes asserted
  // above.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(18, 20000);
  put32(22, 20000);
  EXPECT_EQ(PictureThumb::FromBytes(bytes), std::nullopt);

  // Just over the bound: 8193 x 8193 x 4 bytes passes 256 MiB.
  put32(18, 8193);
  put32(22, 8193);
  EXPECT_EQ(PictureThumb::FromBytes(bytes), std::nullopt);
}

TEST(PictureThumbTest, NoStreamForNonPicturesAndMissingFiles) {
  TTempFolder folder;
  const std::string png = Encode(Picture(10, 10), "png");
  // A picture is told by its content, whatever its name says.
  for (const char *name : {"draw.emf", "draw.wmf"}) {
    WriteBytes(folder / name, png);
    EXPECT_NE(MyPictureUtil::getPreviewStream(folder / name), std::nullopt) << name;
    // Opening the stream again truncates the file, so no PNG bytes are left behind the shorter
    // text.
    WriteBytes(folder / name, "not a metafile either");
    EXPECT_EQ(MyPictureUtil::getPreviewStream(folder / name), std::nullopt) << name;
  }
  WriteBytes(folder / "fake.png", "not a picture at all");
  EXPECT_EQ(MyPictureUtil::getPreviewStream(folder / "fake.png"), std::nullopt);
  EXPECT_EQ(MyPictureUtil::getPreviewStream(folder / "missing.png"), std::nullopt);
  // The first half still has a valid PNG signature; a picture that breaks off must give nothing
  // rather than a partly filled thumbnail.
  EXPECT_EQ(PictureThumb::FromBytes(png.substr(0, png.size() / 2)), std::nullopt);
  EXPECT_EQ(PictureThumb::FromBytes(""), std::nullopt);
}

TEST(PictureThumbTest, MetafilesAreDrawnIntoAThumbnail) {
  TTempFolder folder;
  const std::vector<std::pair<std::string, std::string>> metafiles = {
      {"drawing.wmf", test::WmfRedRectangle()}, {"drawing.emf.d_2", test::EmfRedRectangle()}};
  for (const auto &[name, bytes] : metafiles) {
    SCOPED_TRACE(name);
    WriteBytes(folder / name, bytes);
    const auto jpeg = MyPictureUtil::getPreviewStream(folder / name);
    ASSERT_TRUE(jpeg.has_value());
    // The way through a file and the way through memory must agree byte for byte.
    EXPECT_EQ(PictureThumb::FromBytes(bytes), jpeg);
    const QImage image = DecodeJpeg(*jpeg);
    ASSERT_EQ(image.size(), QSize(100, 50));
    for (const QPoint inside : {QPoint(25, 25), QPoint(40, 30), QPoint(55, 36)}) {
      const QColor c = image.pixelColor(inside);
      // Ranges instead of exact colours, because JPEG coding shifts them slightly.
      EXPECT_TRUE(c.red() > 200 && c.green() < 60 && c.blue() < 60)
          << inside.x() << "," << inside.y() << ": " << c.name().toStdString();
    }
    for (const QPoint outside : {QPoint(5, 5), QPoint(80, 10), QPoint(10, 45), QPoint(90, 45)}) {
      const QColor c = image.pixelColor(outside);
      EXPECT_TRUE(c.red() > 230 && c.green() > 230 && c.blue() > 230)
          << outside.x() << "," << outside.y() << ": " << c.name().toStdString();
    }
  }
}

TEST(PictureThumbTest, MetafilesOverTheirBoundsOrBrokenGiveNoStream) {
  std::string endless = test::EmfRedRectangle();
  endless.resize(endless.size() - 20); // no end record
  std::string cut = test::WmfRedRectangle();
  cut.resize(cut.size() - 6);
  std::string many = test::WmfRedRectangle();
  std::string extra;
  // The limit's number of records is added to those already in the file, so the total is over it.
  // They go in before the last 6 bytes, which keeps the end record last and leaves the count as
  // the reason for refusal.
  for (size_t i = 0; i < kWmfRecordLimit; ++i) extra += test::WmfRecord(0x020B, test::Le16(0) + test::Le16(0));
  many.insert(many.size() - 6, extra);
  std::string wide = test::EmfRedRectangle();
  std::string rectangles;
  for (size_t i = 0; i < kEmfRecordLimit; ++i)
    rectangles += test::EmfRecord(43, test::Le32(0) + test::Le32(0) + test::Le32(5) + test::Le32(5));
  // The same for the EMF, whose end record takes the last 20 bytes.
  wide.insert(wide.size() - 20, rectangles);
  for (const std::string &bytes : {endless, cut, many, wide})
    EXPECT_EQ(PictureThumb::FromBytes(bytes), std::nullopt);
}

} // namespace
} // namespace vm
