/*
 * Turns a fetched description into one of three states and that state into a notice text. Check
 * does the transfer and passes the body to getResult, which needs no network. Anything that cannot
 * be read ends as Failed, the default state of a result, so no step has to report its own error.
 */
#include "app/UpdateCheck.h"

#include "foundation/MyIniFile.h"
#include "foundation/MyString.h"
#include "network/HttpClient.h"

#include <algorithm>

namespace vm {

// Cuts at each dot and reads the part before it. "17.7" gives 17 and 7, while "17." fails because
// the part after the last dot is empty.
std::optional<std::vector<unsigned>> UpdateCheckUtil::ReadVersion(std::string_view Version) {
  std::vector<unsigned> numbers;
  size_t start = 0;
  while (true) {
    const size_t dot = Version.find('.', start);
    const std::string_view part =
        Version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Nine digits give at most 999999999, which fits a 32-bit unsigned, so the sum below cannot
    // overflow.
    if (part.empty() || part.size() > NumberDigitsLimit)
      return std::nullopt;
    unsigned number = 0;
    for (const char c : part) {
      if (c < '0' || c > '9')
        return std::nullopt;
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    numbers.push_back(number);
    if (dot == std::string_view::npos)
      return numbers;
    start = dot + 1;
  }
}

// Compares numbers, not text, so 17.10 is above 17.9. The first difference decides.
int UpdateCheckUtil::CompareVersion(const std::vector<unsigned> &A,
                                    const std::vector<unsigned> &B) {
  const size_t count = std::max(A.size(), B.size());
  for (size_t i = 0; i < count; ++i) {
    const unsigned a = i < A.size() ? A[i] : 0;
    const unsigned b = i < B.size() ? B[i] : 0;
    if (a != b)
      return a < b ? -1 : 1;
  }
  return 0;
}

bool UpdateCheckUtil::IsWebPage(std::string_view Page) {
  for (const std::string_view scheme : {"http://", "https://"})
    if (Page.size() > scheme.size() && MyString::StartsWithNoCase(Page, scheme))
      return std::none_of(Page.begin(), Page.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
      });
  return false;
}

std::optional<TUpdateDescription> UpdateCheckUtil::ReadDescription(std::string_view Text) {
  if (Text.size() > DescriptionLimit)
    return std::nullopt;
  const TIniText ini = TIniText::Parse(Text);
  const auto version = ini.Get("Update", "Version");
  const auto page = ini.Get("Update", "Page");
  if (!version || !page)
    return std::nullopt;
  // Trimmed before the tests, so blanks around a value do no harm while blanks inside still make
  // it fail.
  TUpdateDescription description{std::string(MyString::Trim(*version)),
                                 std::string(MyString::Trim(*page))};
  if (!ReadVersion(description.Version) || !IsWebPage(description.Page))
    return std::nullopt;
  return description;
}

TUpdateCheckResult UpdateCheckUtil::getResult(std::string_view DescriptionText,
                                              std::string_view UpgradeNumber) {
  TUpdateCheckResult result;
  const auto description = ReadDescription(DescriptionText);
  const auto own = ReadVersion(UpgradeNumber);
  if (!description || !own)
    return result;
  result.Description = *description;
  // The version can be read again without a test, because ReadDescription returns only
  // descriptions whose version reads. Against 17.7, "17.8" gives Newer and "17.7.0" gives
  // UpToDate.
  result.State = CompareVersion(*ReadVersion(description->Version), *own) > 0
                     ? TUpdateCheckState::Newer
                     : TUpdateCheckState::UpToDate;
  return result;
}

TUpdateCheckResult UpdateCheckUtil::Check(const std::string &Url,
                                          std::chrono::milliseconds ConnectTimeout,
                                          std::chrono::milliseconds ReadTimeout,
                                          std::function<bool()> IsStopped) {
  if (Url.empty())
    return {};
  THttpRequest request;
  request.Url = Url;
  request.ConnectTimeout = ConnectTimeout;
  request.ReadTimeout = ReadTimeout;
  // The same limit that ReadDescription applies, so a longer body is not wanted from the transfer
  // either.
  request.BodyLimit = DescriptionLimit;
  request.IsStopped = std::move(IsStopped);
  const THttpResponse response = THttpClient::Perform(request);
  if (!response.IsOK)
    return {};
  return getResult(response.Body);
}

std::string UpdateCheckUtil::getNoticeText(const TUpdateCheckResult &Result, bool IsByHand) {
  switch (Result.State) {
  case TUpdateCheckState::Newer:
    return MyString::FormatStr(NewerText, Result.Description.Version);
  case TUpdateCheckState::UpToDate:
    return IsByHand ? UpToDateText : "";
  case TUpdateCheckState::Failed:
    return IsByHand ? FailedText : "";
  }
  return {};
}

} // namespace vm
