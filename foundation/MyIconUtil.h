#pragma once
// Icon indexes of the one shared icon list that every tree and list shows.
// The list itself lives in the UI layer; the core asks for indexes through
// the source that the UI registers here, so face changes stay headless.
// Without a source, the program's own icons have their fixed indexes and
// every file and folder gets the own file icon.

#include <string>

namespace vm {

// The program's own icons, in the order of their fixed indexes.
enum class TOwnIcon : int {
  File = 0, // also the fallback icon
  Folder,
  System,    // system or hidden files filter
  SmallThen, // "smaller than" filter
  BigThen,   // "larger than" filter
  BackupIncompleted,
  BackupCompleted,
  Waiting,
  DownLoading,
  Loaded,
  LoadedError,
  Recycle, // kept edition
  UpLoading,
  Analyze,
  Date,
  NetworkPc,
  NetworkSpace,
  Count
};

class TIconIndexSource {
public:
  virtual ~TIconIndexSource() = default;
  // The icon of an existing path; the own file icon for a missing one.
  virtual int IconByFilePath(const std::string &FilePath) = 0;
  // The icon that files with the name's extension have; no file need
  // exist.
  virtual int IconByFileExt(const std::string &FileName) = 0;
  virtual int OwnIcon(TOwnIcon Icon) = 0;
};

class MyIconUtil {
public:
  // The source stays registered until replaced; nullptr removes it.
  static void SetSource(TIconIndexSource *Source);
  static TIconIndexSource *getSource();
  static int getIconByFilePath(const std::string &FilePath);
  static int getIconByFileExt(const std::string &FileName);
  static int getOwnIcon(TOwnIcon Icon);
  // The fixed index of an own icon in every list.
  static constexpr int getOwnIndex(TOwnIcon Icon) { return static_cast<int>(Icon); }
};

class MyShellIconUtil {
public:
  static int getFileIcon() { return MyIconUtil::getOwnIcon(TOwnIcon::File); }
  static int getFolderIcon() { return MyIconUtil::getOwnIcon(TOwnIcon::Folder); }
  static int getSystemIcon() { return MyIconUtil::getOwnIcon(TOwnIcon::System); }
  static int getSmallThenIcon() { return MyIconUtil::getOwnIcon(TOwnIcon::SmallThen); }
  static int getBigThenIcon() { return MyIconUtil::getOwnIcon(TOwnIcon::BigThen); }
};

class MyShellBackupStatusIconUtil {
public:
  static int getFileIncompleted() { return MyIconUtil::getOwnIcon(TOwnIcon::BackupIncompleted); }
  static int getFilecompleted() { return MyIconUtil::getOwnIcon(TOwnIcon::BackupCompleted); }
};

class MyShellTransActionIconUtil {
public:
  static int getWaiting() { return MyIconUtil::getOwnIcon(TOwnIcon::Waiting); }
  static int getDownLoading() { return MyIconUtil::getOwnIcon(TOwnIcon::DownLoading); }
  static int getLoaded() { return MyIconUtil::getOwnIcon(TOwnIcon::Loaded); }
  static int getLoadedError() { return MyIconUtil::getOwnIcon(TOwnIcon::LoadedError); }
  static int getRecycle() { return MyIconUtil::getOwnIcon(TOwnIcon::Recycle); }
  static int getUpLoading() { return MyIconUtil::getOwnIcon(TOwnIcon::UpLoading); }
  static int getAnalyze() { return MyIconUtil::getOwnIcon(TOwnIcon::Analyze); }
  static int getDate() { return MyIconUtil::getOwnIcon(TOwnIcon::Date); }
  static int getNetworkPc() { return MyIconUtil::getOwnIcon(TOwnIcon::NetworkPc); }
  static int getNetworkSpace() { return MyIconUtil::getOwnIcon(TOwnIcon::NetworkSpace); }
};

} // namespace vm
