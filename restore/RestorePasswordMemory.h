#pragma once
// The passwords of encrypted copies that the user gave in this session,
// one per copy, so that the next restore of a copy does not ask again. They
// live in memory only: never stored, never logged, wiped when the memory
// goes. A copy is known by its backup path, owner and destination; a
// question without them, or a remembered password whose digest is no
// longer the copy's, goes to the asker behind. UI thread only.

#include "restore/RestoreSelectDialogs.h"

#include <map>
#include <string>
#include <tuple>

namespace vm {

class TRestorePasswordMemory final : public TRestorePasswordAsker {
public:
  explicit TRestorePasswordMemory(TRestorePasswordAsker &Asker) : Asker(Asker) {}
  ~TRestorePasswordMemory() override;
  TRestorePasswordMemory(const TRestorePasswordMemory &) = delete;
  TRestorePasswordMemory &operator=(const TRestorePasswordMemory &) = delete;

  std::string getPassword(const TDecryptParams &Params) override;
  // Forgets every password.
  void Clear();

private:
  using TCopyKey = std::tuple<std::string, std::string, std::string>;

  TRestorePasswordAsker &Asker;
  std::map<TCopyKey, std::string> Passwords;
};

} // namespace vm
