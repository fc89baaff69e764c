#pragma once
// What the fuzz targets share: an input as a file for readers that take a
// path, the check of a reader's promise, and the seed corpus on disk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::fuzz {

// One input's bytes as a file with a chosen name, in a folder of this
// process's own under the temporary folder; each Write replaces the bytes.
// The folder goes when the process ends normally or RemoveFuzzFiles runs.
class TFuzzFile {
public:
  explicit TFuzzFile(std::string fileName);
  const std::string &Write(const uint8_t *data, size_t size);
  const std::string &Path() const { return FilePath; }

private:
  std::string FilePath;
};

// Removes this process's fuzz folder, or the one a process of that id
// left behind.
void RemoveFuzzFiles();
void RemoveFuzzFilesOf(int processId);

// Ends the process with a message on standard error when `holds` is false:
// a broken promise counts like a sanitizer report.
void FuzzCheck(bool holds, std::string_view what);

// True when the text has no CR, LF or NUL (a one-line preview text).
bool IsOneLine(std::string_view text);

// The promises of a spreadsheet text: one line of at most 30 rows.
void CheckSheetText(const std::optional<std::string> &text);

// Writes each seed as DIR/seed-NNN; false when a file cannot be written.
bool WriteCorpus(const std::string &dir, const std::vector<std::string> &seeds);
// The files of a folder (the kept crash and time-out inputs of a target),
// in name order; nothing when the folder is missing.
std::vector<std::string> ReadCorpus(const std::string &dir);

} // namespace vm::fuzz
