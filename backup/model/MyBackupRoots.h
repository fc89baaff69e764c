#pragma once
// The backup model and the backup views of one run, made and installed
// together by start-up and uninstalled and freed together at shut-down.

#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"

namespace vm {

class TMyBackupRoots {
public:
  explicit TMyBackupRoots(const TClock &clock = TClock::System()) : Info(clock), Views(clock) {
    TMyBackupInfo::Install(&Info);
    TMyBackupFaceInfo::Install(&Views);
  }
  ~TMyBackupRoots() {
    if (TMyBackupFaceInfo::Installed() == &Views)
      TMyBackupFaceInfo::Install(nullptr);
    if (&TMyBackupInfo::Current() == &Info)
      TMyBackupInfo::Install(nullptr);
  }
  TMyBackupRoots(const TMyBackupRoots &) = delete;
  TMyBackupRoots &operator=(const TMyBackupRoots &) = delete;

  TMyBackupInfo Info;
  TMyBackupFaceInfo Views;
};

} // namespace vm
