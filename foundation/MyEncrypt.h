#pragma once
// The string cipher for short secrets (passwords, the security ID, the
// computer ID): DES in ECB mode under the program's key text, written as
// upper-case hexadecimal. Each UTF-16 code unit of the plain text gives its
// low byte, so only characters up to U+00FF come back. Also the MD5 text
// used to compare passwords without keeping them, and the encryption
// suffix of stored file names.
//
// The key text is a setting (default "JxTallowpin5836"): the environment
// variable VAULTMOOR_CIPHER_KEY, when set and not empty, wins over the value
// that start-up reads from "setting.ini" and hands to SetKeyText. Only its
// first 8 characters count. It is never written to a store nor logged.
//
// Every call builds its own key schedule, so any thread may call at any
// time.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// Raised when a text cannot be enciphered or deciphered. A caller of
// EncodeStr that gets it must not write the value at all.
class EDesError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view DesLastCharNullError = "Error: the last char is NULL char.";
inline constexpr std::string_view DesNotHexError = "Error: not a Hex String";

// Cipher characters (one byte each) of a plain text; raises EDesError when
// the text ends in NUL.
std::string DesEncryptString(std::string_view Text, std::string_view KeyText);
// The stored-secret text: two upper-case hexadecimal digits per cipher byte.
std::string DesEncryptStringHex(std::string_view Text, std::string_view KeyText);
// Pairs of hexadecimal digits (either case) as bytes; a last single digit
// is ignored; raises EDesError at any other character.
std::vector<uint8_t> DesHexToInt(std::string_view HexText);
// Deciphers whole blocks (a shorter tail is ignored) into characters
// U+0000 to U+00FF, without the NUL characters at the end.
std::string DesDecryptString(const std::vector<uint8_t> &Cipher, std::string_view KeyText);
std::string DesDecryptStringHex(std::string_view HexText, std::string_view KeyText);

class MyEncrypt {
public:
  static constexpr std::string_view DefaultKeyText = "JxTallowpin5836";

  // The key text from "setting.ini"; empty means the default. The
  // environment variable still wins when it is set.
  static void SetKeyText(std::string_view KeyText);
  // Where "setting.ini" keeps the key text.
  static constexpr const char *KeyTextSection = "Cipher";
  static constexpr const char *KeyTextIdent = "KeyText";
  // Start-up: hands the key text of that settings file to SetKeyText; a
  // missing file or key gives the default.
  static void LoadKeyText(const std::string &SettingPath);

  // The stored-secret text of s under the program's key text; empty for
  // empty s. Raises EDesError when s ends in NUL.
  static std::string EncodeStr(std::string_view s);
  // The plain text; empty for empty s and for any text that cannot be
  // decoded. Never raises.
  static std::string DecodeStr(std::string_view s) noexcept;
  // MD5 over one byte per UTF-16 code unit ("?" for every unit above 0x7F),
  // as 32 upper-case hexadecimal digits; empty for empty s.
  static std::string EncodeMD5String(std::string_view s);
  // The encryption suffix of stored file names: ".e_" and three characters.
  static constexpr std::string_view PasswordExtStart = ".e_";
  static constexpr size_t PasswordExtSize = 6;
  // ".e_" + the first three characters of an MD5 text; empty for empty.
  static std::string getPasswordMD5Ext(std::string_view PasswordMD5);
  // The encryption suffix of stored file names; empty for no password.
  static std::string getPasswordExt(std::string_view Password);
};

} // namespace vm
