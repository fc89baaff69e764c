#pragma once
// Fixed names of the program's files and folders. The data files live in
// the program data folder (MyAppDataUtil::getPath); "setting.ini" too, as
// the program's own folder is not writable.

#include <string_view>

namespace vm::ProgramFiles {

inline constexpr std::string_view XmlStoreFile = "MyInfo.dat";
inline constexpr std::string_view IniFile = "MyConfig.dat";
inline constexpr std::string_view SettingFile = "setting.ini";
inline constexpr std::string_view ResourcesFolder = "Resources";
inline constexpr std::string_view IconIniFile = "Icon.ini";
// Folders made at the root of the drive with most free space.
inline constexpr std::string_view StorageFolder = "Vaultmoor.Storage";
inline constexpr std::string_view MobileBoxFolder = "Vaultmoor.Mobile Box";
inline constexpr std::string_view RestoreFolder = "Vaultmoor.Restore";
// The recycle area of a destination, holding kept editions.
inline constexpr std::string_view RecycledFolder = "Recycled";
// The write test's file in a folder being tested, where it needs a name, is
// the stem, a text of its own and the extension.
inline constexpr std::string_view WriteTestStem = "Vaultmoor_TestModify";
inline constexpr std::string_view WriteTestExtension = ".tq";
// Added to the path of a file being received from an iOS peer.
inline constexpr std::string_view ReceivingSuffix = ".tqvltmor";
// The package of small files in a restore target during a restore.
inline constexpr std::string_view RestoreZipFile = "ft_restoredown_zip_temp.vmzip";

} // namespace vm::ProgramFiles
