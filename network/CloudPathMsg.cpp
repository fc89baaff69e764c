/*
 * Each level publishes its base's fields before its own, so a space message adds CloudPath and
 * then AvailableSpace.
 */
#include "network/CloudPathMsg.h"

namespace vm {

void TCloudPathChangeMsg::PublishFields(TPublishedFields &Fields) {
  TPcMsgBase::PublishFields(Fields);
  Fields.Add("CloudPath", CloudPath);
}

void TCloudPathSetAvailableSpaceMsg::PublishFields(TPublishedFields &Fields) {
  TCloudPathChangeMsg::PublishFields(Fields);
  Fields.Add("AvailableSpace", AvailableSpace);
}

} // namespace vm
