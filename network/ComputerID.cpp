/*
 * Returns the ID generated in this run if there is one, else the one stored in the INI file, and
 * makes a new one only when both are empty.
 */
#include "network/ComputerID.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyIniFile.h"
#include "platform/SystemRandom.h"

namespace vm {

TComputerIDSource::TComputerIDSource(std::string IniPath) : IniPath(std::move(IniPath)) {}

std::string TComputerIDSource::NewID() {
  static constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string id;
  for (size_t i = 0; i < Length; ++i)
    id += Digits[MySystemRandom::getBelow(sizeof Digits - 1)];
  return id;
}

std::string TComputerIDSource::get() {
  // Held through check and creation, so two threads cannot each make an ID.
  std::lock_guard guard(Lock);
  if (!Generated.empty())
    return Generated;
  TMyIniFile ini(IniPath);
  std::string stored = MyEncrypt::DecodeStr(ini.ReadString(Section, Ident, ""));
  if (!stored.empty())
    return stored;
  Generated = NewID();
  // Kept when the file can be written; otherwise only this run has it.
  if (ini.WriteString(Section, Ident, MyEncrypt::EncodeStr(Generated)))
    ini.UpdateFile();
  return Generated;
}

std::string MyComputerID::get() {
  // One shared source keeps Generated between calls.
  static TComputerIDSource source(MyIniFile::getIniFilePath());
  return source.get();
}

} // namespace vm
