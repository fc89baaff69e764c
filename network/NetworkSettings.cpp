/*
 * Builds the network settings by starting from the defaults in the struct and replacing a field
 * only when a source gives a usable value. Where both sources exist, the environment is asked
 * before the ini file. A value that fails its check is passed over without an error, so the next
 * source or the default stands. The web address has a method of its own, which Program calls too,
 * so both follow one rule.
 */
#include "network/NetworkSettings.h"

#include "foundation/MyIniFile.h"
#include "foundation/MyString.h"
#include "foundation/ValueText.h"
#include "network/Addresses.h"
#include "network/EgressGuard.h"

#include <charconv>
#include <cstdlib>

namespace vm {

namespace {

// getenv gives null for an unset variable, and a std::string must not be built from null. Unset
// and empty therefore look the same to the callers, which take both as "not given".
std::string EnvironmentText(const char *name) {
  const char *text = std::getenv(name);
  return text ? text : "";
}

// The addresses of a list separated by ","; what is no address is left out.
std::vector<std::string> ReadAddressList(const TMyIniFile &Ini, const char *Ident) {
  std::vector<std::string> addresses;
  for (const std::string &item :
       MySplitStr::getList(Ini.ReadString(TNetworkSettings::Section, Ident, ""), ",")) {
    const std::string trimmed(MyString::Trim(item));
    if (MyParseHost::IsIpStr(trimmed))
      addresses.push_back(trimmed);
  }
  return addresses;
}

} // namespace

TNetworkSettings TNetworkSettings::Program(const std::string &SettingPath) {
  TNetworkSettings settings;
  if (std::string port = EnvironmentText("VAULTMOOR_LAN_PORT"); !port.empty())
    settings.LanPort = port;
  TMyIniFile ini(SettingPath);
  const std::string iniAddress = ini.ReadString(Section, ListenAddressIdent, "");
  // First match wins: the environment, then a valid ini address, then loopback while confined. If
  // none applies, ListenAddress keeps AnyAddress. The environment's text is taken as written,
  // while the ini text must be an IP address.
  if (std::string address = EnvironmentText("VAULTMOOR_LISTEN_ADDRESS"); !address.empty())
    settings.ListenAddress = address;
  else if (MyParseHost::IsIpStr(iniAddress))
    settings.ListenAddress = iniAddress;
  else if (MyEgressGuard::IsConfined())
    settings.ListenAddress = LoopbackAddress;

  // "0" is tested by itself because it is a meaningful choice here, not a missing value. Any other
  // text that is no port falls through to the ini file, then to the default.
  if (std::string port = EnvironmentText("VAULTMOOR_DISCOVERY_PORT"); port == "0" || MyParseHost::IsPortStr(port))
    settings.DiscoveryPort = port;
  else if (std::string port = ini.ReadString(Section, DiscoveryPortIdent, ""); MyParseHost::IsPortStr(port))
    settings.DiscoveryPort = port;
  settings.BroadcastTargets = ReadAddressList(ini, BroadcastTargetsIdent);
  settings.SsdpTargets = ReadAddressList(ini, SsdpTargetsIdent);
  if (std::string port = ini.ReadString(Section, SsdpPortIdent, ""); MyParseHost::IsPortStr(port))
    settings.SsdpPort = port;
  // From a thousandth to a thousand times, "." as the decimal point
  // whatever the locale.
  const std::string scaleText = ini.ReadString(Section, TimeScaleIdent, "1");
  // A separate variable, so that a rejected text leaves TimeScale at its default of 1.
  double scale = 0;
  // from_chars stops at the first character it cannot use, so the end is compared as well: "1,5"
  // stops at the comma and is refused, while "0.01" is read whole and taken.
  const auto [end, error] = std::from_chars(scaleText.data(), scaleText.data() + scaleText.size(), scale);
  if (error == std::errc() && end == scaleText.data() + scaleText.size() && scale >= 0.001 &&
      scale <= 1000)
    settings.TimeScale = scale;
  settings.WireCodePage = ini.ReadString(Section, WireCodePageIdent, "");
  // An unreadable bound, or one below a control line, is the default; the
  // largest is 4 GiB.
  settings.BulkAnswerLimit = static_cast<size_t>(MyNumberStr::ReadInRange(
      ini.ReadString(Section, BulkAnswerLimitIdent, ""),
      static_cast<int64_t>(settings.BulkAnswerLimit), static_cast<int64_t>(settings.ControlLineLimit),
      int64_t{4} * 1024 * 1024 * 1024));
  // A stream in memory: from one batch up to 1 GiB.
  settings.ReceiveStreamLimit = static_cast<size_t>(MyNumberStr::ReadInRange(
      ini.ReadString(Section, ReceiveStreamLimitIdent, ""),
      static_cast<int64_t>(settings.ReceiveStreamLimit), int64_t{8} * 1024 * 1024,
      int64_t{1024} * 1024 * 1024));
  settings.CheckPeerAddress = ini.ReadBool(Section, CheckPeerAddressIdent, true);
  settings.WebBaseAddress = ProgramWebBaseAddress(SettingPath);
  return settings;
}

std::string TNetworkSettings::ProgramWebBaseAddress(const std::string &SettingPath) {
  // When the variable is set, the ini file is not opened at all.
  if (std::string address = EnvironmentText("VAULTMOOR_WEB_BASE_ADDRESS"); !address.empty())
    return address;
  return TMyIniFile(SettingPath).ReadString(WebSection, WebBaseAddressIdent, "");
}

} // namespace vm
