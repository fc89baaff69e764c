#pragma once
// Where a job's copies may go: a destination never lies inside what the
// job backs up (its copies would be backed up again and again), and a
// source never inside its destination. Both paths are taken with their
// links resolved, so two names of one folder meet.

#include <string>

namespace vm {

class MyBackupPlaceUtil {
public:
  // True when DesPath is Source, or one lies inside the other.
  static bool getIsOverlapping(const std::string &DesPath, const std::string &Source);
  // True when DesPath is Source or lies inside it.
  static bool getIsDesInSource(const std::string &DesPath, const std::string &Source);
  // The destination as a folder of the source's listing (Source, "/" and
  // the part below it), or empty when it does not lie below the source.
  static std::string getDesBelowSource(const std::string &DesPath, const std::string &Source);
};

} // namespace vm
