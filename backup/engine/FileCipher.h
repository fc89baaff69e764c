#pragma once
// The cipher of encrypted backup copies. A copy has the length of its
// source; its bytes are AES-256-XTS over data units of 1,024 bytes numbered
// from the start of the file (unit i covers bytes 1024*i up to 1024*(i+1)
// and its tweak is i as a 128-bit little-endian number). A final unit of 16
// bytes or more uses ciphertext stealing; one of 1 to 15 bytes is XORed with
// the first bytes of AES-256 of its tweak block under a third key.
//
// The three keys come from one PBKDF2-HMAC-SHA256 of the whole UTF-8
// password, so the same password gives the same bytes on every computer.
// Deriving is deliberately slow: a job or a restore derives its key once and
// hands the key object to every copy and transfer it runs.
//
// The ciphers are OpenSSL's (AES-NI where the processor has it). One key
// object may be used by several threads at once: it holds contexts keyed
// once, and every call works on its own copy of them.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <openssl/types.h>

namespace vm {

class TFileCipherKey {
public:
  static constexpr size_t UnitSize = 1024;
  static constexpr unsigned KeyIterations = 100000;
  static constexpr const char *KeySalt = "Vaultmoor backup file cipher 1";

  explicit TFileCipherKey(const std::string &Password);
  ~TFileCipherKey();
  TFileCipherKey(const TFileCipherKey &) = delete;
  TFileCipherKey &operator=(const TFileCipherKey &) = delete;
  static std::shared_ptr<const TFileCipherKey> Derive(const std::string &Password);

  // Cipher buf in place as the bytes at FileOffset of a file. FileOffset
  // must start a data unit (a multiple of 1,024); the buffer ends either on
  // a unit boundary or at the end of the file. A misaligned offset leaves
  // the buffer unchanged and answers false; so does a key that could not be
  // set up (the library refused it or ran out of memory).
  bool Encrypt(uint8_t *buf, size_t size, uint64_t FileOffset) const;
  bool Decrypt(uint8_t *buf, size_t size, uint64_t FileOffset) const;

  // A buffer of two parts or more (of ParallelPartSize) is ciphered on up
  // to this many threads at once: its data units are independent of each
  // other.
  static constexpr size_t MaxParallelParts = 4;
  static constexpr size_t ParallelPartSize = size_t(2) << 20;

private:
  bool Cipher(uint8_t *buf, size_t size, uint64_t FileOffset, bool IsEncrypt) const;
  bool CipherPart(uint8_t *buf, size_t size, uint64_t FileOffset, bool IsEncrypt) const;

  struct TContextFree {
    void operator()(EVP_CIPHER_CTX *Context) const;
  };
  using TContext = std::unique_ptr<EVP_CIPHER_CTX, TContextFree>;
  static TContext KeyedContext(const EVP_CIPHER *Cipher, const uint8_t *Key, bool IsEncrypt);

  // AES-256-XTS under the data and tweak keys, one per direction, and
  // AES-256-ECB under the third key for the tweak blocks of short units.
  TContext EncUnits;
  TContext DecUnits;
  TContext TailBlocks;
};

// The shared worker of the forms below.
bool FileCipherBuffer(uint8_t *buf, size_t size, uint64_t FileOffset, bool IsEncrypt,
                      const TFileCipherKey &Key);

// Ciphers one read piece of a local copy (at most 524,288 bytes).
class CopyFileUtil {
public:
  static bool Encrypt(uint8_t *buf, size_t size, uint64_t FileOffset, const TFileCipherKey &Key);
  static bool Deccrypt(uint8_t *buf, size_t size, uint64_t FileOffset, const TFileCipherKey &Key);
  // The whole input, taken as a file from its start, deciphered in pieces
  // of 524,288 bytes.
  static std::vector<uint8_t> DecryptStream(std::istream &Input, const TFileCipherKey &Key);
};

// Ciphers a buffer of a network transfer. The units are the same, so the
// bytes equal those of CopyFileUtil for the same offset.
class SendFileUtil {
public:
  static bool Encrypt(uint8_t *buf, size_t size, uint64_t FileOffset, const TFileCipherKey &Key);
  static bool Deccrypt(uint8_t *buf, size_t size, uint64_t FileOffset, const TFileCipherKey &Key);
};

} // namespace vm
