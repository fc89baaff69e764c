/*
 * Turns byte sizes, percentages, counts and durations into display text, and unit names into byte
 * factors. Fractions are cut and not rounded, so 999 of 1000 shows as "99 %". Nothing is kept
 * between calls, and only sizes and speeds take the system's decimal separator.
 */
#include "foundation/MySize.h"

#include "foundation/MyDatetime.h"
#include "foundation/ValueText.h"

#include <algorithm>
#include <cmath>

namespace vm {

std::string MySize::getFileSizeStr(int64_t FileSize) {
  int64_t size = std::max<int64_t>(FileSize, 0);
  int64_t unit = 1;
  const char *name = " B";
  if (size >= GB)
    unit = GB, name = " GB";
  else if (size >= MB)
    unit = MB, name = " MB";
  else if (size >= KB)
    unit = KB, name = " KB";
  double value = static_cast<double>(size) / static_cast<double>(unit);
  // Digits before the separator: 10.97 has a log10 of about 1.04, so 2, and is then cut at one
  // decimal to 10.9. Only a size of 0 is below 1 here; its log10 is minus infinity, which must not
  // be cast to int.
  int digits = value < 1 ? 1 : static_cast<int>(std::floor(std::log10(value))) + 1;
  if (digits < 3) {
    double scale = std::pow(10.0, 3 - digits);
    value = std::trunc(value * scale) / scale;
  } else {
    value = std::trunc(value);
  }
  std::string text = MyNumberStr::getFloatStr(value);
  char separator = MyRegionUtil::getDecimalSeparator();
  std::replace(text.begin(), text.end(), '.', separator);
  return text + name;
}

int64_t MySize::getSpaceValue(int32_t Value, std::string_view SpaceType) {
  int64_t unit = 1;
  if (SpaceType == "KB")
    unit = KB;
  else if (SpaceType == "MB")
    unit = MB;
  else if (SpaceType == "GB")
    unit = GB;
  return int64_t(Value) * unit;
}

std::string MySize::getSpeedStr(int64_t PerSecond) { return getFileSizeStr(PerSecond) + "/s"; }

int MyPercentage::getPercent(int64_t Position, int64_t FileSize) {
  if (FileSize <= 0)
    return 100;
  // The product can pass 64 bits once Position exceeds about 9.2e16, hence the wider type.
  __int128 percent = static_cast<__int128>(Position) * 100 / FileSize;
  if (percent > 100)
    return 100;
  return static_cast<int>(std::max<__int128>(percent, INT32_MIN));
}

std::string MyPercentage::getPercentageStr(int Percentage) {
  return MyNumberStr::getIntStr(std::clamp(Percentage, 0, 100)) + " %";
}

std::string MyCount::getCountStr(int64_t Count) {
  std::string digits = MyNumberStr::getIntStr(Count);
  size_t start = digits.front() == '-' ? 1 : 0;
  std::string out;
  size_t length = digits.size() - start;
  out.append(digits, 0, start);
  // 1234567 has length 7, so commas go before i = 1 and i = 4. The sign is not part of the length,
  // so -123 gets no comma.
  for (size_t i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0)
      out += ',';
    out += digits[start + i];
  }
  return out;
}

std::string TimeTypeUtil::getSecondShowStr(int64_t Seconds) {
  int64_t unit = 1;
  const char *name = " Seconds";
  if (Seconds >= 86400)
    unit = 86400, name = " Days";
  else if (Seconds >= 3600)
    unit = 3600, name = " Hours";
  else if (Seconds >= 60)
    unit = 60, name = " Minutes";
  std::string text = MyNumberStr::getIntStr(Seconds / unit);
  // 9000 seconds leave 1800 after 2 hours: 1800 * 10 / 3600 = 5, shown as "2.5 Hours".
  int64_t tenth = (Seconds % unit) * 10 / unit;
  if (tenth > 0)
    text += "." + MyNumberStr::getIntStr(tenth);
  return text + name;
}

} // namespace vm
