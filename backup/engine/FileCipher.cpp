/*
 * Enciphers and deciphers file data in place, in units of 1,024 bytes that each depend only on the
 * keys and on their number in the file. The constructor turns the password into keyed OpenSSL
 * contexts, which later calls only copy, so threads can share one key object. Encrypt and Decrypt
 * both lead to Cipher, which splits a large buffer among threads, and from there to CipherPart,
 * which walks the units. The static forms of CopyFileUtil and SendFileUtil take the same path.
 */
#include "backup/engine/FileCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace vm {

namespace {
constexpr size_t KeyBytes = 32;
constexpr size_t BlockSize = 16;
constexpr size_t ReadPieceSize = 524288;

// Lowest byte first: unit 258 gives 2, 1 and then fourteen zeros. This order is part of the copy
// format; with another one, existing copies could not be deciphered.
std::array<uint8_t, BlockSize> TweakOf(uint64_t unit) {
  std::array<uint8_t, BlockSize> tweak{};
  for (size_t i = 0; i < 8; ++i)
    tweak[i] = static_cast<uint8_t>(unit >> (8 * i));
  return tweak;
}
} // namespace

void TFileCipherKey::TContextFree::operator()(EVP_CIPHER_CTX *Context) const {
  EVP_CIPHER_CTX_free(Context); // wipes the key schedule too
}

// A context keyed for one direction; empty when OpenSSL refuses. (OpenSSL
// refuses to encipher with equal XTS data and tweak keys; PBKDF2 never gives
// two equal 32-byte halves in practice.)
TFileCipherKey::TContext TFileCipherKey::KeyedContext(const EVP_CIPHER *Cipher,
                                                      const uint8_t *Key, bool IsEncrypt) {
  TContext context(EVP_CIPHER_CTX_new());
  // Any failing step frees the context, so callers need only test for an empty pointer. With
  // padding off, the output is as long as the input.
  if (!context ||
      EVP_CipherInit_ex(context.get(), Cipher, nullptr, Key, nullptr, IsEncrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
    context.reset();
  return context;
}

// Failure does not throw: the contexts stay empty and every later cipher call answers false.
TFileCipherKey::TFileCipherKey(const std::string &Password) {
  std::array<uint8_t, 3 * KeyBytes> keys{};
  // Salt, iteration count and hash all shape the keys. Changing one makes earlier copies
  // unreadable with the same password.
  const bool derived =
      PKCS5_PBKDF2_HMAC(Password.data(), static_cast<int>(Password.size()),
                        reinterpret_cast<const unsigned char *>(KeySalt),
                        static_cast<int>(std::strlen(KeySalt)), static_cast<int>(KeyIterations),
                        EVP_sha256(), static_cast<int>(keys.size()), keys.data()) == 1;
  if (derived) {
    // The first two keys are the XTS pair (data key, tweak key).
    EncUnits = KeyedContext(EVP_aes_256_xts(), keys.data(), true);
    DecUnits = KeyedContext(EVP_aes_256_xts(), keys.data(), false);
    // The third key starts at byte 64. It is keyed for enciphering only, because a short unit is
    // XORed with the same stream in both directions.
    TailBlocks = KeyedContext(EVP_aes_256_ecb(), keys.data() + 2 * KeyBytes, true);
  }
  // Runs after a failed derivation too. The contexts hold their own key schedules, so wiping the
  // raw keys does not affect them.
  OPENSSL_cleanse(keys.data(), keys.size());
}

TFileCipherKey::~TFileCipherKey() = default;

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
  // Tested before any splitting, so a misaligned call changes no byte.
  if (FileOffset % UnitSize != 0)
    return false;
  // hardware_concurrency may answer 0 when the count is unknown; that counts as one core.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::min({MaxParallelParts, cores, size / ParallelPartSize});
  if (parts < 2)
    return CipherPart(buf, size, FileOffset, IsEncrypt);
  // Whole units in every part but the last, which takes the rest.
  const size_t partSize = size / parts / UnitSize * UnitSize;
  std::vector<std::future<bool>> others;
  bool ok = true;
  for (size_t i = 1; i < parts; ++i) {
    // With 5,243,000 bytes and two parts, half is 2,621,500, rounded down to 2,621,440 (2,560
    // units); the last part takes the remaining 2,621,560. Every part thus starts on a unit
    // boundary, as CipherPart demands.
    const size_t from = i * partSize;
    const size_t length = i + 1 == parts ? size - from : partSize;
    try {
      others.push_back(std::async(std::launch::async, [=, this] {
        return CipherPart(buf + from, length, FileOffset + from, IsEncrypt);
      }));
    } catch (...) {
      // No thread to be had: this one does the part.
      ok = CipherPart(buf + from, length, FileOffset + from, IsEncrypt) && ok;
    }
  }
  // The calling thread does the first part itself, so only parts - 1 threads are started.
  ok = CipherPart(buf, partSize, FileOffset, IsEncrypt) && ok;
  // get() stands before ok so that it runs for every part, even after a failure. The buffer must
  // not go back to the caller while a thread still writes to it.
  for (auto &part : others)
    ok = part.get() && ok;
  return ok;
}

bool TFileCipherKey::CipherPart(uint8_t *buf, size_t size, uint64_t FileOffset,
                                bool IsEncrypt) const {
  const TContext &keyed = IsEncrypt ? EncUnits : DecUnits;
  // TailBlocks is required even when no short unit follows, so a key that was only partly set up
  // is refused before any data changes.
  if (FileOffset % UnitSize != 0 || !keyed || !TailBlocks)
    return false;
  // A context is not shared between threads: this call copies the keyed
  // one (no key schedule to redo) and then sets only the tweak per unit.
  TContext units(EVP_CIPHER_CTX_new());
  if (!units || EVP_CIPHER_CTX_copy(units.get(), keyed.get()) != 1)
    return false;
  uint64_t unit = FileOffset / UnitSize;
  for (size_t pos = 0; pos < size; pos += UnitSize, ++unit) {
    // From offset 0, a buffer of 2,060 bytes gives lengths 1,024, 1,024 and 12; the 12 bytes take
    // the XOR branch.
    const size_t length = std::min(UnitSize, size - pos);
    const auto tweak = TweakOf(unit);
    uint8_t *data = buf + pos;
    int written = 0;
    if (length >= BlockSize) {
      // The null cipher and key and the -1 keep what was copied, so only the tweak is new. The
      // unit must go through in a single update, since ciphertext stealing works on its end. A
      // failure here leaves the earlier units already changed.
      if (EVP_CipherInit_ex(units.get(), nullptr, nullptr, nullptr, tweak.data(), -1) != 1 ||
          EVP_CipherUpdate(units.get(), data, &written, data, static_cast<int>(length)) != 1 ||
          static_cast<size_t>(written) != length)
        return false;
    } else {
      // Only the last unit of a file can be this short, so this runs at
      // most once per call.
      TContext tail(EVP_CIPHER_CTX_new());
      std::array<uint8_t, BlockSize> stream{};
      if (!tail || EVP_CIPHER_CTX_copy(tail.get(), TailBlocks.get()) != 1 ||
          EVP_EncryptUpdate(tail.get(), stream.data(), &written, tweak.data(),
                            static_cast<int>(tweak.size())) != 1 ||
          static_cast<size_t>(written) != stream.size())
        return false;
      // XOR undoes itself, so this branch does not look at IsEncrypt.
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
    // Room for a full piece is made first and cut back to what was read. Pieces are 512 whole
    // units, so each offset is aligned: 600,000 bytes come as 524,288 and then 75,712.
    result.resize(offset + ReadPieceSize);
    Input.read(reinterpret_cast<char *>(result.data() + offset),
               static_cast<std::streamsize>(ReadPieceSize));
    const auto got = static_cast<size_t>(Input.gcount());
    Key.Decrypt(result.data() + offset, got, offset);
    offset += got;
    result.resize(offset);
    // A short read means the input has ended. An input of exactly one piece takes a second round
    // that reads 0 bytes, and an empty input gives an empty result.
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
