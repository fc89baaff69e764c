/*
 * Collects the password codes found at the end of stored file names, so that a given password can
 * be compared with them. AddListing walks a listing and the read folders below it, and getCode
 * takes each name apart.
 */
#include "restore/RestorePasswordCodes.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"

namespace vm {

namespace {

bool IsDigestDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

} // namespace

std::string TRestorePasswordCodes::getCode(const std::string &Name, bool IsDeleted) {
  const std::string name = IsDeleted ? MyFilePath::getUndeleteName(Name) : Name;
  constexpr size_t size = MyEncrypt::PasswordExtSize;
  const size_t start = MyEncrypt::PasswordExtStart.size();
  // A name must be longer than the code: ".e_1AF" alone carries none, while "a.e_1AF" gives
  // ".e_1AF".
  if (name.size() <= size)
    return {};
  const std::string code = name.substr(name.size() - size);
  if (code.compare(0, start, MyEncrypt::PasswordExtStart) != 0)
    return {};
  // Digits count in upper case only, so "a.e_1af" has no code.
  for (size_t i = start; i < size; ++i)
    if (!IsDigestDigit(code[i]))
      return {};
  return code;
}

void TRestorePasswordCodes::AddListing(const TScanFileHash &Files, const TScanFolderHash &Folders,
                                       bool IsDeleted, const std::string &OnlyName) {
  for (const auto &[name, file] : Files) {
    const std::string code = getCode(name, IsDeleted);
    if (code.empty())
      continue;
    if (!OnlyName.empty() &&
        MyFilePath::getOrinalName(true, IsDeleted, name, code) != OnlyName)
      continue;
    Codes.insert(code);
  }
  // A single wanted file is looked for in this listing only, so the folders are not entered.
  if (!OnlyName.empty())
    return;
  // Folders not yet read are passed over; their codes stay unknown.
  for (const auto &[name, folder] : Folders)
    if (folder->IsReaded)
      AddListing(*folder->ScanFileHash, *folder->ScanFolderHash, IsDeleted);
}

} // namespace vm
