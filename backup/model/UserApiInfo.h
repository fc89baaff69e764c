#pragma once
// The operations on the per-path file-type statistics. Each queues its
// XML change through the backup change sink; the change runs later, in
// queue order, on the XML thread. A completed backup replaces a path's
// statistics with RemovePath, AddPath and then its amounts, so the entry
// is always rebuilt from empty.

#include <cstdint>
#include <string>

namespace vm {

class MaxBackupPathApi {
public:
  // Makes sure the path has an entry.
  static void AddPath(const std::string &FilePath);
  // Deletes the path's entry with all its types.
  static void RemovePath(const std::string &FilePath);
  // Adds to the type's file count, or byte size, under the path; nothing
  // when the path has no entry.
  static void AddCount(const std::string &FilePath, const std::string &TypeName,
                       int32_t FileCount);
  static void AddSize(const std::string &FilePath, const std::string &TypeName,
                      int64_t FileSize);
};

} // namespace vm
