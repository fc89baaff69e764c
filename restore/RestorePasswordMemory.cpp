/*
 * Answers a password question from the remembered passwords when the digest still fits, and
 * otherwise passes it to the asker and keeps a fitting answer.
 */
#include "restore/RestorePasswordMemory.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyString.h"

#include <algorithm>

namespace vm {

namespace {

bool IsCopyPassword(const std::string &Password, const std::string &PasswordMD5) {
  return MyString::SameTextNoCase(MyEncrypt::EncodeMD5String(Password), PasswordMD5);
}

void Wipe(std::string &Text) {
  // Writes through volatile must be carried out, even though the text is cleared right after.
  // Clearing comes last because the loop needs the size.
  volatile char *bytes = Text.data();
  for (size_t i = 0; i < Text.size(); ++i)
    bytes[i] = 0;
  Text.clear();
}

} // namespace

TRestorePasswordMemory::~TRestorePasswordMemory() { Clear(); }

void TRestorePasswordMemory::Clear() {
  for (auto &[key, password] : Passwords)
    Wipe(password);
  Passwords.clear();
}

std::string TRestorePasswordMemory::getPassword(const TDecryptParams &Params) {
  if (Params.CopyPath.empty())
    return Asker.getPassword(Params);
  const TCopyKey key{Params.CopyPath, Params.CopyOwnerID, Params.CopyRestoreFrom};
  if (auto known = Passwords.find(key); known != Passwords.end()) {
    if (IsCopyPassword(known->second, Params.PasswordMD5))
      return known->second;
    // Erasing alone would free the text without zeroing it.
    Wipe(known->second);
    Passwords.erase(known);
  }
  std::string password = Asker.getPassword(Params);
  // An empty or unfitting answer is still returned to the caller, but not remembered, so the next
  // question asks again.
  if (!password.empty() && IsCopyPassword(password, Params.PasswordMD5))
    Passwords[key] = password;
  return password;
}

} // namespace vm
