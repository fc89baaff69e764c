#pragma once
// Whether a restore job's password is the one its copy was made with, told
// by the copy itself: every stored name of an encrypted copy ends in the
// code of its password (".e_" and the first three characters of the
// password's digest), before the edition number of a kept edition. A
// password whose code no stored name carries, while names carry another
// code, is wrong. A copy with no coded name contradicts no password.

#include "backup/engine/ScanInfo.h"

#include <set>
#include <string>

namespace vm {

class TRestorePasswordCodes {
public:
  // The code a stored name carries; empty for none. IsDeleted: the name
  // of a kept edition, its edition number last.
  static std::string getCode(const std::string &Name, bool IsDeleted);

  // The codes of the files of a listing and of every folder read below
  // it. With OnlyName, only the stored names of that one file count.
  void AddListing(const TScanFileHash &Files, const TScanFolderHash &Folders, bool IsDeleted,
                  const std::string &OnlyName = std::string());
  bool IsEmpty() const { return Codes.empty(); }
  // Names carry codes, and none carries this one.
  bool IsWrong(const std::string &PasswordExt) const {
    return !Codes.empty() && Codes.count(PasswordExt) == 0;
  }

private:
  std::set<std::string> Codes;
};

} // namespace vm
