#pragma once
// Byte sizes, percentages, counts and durations as the user reads them.
// KB = 1024, MB = 1048576, GB = 1073741824 bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

class MySize {
public:
  static constexpr int64_t KB = 1024;
  static constexpr int64_t MB = 1048576;
  static constexpr int64_t GB = 1073741824;

  // Three significant digits, cut and never rounded up, in the largest unit
  // it reaches: 1023 B, 1 KB, 1.5 KB, 1023 KB, 10.9 MB, 5120 GB. Negative
  // sizes count as 0. The decimal separator is the system's.
  static std::string getFileSizeStr(int64_t FileSize);
  // Value times the unit "B", "KB", "MB" or "GB"; times 1 for any other.
  static int64_t getSpaceValue(int32_t Value, std::string_view SpaceType);
  // getFileSizeStr + "/s".
  static std::string getSpeedStr(int64_t PerSecond);
};

class MyPercentage {
public:
  // Position * 100 div FileSize, at most 100; 100 when FileSize <= 0.
  static int getPercent(int64_t Position, int64_t FileSize);
  // Clamped to 0..100, then " %".
  static std::string getPercentageStr(int Percentage);
};

class MyCount {
public:
  // Digits with "," between groups of three: 1,234,567.
  static std::string getCountStr(int64_t Count);
};

class TimeTypeUtil {
public:
  // Whole units and at most one tenth, always with ".": "2.5 Hours",
  // "59 Seconds", "1 Days".
  static std::string getSecondShowStr(int64_t Seconds);
};

} // namespace vm
