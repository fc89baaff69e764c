#pragma once
// This computer's PC ID: 8 characters from "0"-"9" and "A"-"Z", made once
// from the system's random source and kept enciphered in "MyConfig.dat"
// ("Vaultmoor" / "ComputerID"). When the file cannot be written the new ID
// serves the whole run and the next run makes another.

#include <mutex>
#include <string>

namespace vm {

// The ID of one run, read from or kept in one INI file.
class TComputerIDSource {
public:
  static constexpr const char *Section = "Vaultmoor";
  static constexpr const char *Ident = "ComputerID";
  static constexpr size_t Length = 8;

  explicit TComputerIDSource(std::string IniPath);
  std::string get();

  static std::string NewID();

private:
  std::mutex Lock;
  std::string IniPath;
  std::string Generated;
};

class MyComputerID {
public:
  // The program's: "MyConfig.dat" of the program data folder.
  static std::string get();
};

} // namespace vm
