/*
 * Draws a Windows metafile into an image fitted to a box. KindOf tells the kind from the first
 * bytes; Draw takes the kind from its caller, refuses oversized input and lets one drawing run at
 * a time. DrawWmf and DrawEmf first walk the record list, so that a library is only handed a list
 * whose record sizes stay inside the bytes, then work out the picture's size, fit it and draw.
 * libwmf allocates through the Budget functions, which share one TBudget per drawing. A failure on
 * the way ends in a null image.
 */
#include "restore/preview/MetafilePicture.h"

#include "restore/preview/PreviewProducers.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vm {
namespace {

// Reads without a bounds check: the caller has to know that at + 2 bytes exist (at + 4 for Le32).
// The casts to unsigned char keep a byte such as 0xD7 from being sign-extended over the other
// half.
uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | uint32_t{Le16(b, at + 2)} << 16; }
// Signed, because the rectangle edges in an EMF header may be negative.
int32_t Le32Signed(std::string_view b, size_t at) { return static_cast<int32_t>(Le32(b, at)); }

// ---- WMF ----------------------------------------------------------------------------------

constexpr size_t kPlaceableBytes = 22;

// The records after the header: each a 32-bit size in 16-bit words and a
// function; the last one is 3 words of function 0.
bool WmfRecordsWithinBounds(std::string_view bytes) {
  // KindOf is asked first because it also guarantees the four bytes that Le32 then reads. A plain
  // WMF is of the same kind, so the key has to be compared again to tell whether the 22 placeable
  // bytes come first.
  size_t at = MetafilePicture::KindOf(bytes) == MetafilePicture::TKind::Wmf &&
                      Le32(bytes, 0) == 0x9AC6CDD7u
                  ? kPlaceableBytes
                  : 0;
  if (bytes.size() < at + 18) return false;
  // The header gives its own size in words: with 9 words the records start at byte 18 of a plain
  // file, or at byte 40 after a placeable header.
  const size_t headerWords = Le16(bytes, at + 2);
  at += 2 * headerWords;
  for (size_t records = 0; records < kWmfRecordLimit; ++records) {
    if (at + 6 > bytes.size()) return false;
    // Held in 64 bits so that doubling a size such as 0xFFFFFFFF cannot wrap and pass the check.
    // The minimum of 3 words makes each step move forward.
    const uint64_t words = Le32(bytes, at);
    if (words < 3 || 2 * words > bytes.size() - at) return false;
    if (Le16(bytes, at + 4) == 0) return true;
    at += static_cast<size_t>(2 * words);
  }
  // The record limit was used up before an end record was found; the end record itself counts
  // towards it.
  return false;
}

// libwmf's allocations, counted against a budget: each block keeps its
// size before it.
struct TBudget {
  size_t Used = 0;
};
// More than the size needs, so that the address handed out keeps malloc's alignment up to 16
// bytes.
constexpr size_t kBlockHead = 16;

void *BudgetAlloc(void *context, size_t size) {
  TBudget &budget = *static_cast<TBudget *>(context);
  // Used stays at or below the limit, so this subtraction cannot wrap, while Used + size could.
  // Passing it also bounds size, which keeps size + kBlockHead from overflowing. The heads
  // themselves are not counted.
  if (size > kMetafileMemoryLimit - budget.Used) return nullptr;
  auto *block = static_cast<unsigned char *>(std::malloc(size + kBlockHead));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget.Used += size;
  return block + kBlockHead;
}

void BudgetFree(void *context, void *memory) {
  if (memory == nullptr) return;
  auto *block = static_cast<unsigned char *>(memory) - kBlockHead;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  static_cast<TBudget *>(context)->Used -= size;
  std::free(block);
}

// Only growth is held against the budget; shrinking passes. On failure the old block stays valid
// and counted, as realloc's contract asks. With 100 bytes used, growing a block from 40 to 60
// leaves 100 - 40 + 60 = 120.
void *BudgetRealloc(void *context, void *memory, size_t size) {
  if (memory == nullptr) return BudgetAlloc(context, size);
  TBudget &budget = *static_cast<TBudget *>(context);
  auto *block = static_cast<unsigned char *>(memory) - kBlockHead;
  size_t old;
  std::memcpy(&old, block, sizeof old);
  if (size > old && size - old > kMetafileMemoryLimit - budget.Used) return nullptr;
  auto *moved = static_cast<unsigned char *>(std::realloc(block, size + kBlockHead));
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  budget.Used = budget.Used - old + size;
  return moved + kBlockHead;
}

// The length of a PNG that libwmf wrote for a picture of at most the
// thumbnail's size: its signature and chunks up to the end chunk.
size_t PngLength(const unsigned char *png) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(png, kSignature, sizeof kSignature) != 0) return 0;
  constexpr size_t kMaxLength = 16 * 1024 * 1024;
  size_t at = 8;
  while (at < kMaxLength) {
    // A chunk is a big-endian data length, a 4-byte type, the data and a 4-byte checksum, hence 12
    // bytes besides the data. A first chunk with 13 data bytes goes from 8 to 8 + 12 + 13 = 33.
    // The length is checked before it is added, and the end chunk is included in the result.
    const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 |
                          size_t{png[at + 2]} << 8 | png[at + 3];
    const bool end = std::memcmp(png + at + 4, "IEND", 4) == 0;
    if (length > kMaxLength) return 0;
    at += 12 + length;
    if (end) return at;
  }
  return 0;
}

QImage DrawWmf(std::string_view bytes, int boxWidth, int boxHeight) {
  if (!WmfRecordsWithinBounds(bytes)) return {};
  // Has to outlive the api object, since wmf_api_destroy still gives blocks back through
  // BudgetFree.
  TBudget budget;
  wmfAPI_Options options;
  std::memset(&options, 0, sizeof options);
  options.context = &budget;
  options.malloc = BudgetAlloc;
  options.realloc = BudgetRealloc;
  options.free = BudgetFree;
  options.function = wmf_gd_function;
  // The first two flags make libwmf take the allocators and the device function from the options;
  // without them those fields are ignored.
  const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI *api = nullptr;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api != nullptr) wmf_api_destroy(api);
    return {};
  }
  QImage image;
  std::string copy(bytes); // libwmf reads from a buffer it may not change, but takes no const
  wmfD_Rect box;
  unsigned int width = 0, height = 0;
  if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(copy.data()),
                   static_cast<long>(copy.size())) == wmf_E_None &&
      wmf_scan(api, 0, &box) == wmf_E_None &&
      wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None && width > 0 && height > 0) {
    // The order of the calls above matters: the scan finds the bounding box, from which the
    // display size at 96 dpi is worked out. The sizes are capped at 2^20 so that they fit an int.
    const TPreviewRect fit = MyPictureUtil::FindPreviewPoint(
        static_cast<int>(std::min(width, 1u << 20)), static_cast<int>(std::min(height, 1u << 20)),
        boxWidth, boxHeight, false);
    // Drawn into libwmf's own picture and written as PNG into a buffer that
    // stays libwmf's: the PNG's chunks give its length.
    wmf_gd_t *device = WMF_GD_GetData(api);
    // The device's type, size and box have to be set before wmf_play, which draws with them.
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY;
    device->width = static_cast<unsigned int>(fit.Width);
    device->height = static_cast<unsigned int>(fit.Height);
    device->bbox = box;
    if (fit.Width > 0 && fit.Height > 0 && wmf_play(api, 0, &box) == wmf_E_None &&
        device->memory != nullptr) {
      const size_t length = PngLength(reinterpret_cast<const unsigned char *>(device->memory));
      if (length > 0)
        image.loadFromData(reinterpret_cast<const uchar *>(device->memory),
                           static_cast<int>(length), "PNG");
    }
    wmf_mem_close(api);
  }
  // The PNG has been decoded into the image by now, so nothing in it refers to the device memory
  // released here.
  wmf_api_destroy(api);
  return image;
}

// ---- EMF ----------------------------------------------------------------------------------

constexpr uint32_t kEmfHeader = 1;
// The walk below stops at this record, so bytes after it are not looked at.
constexpr uint32_t kEmfEof = 14;
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"

// The records: each a 32-bit type and a 32-bit size (a multiple of 4, at
// least 8), the first the header, the last the end record.
bool EmfRecordsWithinBounds(std::string_view bytes) {
  size_t at = 0;
  for (size_t records = 0; records < kEmfRecordLimit; ++records) {
    if (at + 8 > bytes.size()) return false;
    const uint32_t type = Le32(bytes, at), size = Le32(bytes, at + 4);
    // The size is compared with what is left rather than added to the position, and its minimum of
    // 8 keeps the walk from standing still on a size of 0.
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) return false;
    if (type == kEmfEof) return true;
    at += size;
  }
  return false;
}

QImage DrawEmf(std::string_view bytes, int boxWidth, int boxHeight) {
  // 88 bytes is the smallest EMF header, so the fixed offsets read below are inside the data.
  if (bytes.size() < 88 || bytes.size() > kEmfByteLimit || !EmfRecordsWithinBounds(bytes))
    return {};
  // The picture's size: its bounds in device pixels, else its frame in
  // hundredths of a millimetre.
  int64_t width = int64_t{Le32Signed(bytes, 16)} - Le32Signed(bytes, 8) + 1;
  // The bounds include their last pixel: edges 0 and 99 give 100. Empty bounds with equal edges
  // give 1, which is why a size of 1 or less falls back to the frame. The 64-bit arithmetic keeps
  // extreme edges from overflowing.
  int64_t height = int64_t{Le32Signed(bytes, 20)} - Le32Signed(bytes, 12) + 1;
  if (width <= 1 || height <= 1) {
    // 2540 hundredths of a millimetre are one inch, taken as 96 pixels: a frame 5080 wide gives
    // 192.
    width = (int64_t{Le32Signed(bytes, 32)} - Le32Signed(bytes, 24)) * 96 / 2540;
    height = (int64_t{Le32Signed(bytes, 36)} - Le32Signed(bytes, 28)) * 96 / 2540;
  }
  if (width <= 0 || height <= 0) return {};
  const TPreviewRect fit = MyPictureUtil::FindPreviewPoint(
      static_cast<int>(std::min<int64_t>(width, 1 << 20)),
      static_cast<int>(std::min<int64_t>(height, 1 << 20)), boxWidth, boxHeight, false);
  if (fit.Width <= 0 || fit.Height <= 0) return {};

  generatorOptions options;
  // Options not set below stay zero, which means off.
  std::memset(&options, 0, sizeof options);
  char noNamespace[] = "";
  options.nameSpace = noNamespace;
  options.svgDelimiter = true;
  options.imgWidth = fit.Width;
  options.imgHeight = fit.Height;
  // emf2svg takes a pointer to non-const data, so it gets a copy of its own.
  std::string copy(bytes);
  char *svg = nullptr;
  size_t svgLength = 0;
  const int converted = emf2svg(copy.data(), copy.size(), &svg, &svgLength, &options);
  QImage image;
  if (converted != 0 && svg != nullptr && svgLength <= kMetafileByteLimit * 4) {
    QSvgRenderer renderer(QByteArray(svg, static_cast<qsizetype>(svgLength)));
    if (renderer.isValid()) {
      // The image is made only once the SVG has parsed, so a failed conversion gives a null image
      // and not a white one. The painter ends with this block, before the image is returned.
      image = QImage(fit.Width, fit.Height, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      renderer.render(&painter, QRectF(0, 0, fit.Width, fit.Height));
    }
  }
  // The SVG was allocated by the library with malloc and belongs to the caller, also when the
  // conversion failed or the text was too long; free accepts null.
  std::free(svg);
  return image;
}

} // namespace

MetafilePicture::TKind MetafilePicture::KindOf(std::string_view Head) {
  if (Head.size() >= 4 && Le32(Head, 0) == 0x9AC6CDD7u) return TKind::Wmf;
  // A plain WMF has no signature, so three fields have to agree: type 1 or 2, a header of 9 words
  // and one of two version numbers. Each test checks the length first, so a short head gives None.
  if (Head.size() >= 6 && (Le16(Head, 0) == 1 || Le16(Head, 0) == 2) && Le16(Head, 2) == 9 &&
      (Le16(Head, 4) == 0x0300 || Le16(Head, 4) == 0x0100))
    return TKind::Wmf;
  // The signature sits at byte 40, so at least 44 bytes are needed; the record type 1 alone would
  // be too weak a sign.
  if (Head.size() >= 44 && Le32(Head, 0) == kEmfHeader && Le32(Head, 40) == kEmfSignature)
    return TKind::Emf;
  return TKind::None;
}

QImage MetafilePicture::Draw(std::string_view Bytes, TKind Kind, int BoxWidth, int BoxHeight) {
  // Checked before the lock, so an oversized file does not wait for another drawing.
  if (Bytes.size() > kMetafileByteLimit) return {};
  // Neither library says it may draw on several threads at once, and the
  // storage service previews for several computers at once: one at a time.
  static std::mutex drawing;
  const std::lock_guard<std::mutex> lock(drawing);
  switch (Kind) {
  case TKind::Wmf: return DrawWmf(Bytes, BoxWidth, BoxHeight);
  case TKind::Emf: return DrawEmf(Bytes, BoxWidth, BoxHeight);
  case TKind::None: break;
  }
  return {};
}

} // namespace vm
