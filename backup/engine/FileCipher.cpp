#include "backup/engine/FileCipher.h"

#include <nettle/pbkdf2.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vm {

namespace {
constexpr size_t KeyBytes = 32;
constexpr size_t ReadPieceSize = 524288;

std::array<uint8_t, 16> TweakOf(uint64_t unit) {
  std::array<uint8_t, 16> tweak{};
  for (size_t i = 0; i < 8; ++i)
    tweak[i] = static_cast<uint8_t>(unit >> (8 * i));
  return tweak;
}
} // namespace

TFileCipherKey::TFileCipherKey(const std::string &Password) {
  std::array<uint8_t, 3 * KeyBytes> keys{};
  const size_t saltSize = std::strlen(KeySalt);
  pbkdf2_hmac_sha256(Password.size(), reinterpret_cast<const uint8_t *>(Password.data()),
                     KeyIterations, saltSize, reinterpret_cast<const uint8_t *>(KeySalt),
                     keys.size(), keys.data());
  // The first two keys are the XTS pair (data key, tweak key).
  xts_aes256_set_encrypt_key(&EncKey, keys.data());
  xts_aes256_set_decrypt_key(&DecKey, keys.data());
  aes256_set_encrypt_key(&TailKey, keys.data() + 2 * KeyBytes);
  std::fill(keys.begin(), keys.end(), uint8_t{0});
}

std::shared_ptr<const TFileCipherKey> TFileCipherKey::Derive(const std::string &Password) {
  return std::make_shared<const TFileCipherKey>(Password);
}

bool TFileCipherKey::Encrypt(uint8_t *buf, size_t size, uint64_t FileOffset) const {
  return Cipher(buf, size, FileOffset, true);
}

bool TFileCipherKey::Decrypt(uint8_t *buf, size_t size, uint64_t FileOffset) const {
  return Cipher(buf, size, FileOffset, false);
}

bool TFileCipherKey::Cipher(uint8_t *buf, size_t size, uint64_t FileOffset,
                            bool IsEncrypt) const {
  if (FileOffset % UnitSize != 0)
    return false;
  uint64_t unit = FileOffset / UnitSize;
  // Nettle's XTS calls take the key by non-const pointer but only read it.
  auto *encKey = const_cast<xts_aes256_key *>(&EncKey);
  auto *decKey = const_cast<xts_aes256_key *>(&DecKey);
  for (size_t pos = 0; pos < size; pos += UnitSize, ++unit) {
    const size_t length = std::min(UnitSize, size - pos);
    const auto tweak = TweakOf(unit);
    uint8_t *data = buf + pos;
    if (length >= XTS_BLOCK_SIZE) {
      if (IsEncrypt)
        xts_aes256_encrypt_message(encKey, tweak.data(), length, data, data);
      else
        xts_aes256_decrypt_message(decKey, tweak.data(), length, data, data);
    } else {
      std::array<uint8_t, AES_BLOCK_SIZE> stream{};
      aes256_encrypt(&TailKey, stream.size(), stream.data(), tweak.data());
      for (size_t i = 0; i < length; ++i)
        data[i] ^= stream[i];
    }
  }
  return true;
}

bool FileCipherBuffer(uint8_t *buf, size_t size, uint64_t FileOffset, bool IsEncrypt,
                      const TFileCipherKey &Key) {
  return IsEncrypt ? Key.Encrypt(buf, size, FileOffset) : Key.Decrypt(buf, size, FileOffset);
}

bool CopyFileUtil::Encrypt(uint8_t *buf, size_t size, uint64_t FileOffset,
                           const TFileCipherKey &Key) {
  return FileCipherBuffer(buf, size, FileOffset, true, Key);
}

bool CopyFileUtil::Deccrypt(uint8_t *buf, size_t size, uint64_t FileOffset,
                            const TFileCipherKey &Key) {
  return FileCipherBuffer(buf, size, FileOffset, false, Key);
}

std::vector<uint8_t> CopyFileUtil::DecryptStream(std::istream &Input, const TFileCipherKey &Key) {
  std::vector<uint8_t> result;
  uint64_t offset = 0;
  while (Input) {
    result.resize(offset + ReadPieceSize);
    Input.read(reinterpret_cast<char *>(result.data() + offset),
               static_cast<std::streamsize>(ReadPieceSize));
    const auto got = static_cast<size_t>(Input.gcount());
    Key.Decrypt(result.data() + offset, got, offset);
    offset += got;
    result.resize(offset);
    if (got < ReadPieceSize)
      break;
  }
  return result;
}

bool SendFileUtil::Encrypt(uint8_t *buf, size_t size, uint64_t FileOffset,
                           const TFileCipherKey &Key) {
  return FileCipherBuffer(buf, size, FileOffset, true, Key);
}

bool SendFileUtil::Deccrypt(uint8_t *buf, size_t size, uint64_t FileOffset,
                            const TFileCipherKey &Key) {
  return FileCipherBuffer(buf, size, FileOffset, false, Key);
}

} // namespace vm
