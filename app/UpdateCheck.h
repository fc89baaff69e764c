#pragma once
// The update check only checks: it fetches the update description from
// the maker's web service and tells whether a newer version is published.
// Nothing is downloaded or run. The description is an INI text of at most
// 64 KiB:
//
//   [Update]
//   Version=17.8
//   Page=https://example.com/download
//
// "Version" is digits and dots, compared number by number with the
// program's upgrade number; "Page" is an http or https address the notice
// opens in the browser. A description that does not read so offers
// nothing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// The version the update check compares with; it names the published
// edition line, not the build.
inline constexpr const char *AppUpgradeNumber = "17.7";

struct TUpdateDescription {
  std::string Version;
  std::string Page;
};

enum class TUpdateCheckState {
  // A newer version is published.
  Newer,
  // The published version is not newer.
  UpToDate,
  // No description: no address, no answer, too long, or one that does not
  // read.
  Failed,
};

struct TUpdateCheckResult {
  TUpdateCheckState State = TUpdateCheckState::Failed;
  TUpdateDescription Description;
};

class UpdateCheckUtil {
public:
  static constexpr size_t DescriptionLimit = 64 * 1024;
  // Longer numbers in a version do not read.
  static constexpr size_t NumberDigitsLimit = 9;

  // The numbers of "17.7.2"; nothing for an empty text, an empty part or
  // anything but digits and dots.
  static std::optional<std::vector<unsigned>> ReadVersion(std::string_view Version);
  // Below, equal or above 0; a missing number counts as 0 ("17.7" equals
  // "17.7.0").
  static int CompareVersion(const std::vector<unsigned> &A, const std::vector<unsigned> &B);
  static bool IsWebPage(std::string_view Page);
  // A description whose version and page both read.
  static std::optional<TUpdateDescription> ReadDescription(std::string_view Text);
  // The state a description gives against the program's upgrade number.
  static TUpdateCheckResult getResult(std::string_view DescriptionText,
                                      std::string_view UpgradeNumber = AppUpgradeNumber);

  // Fetches and reads the description; an empty address asks nothing.
  // IsStopped is asked while the transfer runs.
  static TUpdateCheckResult Check(const std::string &Url, std::chrono::milliseconds ConnectTimeout,
                                  std::chrono::milliseconds ReadTimeout,
                                  std::function<bool()> IsStopped = {});

  // What the user is told: the automatic check speaks only of a newer
  // version, a check by hand always answers. Empty for nothing to say.
  static std::string getNoticeText(const TUpdateCheckResult &Result, bool IsByHand);
  static constexpr const char *NewerText = "Vaultmoor %s is available.";
  static constexpr const char *UpToDateText = "Vaultmoor is up to date.";
  static constexpr const char *FailedText = "The update check failed.";
};

} // namespace vm
