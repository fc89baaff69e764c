#include "app/XmlReadHandle.h"

#include "app/AppTrace.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyHardDisk.h"
#include "foundation/ProgramFiles.h"

#include <filesystem>

namespace vm {

std::string TMyXmlReadHandle::getFirstDesPath() {
  return MyHardDisk::getBiggestHardDisk() + std::string(ProgramFiles::StorageFolder);
}

void TMyXmlReadHandle::Update() {
  if (IsNewStore)
    SetFirstRunDefaults();
  else
    ReadXml();
}

// The sections of the parts that are built.
void TMyXmlReadHandle::ReadXml() { TBackupReadXmlHandle().Update(); }

// This computer, the network mode and the storage folder come with their
// parts of the program.
void TMyXmlReadHandle::SetFirstRunDefaults() {
  const std::string folder = getFirstDesPath();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    MyDayLog::WriteErrorLine("the first backup destination " + folder +
                             " could not be made: " + error.message());
    return;
  }
  DesItemUserApi::AddLocalItem(folder);
  MyAppTrace::Line("first-run destination " + folder);
}

} // namespace vm
