#pragma once
// The program data folder: $VAULTMOOR_HOME when set, else
// $XDG_DATA_HOME/Vaultmoor, else ~/.local/share/Vaultmoor; mode 0700.

#include <string>

namespace vm {

class MyAppDataUtil {
public:
  // The folder with a trailing "/", created when missing. Errors of
  // creating it are swallowed; the path is still returned.
  static std::string getPath();
  // May this file be written? Makes sure its folder exists, and gives the
  // user write access to the data folder when the file or folder lacks it.
  // A caller that gets false skips its write. Nothing asks for root.
  static bool ConfirmWriteFile(const std::string &FilePath);
  // Gives the user write access to the folder, every folder below it and
  // every file in them, with the user's own rights; links are not followed.
  static bool SetAppDataModify();
};

} // namespace vm
