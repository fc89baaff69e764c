#pragma once
// Music files built in memory for tests: an MP3 with an ID3 version 1
// trailer and a minimal ASF header with content descriptions.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace vm::test {

// A field of an ID3 version 1 tag: the text, then zero bytes.
inline std::string Id3Field(const std::string &text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  return field;
}

// Some bytes standing for audio, then a 128-byte "TAG" trailer.
inline std::string Mp3WithTag(const std::string &title, const std::string &artist,
                       const std::string &album, const std::string &year) {
  std::string bytes(2048, '\0');
  bytes += "TAG";
  bytes += Id3Field(title, 30) + Id3Field(artist, 30) + Id3Field(album, 30) + Id3Field(year, 4);
  bytes += Id3Field("a comment", 30);
  bytes += '\x11'; // genre 17: Rock
  return bytes;
}

inline void PutLe(std::string &out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string Guid(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// UTF-16LE of an ASCII text with its terminating zero.
inline std::string Utf16z(const std::string &text) {
  std::string out;
  for (char c : text) out += c, out += '\0';
  out += std::string(2, '\0');
  return out;
}

inline std::string AsfObject(const std::string &guid, const std::string &payload) {
  std::string object = guid;
  PutLe(object, 24 + payload.size(), 8);
  return object + payload;
}

// A minimal ASF header: file and stream properties (zero-filled), a content
// description with title and author, and an extended content description
// with "WM/AlbumTitle", "WM/Year" and a numeric "WM/TrackNumber".
inline std::string AsfFile(const std::string &title, const std::string &author,
                    const std::string &album, const std::string &year) {
  std::string objects;
  objects += AsfObject(Guid({0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00,
                             0xC0, 0x0C, 0x20, 0x53, 0x65}),
                       std::string(80, '\0'));
  objects += AsfObject(Guid({0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00,
                             0xC0, 0x0C, 0x20, 0x53, 0x65}),
                       std::string(80, '\0'));
  std::string description;
  const std::string strings[5] = {Utf16z(title), Utf16z(author), Utf16z(""), Utf16z(""),
                                  Utf16z("")};
  for (const std::string &s : strings) PutLe(description, s.size(), 2);
  for (const std::string &s : strings) description += s;
  objects += AsfObject(Guid({0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00,
                             0xAA, 0x00, 0x62, 0xCE, 0x6C}),
                       description);
  std::string extended;
  PutLe(extended, 3, 2);
  auto text = [&](const std::string &name, const std::string &value) {
    PutLe(extended, Utf16z(name).size(), 2);
    extended += Utf16z(name);
    PutLe(extended, 0, 2);
    PutLe(extended, Utf16z(value).size(), 2);
    extended += Utf16z(value);
  };
  text("WM/AlbumTitle", album);
  text("WM/Year", year);
  PutLe(extended, Utf16z("WM/TrackNumber").size(), 2);
  extended += Utf16z("WM/TrackNumber");
  PutLe(extended, 3, 2);
  PutLe(extended, 4, 2);
  PutLe(extended, 7, 4);
  objects += AsfObject(Guid({0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00,
                             0xA0, 0xC9, 0x5E, 0xA8, 0x50}),
                       extended);
  std::string header = Guid({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00,
                             0xAA, 0x00, 0x62, 0xCE, 0x6C});
  PutLe(header, 30 + objects.size(), 8);
  PutLe(header, 4, 4); // object count
  header += '\x01';
  header += '\x02';
  return header + objects;
}

} // namespace vm::test
