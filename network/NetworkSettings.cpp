#include "network/NetworkSettings.h"

#include "foundation/MyIniFile.h"
#include "foundation/ValueText.h"
#include "network/EgressGuard.h"

#include <cstdlib>

namespace vm {

namespace {

std::string EnvironmentText(const char *name) {
  const char *text = std::getenv(name);
  return text ? text : "";
}

} // namespace

TNetworkSettings TNetworkSettings::Program(const std::string &SettingPath) {
  TNetworkSettings settings;
  if (std::string port = EnvironmentText("VAULTMOOR_LAN_PORT"); !port.empty())
    settings.LanPort = port;
  if (std::string address = EnvironmentText("VAULTMOOR_LISTEN_ADDRESS"); !address.empty())
    settings.ListenAddress = address;
  else if (MyEgressGuard::IsConfined())
    settings.ListenAddress = LoopbackAddress;

  TMyIniFile ini(SettingPath);
  settings.WireCodePage = ini.ReadString(Section, WireCodePageIdent, "");
  // An unreadable bound, or one below a control line, is the default; the
  // largest is 4 GiB.
  settings.BulkAnswerLimit = static_cast<size_t>(MyNumberStr::ReadInRange(
      ini.ReadString(Section, BulkAnswerLimitIdent, ""),
      static_cast<int64_t>(settings.BulkAnswerLimit), static_cast<int64_t>(settings.ControlLineLimit),
      int64_t{4} * 1024 * 1024 * 1024));
  return settings;
}

} // namespace vm
