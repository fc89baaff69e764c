#pragma once
// The little-endian bytes that the test fixtures' records are made of.

#include <cstdint>
#include <string>

namespace vm::test {

inline std::string Le16(uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

inline std::string Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

// UTF-16LE of an ASCII or Latin-1 text, and one code unit.
inline std::string Utf16(const std::string &latin1) {
  std::string bytes;
  for (const char c : latin1) bytes += Le16(static_cast<unsigned char>(c));
  return bytes;
}

} // namespace vm::test
