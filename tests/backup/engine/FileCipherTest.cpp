#include "backup/engine/FileCipher.h"

#include <gtest/gtest.h>

#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>

namespace vm {
namespace {

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto &b : bytes)
    b = static_cast<uint8_t>(random());
  return bytes;
}

const TFileCipherKey &KeyOf(const std::string &password) {
  // Deriving is slow on purpose; each password is derived once per run.
  static std::map<std::string, std::unique_ptr<TFileCipherKey>> keys;
  auto &slot = keys[password];
  if (!slot)
    slot = std::make_unique<TFileCipherKey>(password);
  return *slot;
}

std::vector<uint8_t> Encrypted(std::vector<uint8_t> bytes, const std::string &password,
                               uint64_t offset = 0) {
  EXPECT_TRUE(CopyFileUtil::Encrypt(bytes.data(), bytes.size(), offset, KeyOf(password)));
  return bytes;
}

TEST(FileCipherTest, OneBufferAndKibPiecesAtTheirOffsetsGiveTheSameBytes) {
  const auto plain = RandomBytes(5 * 1024 + 7, 1);
  const auto whole = Encrypted(plain, "pieces");
  auto pieces = plain;
  for (size_t pos = 0; pos < pieces.size(); pos += 1024) {
    const size_t length = std::min<size_t>(1024, pieces.size() - pos);
    ASSERT_TRUE(SendFileUtil::Encrypt(pieces.data() + pos, length, pos, KeyOf("pieces")));
  }
  EXPECT_EQ(whole, pieces);
  EXPECT_NE(whole, plain);
}

TEST(FileCipherTest, DecryptRestoresEveryLengthAndTheUnitBoundaries) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 40; ++n)
    lengths.push_back(n);
  for (size_t n : {1008, 1023, 1024, 1025, 1024 + 15, 1024 + 16, 1024 + 17, 2047, 2048, 2049,
                   524287, 524288, 524289})
    lengths.push_back(n);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const auto plain = RandomBytes(n, static_cast<unsigned>(n));
    auto bytes = Encrypted(plain, "restore");
    ASSERT_EQ(bytes.size(), plain.size());
    if (n > 0) {
      EXPECT_NE(bytes, plain);
    }
    ASSERT_TRUE(CopyFileUtil::Deccrypt(bytes.data(), bytes.size(), 0, KeyOf("restore")));
    EXPECT_EQ(bytes, plain);
  }
}

TEST(FileCipherTest, PasswordsSharingAPrefixAndWrongPasswordsGiveDifferentBytes) {
  const auto plain = RandomBytes(1024 + 9, 7);
  const auto a = Encrypted(plain, "correct horse battery");
  const auto b = Encrypted(plain, "correct horse batterz");
  const auto c = Encrypted(plain, "correct horse battery!");
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // Tails too: the 9-byte final unit depends on the whole password.
  EXPECT_FALSE(std::equal(a.end() - 9, a.end(), b.end() - 9));

  auto wrong = a;
  ASSERT_TRUE(CopyFileUtil::Deccrypt(wrong.data(), wrong.size(), 0, KeyOf("correct horse")));
  EXPECT_NE(wrong, plain);
}

TEST(FileCipherTest, UnitsDependOnTheirFileOffset) {
  const std::vector<uint8_t> plain(1024, 0x5a);
  EXPECT_NE(Encrypted(plain, "offset", 0), Encrypted(plain, "offset", 1024));
  auto misaligned = plain;
  EXPECT_FALSE(CopyFileUtil::Encrypt(misaligned.data(), misaligned.size(), 8, KeyOf("offset")));
  EXPECT_EQ(misaligned, plain);
}

// The format is what every computer of the group must agree on: unit i is
// AES-256-XTS with tweak i under the first two PBKDF2 keys, a short final
// unit is XORed with AES-256 of its tweak under the third.
TEST(FileCipherTest, MatchesTheFormatBuiltFromNettleDirectly) {
  const std::string password = "format \xc3\xa9t\xc3\xa9"; // non-ASCII, UTF-8
  uint8_t keys[96];
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t *>(password.data()),
                     TFileCipherKey::KeyIterations, std::strlen(TFileCipherKey::KeySalt),
                     reinterpret_cast<const uint8_t *>(TFileCipherKey::KeySalt), sizeof keys,
                     keys);
  const auto plain = RandomBytes(3 * 1024 + 5, 3);
  std::vector<uint8_t> expected(plain.size());
  xts_aes256_key xts;
  xts_aes256_set_encrypt_key(&xts, keys);
  for (uint64_t unit = 0; unit < 3; ++unit) {
    uint8_t tweak[16] = {static_cast<uint8_t>(unit)};
    xts_aes256_encrypt_message(&xts, tweak, 1024, expected.data() + unit * 1024,
                               plain.data() + unit * 1024);
  }
  aes256_ctx tail;
  aes256_set_encrypt_key(&tail, keys + 64);
  uint8_t tweak[16] = {3}, stream[16];
  aes256_encrypt(&tail, 16, stream, tweak);
  for (size_t i = 0; i < 5; ++i)
    expected[3 * 1024 + i] = plain[3 * 1024 + i] ^ stream[i];

  EXPECT_EQ(Encrypted(plain, password), expected);
}

TEST(FileCipherTest, DecryptStreamReadsAFileInPieces) {
  const auto plain = RandomBytes(524288 + 3000, 11);
  const auto cipher = Encrypted(plain, "stream");
  std::istringstream input(std::string(cipher.begin(), cipher.end()));
  EXPECT_EQ(CopyFileUtil::DecryptStream(input, KeyOf("stream")), plain);
}

} // namespace
} // namespace vm
