/*
 * Translates the dialog's chosen network mode into a mode record, with two values for a group or a
 * computer and empty ones for the local network.
 */
#include "app/SettingFormInfo.h"

namespace vm {

TNetworkModeInfo TfrmSettingValues::getNetworkMode() const {
  switch (cbbNetworkMode) {
  case TSettingNetworkMode::AGroup:
    return {NetworkSelectType::Group, cbbGroup, edtGroupPassword};
  case TSettingNetworkMode::AComputer:
    return {NetworkSelectType::ConnPc, cbbConnToPc, edtConnToPcPort};
  case TSettingNetworkMode::LocalNetwork:
    break;
  }
  return {NetworkSelectType::Local, "", ""};
}

} // namespace vm
