/*
 * Turns short texts into hexadecimal DES cipher text and back, and makes MD5 texts from which
 * password suffixes for file names are cut. Text is first converted to UTF-16 and then reduced to
 * one byte per code unit, both for the cipher and for the digest. The free functions take the key
 * text as an argument; EncodeStr and DecodeStr fetch it from one process-wide setting behind a
 * mutex. That setting is filled by SetKeyText or, failing that, on the first use.
 */
#include "foundation/MyEncrypt.h"

#include "foundation/MyIniFile.h"
#include "foundation/Utf16.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include <nettle/des.h>
#include <nettle/md5.h>

namespace vm {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The low byte of each of the first 8 code units, filled up with NUL.
des_ctx MakeKeySchedule(std::string_view keyText) {
  std::array<uint8_t, DES_KEY_SIZE> key{};
  std::u16string units = MyUtf16::FromUtf8(keyText);
  for (size_t i = 0; i < key.size() && i < units.size(); ++i)
    key[i] = static_cast<uint8_t>(units[i] & 0xFF);
  des_ctx context;
  // The answer only tells weak keys apart; the schedule is made for any key,
  // and parity bits are not checked.
  (void)des_set_key(&context, key.data());
  return context;
}

std::string HexText(const uint8_t *data, size_t size) {
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += HexDigits[data[i] >> 4];
    out += HexDigits[data[i] & 0x0F];
  }
  return out;
}

// Gives -1 for a character that is no hexadecimal digit; DesHexToInt turns that into an EDesError.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// FromSettings keeps the value handed in even while the environment overrides it; Effective is the
// key text in use. Ready tells "not resolved yet" from a resolved setting. Lock guards all three.
struct TKeySetting {
  std::mutex Lock;
  std::string FromSettings;
  std::string Effective;
  bool Ready = false;
};

TKeySetting &KeySetting() {
  static TKeySetting setting;
  return setting;
}

// Called with the setting's lock held.
void UpdateEffectiveKey(TKeySetting &setting) {
  // The environment is read only here, so a later change to the variable has no effect until the
  // next SetKeyText.
  const char *fromEnvironment = std::getenv("VAULTMOOR_CIPHER_KEY");
  if (fromEnvironment && *fromEnvironment)
    setting.Effective = fromEnvironment;
  else if (!setting.FromSettings.empty())
    setting.Effective = setting.FromSettings;
  else
    setting.Effective = MyEncrypt::DefaultKeyText;
  setting.Ready = true;
}

std::string CurrentKeyText() {
  TKeySetting &setting = KeySetting();
  std::lock_guard<std::mutex> guard(setting.Lock);
  if (!setting.Ready)
    UpdateEffectiveKey(setting);
  // Returns a copy made under the lock, so another thread may replace Effective while the caller
  // still uses its key.
  return setting.Effective;
}

} // namespace

std::string DesEncryptString(std::string_view Text, std::string_view KeyText) {
  std::u16string units = MyUtf16::FromUtf8(Text);
  if (units.empty())
    return {};
  // Padding is NUL and DesDecryptString strips NULs from the end, so a final NUL would be lost on
  // the way back.
  if (units.back() == u'\0')
    throw EDesError(std::string(DesLastCharNullError));
  des_ctx context = MakeKeySchedule(KeyText);
  // Rounds up to whole blocks: 9 units give (9 + 7) / 8 = 2 blocks, so 7 of the 16 bytes stay NUL.
  size_t blocks = (units.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE;
  std::string plain(blocks * DES_BLOCK_SIZE, '\0');
  for (size_t i = 0; i < units.size(); ++i)
    plain[i] = static_cast<char>(units[i] & 0xFF);
  std::string cipher(plain.size(), '\0');
  des_encrypt(&context, plain.size(), reinterpret_cast<uint8_t *>(cipher.data()),
              reinterpret_cast<const uint8_t *>(plain.data()));
  return cipher;
}

std::string DesEncryptStringHex(std::string_view Text, std::string_view KeyText) {
  std::string cipher = DesEncryptString(Text, KeyText);
  return HexText(reinterpret_cast<const uint8_t *>(cipher.data()), cipher.size());
}

std::vector<uint8_t> DesHexToInt(std::string_view HexText) {
  std::vector<uint8_t> bytes;
  bytes.reserve(HexText.size() / 2);
  for (size_t i = 0; i + 1 < HexText.size(); i += 2) {
    int high = HexValue(HexText[i]);
    int low = HexValue(HexText[i + 1]);
    if (high < 0 || low < 0)
      throw EDesError(std::string(DesNotHexError));
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::string DesDecryptString(const std::vector<uint8_t> &Cipher, std::string_view KeyText) {
  // The cipher call needs a multiple of the block size: of 20 bytes, 20 - 4 = 16 are used.
  size_t size = Cipher.size() - Cipher.size() % DES_BLOCK_SIZE;
  if (size == 0)
    return {};
  des_ctx context = MakeKeySchedule(KeyText);
  std::vector<uint8_t> plain(size);
  des_decrypt(&context, size, plain.data(), Cipher.data());
  while (size > 0 && plain[size - 1] == 0)
    --size;
  // The unsigned bytes widen without a sign, so 0xE9 becomes U+00E9 before the conversion to
  // UTF-8.
  std::u16string units(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(size));
  return MyUtf16::ToUtf8(units);
}

std::string DesDecryptStringHex(std::string_view HexText, std::string_view KeyText) {
  if (HexText.empty())
    return {};
  return DesDecryptString(DesHexToInt(HexText), KeyText);
}

void MyEncrypt::SetKeyText(std::string_view KeyText) {
  TKeySetting &setting = KeySetting();
  std::lock_guard<std::mutex> guard(setting.Lock);
  setting.FromSettings = std::string(KeyText);
  UpdateEffectiveKey(setting);
}

void MyEncrypt::LoadKeyText(const std::string &SettingPath) {
  SetKeyText(TMyIniFile(SettingPath).ReadString(KeyTextSection, KeyTextIdent, ""));
}

std::string MyEncrypt::EncodeStr(std::string_view s) {
  if (s.empty())
    return {};
  return DesEncryptStringHex(s, CurrentKeyText());
}

std::string MyEncrypt::DecodeStr(std::string_view s) noexcept {
  // The method is noexcept, so an exception that got past this handler would end the program.
  try {
    return DesDecryptStringHex(s, CurrentKeyText());
  } catch (...) {
    return {};
  }
}

std::string MyEncrypt::EncodeMD5String(std::string_view s) {
  if (s.empty())
    return {};
  std::u16string units = MyUtf16::FromUtf8(s);
  // Prefilled with "?", so the loop writes only ASCII units; a surrogate pair leaves two of them.
  std::string bytes(units.size(), '?');
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i] < 0x80)
      bytes[i] = static_cast<char>(units[i]);
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, bytes.size(), reinterpret_cast<const uint8_t *>(bytes.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof(digest), digest);
  return HexText(digest, sizeof(digest));
}

std::string MyEncrypt::getPasswordMD5Ext(std::string_view PasswordMD5) {
  if (PasswordMD5.empty())
    return {};
  // Takes 6 - 3 = 3 characters, so "9F86D0" gives ".e_9F8".
  return std::string(PasswordExtStart) +
         std::string(PasswordMD5.substr(0, PasswordExtSize - PasswordExtStart.size()));
}

std::string MyEncrypt::getPasswordExt(std::string_view Password) {
  return getPasswordMD5Ext(EncodeMD5String(Password));
}

} // namespace vm
