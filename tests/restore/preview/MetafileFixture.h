#pragma once
// Windows metafiles written byte by byte for tests: a picture of 100 x 50
// pixels, white with a red rectangle from (20, 20) to (60, 40).

#include "tests/restore/preview/LittleEndian.h"

#include <string>

namespace vm::test {

inline std::string WmfRecord(uint16_t function, const std::string &parameters) {
  return Le32(static_cast<uint32_t>(3 + parameters.size() / 2)) + Le16(function) + parameters;
}

// A placeable WMF: 96 units to the inch, so a unit is a pixel.
inline std::string WmfRedRectangle() {
  std::string records;
  records += WmfRecord(0x020B, Le16(0) + Le16(0));   // window origin
  records += WmfRecord(0x020C, Le16(50) + Le16(100)); // window extent: height, width
  records += WmfRecord(0x02FC, Le16(0) + Le32(0x00FFFFFF) + Le16(0)); // white brush: 0
  records += WmfRecord(0x02FA, Le16(5) + Le16(0) + Le16(0) + Le32(0)); // null pen: 1
  records += WmfRecord(0x012D, Le16(0));
  records += WmfRecord(0x012D, Le16(1));
  records += WmfRecord(0x041B, Le16(50) + Le16(100) + Le16(0) + Le16(0)); // bottom right top left
  records += WmfRecord(0x02FC, Le16(0) + Le32(0x000000FF) + Le16(0)); // red brush: 2
  records += WmfRecord(0x012D, Le16(2));
  records += WmfRecord(0x041B, Le16(40) + Le16(60) + Le16(20) + Le16(20));
  records += WmfRecord(0x0000, "");
  const uint32_t words = static_cast<uint32_t>((18 + records.size()) / 2);
  const std::string header = Le16(1) + Le16(9) + Le16(0x0300) + Le32(words) + Le16(3) +
                             Le32(8) + Le16(0);
  std::string placeable = Le32(0x9AC6CDD7) + Le16(0) + Le16(0) + Le16(0) + Le16(100) + Le16(50) +
                          Le16(96) + Le32(0);
  uint16_t checksum = 0;
  for (size_t i = 0; i < 20; i += 2)
    checksum ^= static_cast<uint16_t>(static_cast<unsigned char>(placeable[i]) |
                                      static_cast<unsigned char>(placeable[i + 1]) << 8);
  placeable += Le16(checksum);
  return placeable + header + records;
}

inline std::string EmfRecord(uint32_t type, const std::string &parameters) {
  return Le32(type) + Le32(static_cast<uint32_t>(8 + parameters.size())) + parameters;
}

inline std::string EmfRedRectangle() {
  std::string records;
  records += EmfRecord(39, Le32(1) + Le32(0) + Le32(0x000000FF) + Le32(0)); // red brush: 1
  records += EmfRecord(37, Le32(1));
  records += EmfRecord(37, Le32(0x80000008)); // the stock null pen
  records += EmfRecord(43, Le32(20) + Le32(20) + Le32(60) + Le32(40));
  records += EmfRecord(14, Le32(0) + Le32(16) + Le32(20));
  const uint32_t total = static_cast<uint32_t>(88 + records.size());
  const std::string header =
      EmfRecord(1, Le32(0) + Le32(0) + Le32(99) + Le32(49) +      // bounds in pixels
                       Le32(0) + Le32(0) + Le32(2646) + Le32(1323) + // frame in 0.01 mm
                       Le32(0x464D4520) + Le32(0x10000) + Le32(total) + Le32(6) + Le16(2) +
                       Le16(0) + Le32(0) + Le32(0) + Le32(0) + Le32(1024) + Le32(768) +
                       Le32(271) + Le32(203));
  return header + records;
}

} // namespace vm::test
