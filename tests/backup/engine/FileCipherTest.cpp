/*
 * Checks the file cipher in three ways: against itself by round trips and split buffers, against
 * one stored result, and against a second build of the format made with Nettle calls. Most tests
 * take plain bytes from RandomBytes, cipher them through Encrypted with a key from KeyOf, and
 * compare or decrypt the result. The format works in units of 1024 bytes numbered from the start
 * of the file, so an offset goes along with each buffer. The later tests cover large buffers, one
 * key used by several threads, and decrypting from a stream.
 */
#include "backup/engine/FileCipher.h"

#include <gtest/gtest.h>

#include <nettle/aes.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>
#include <nettle/xts.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace vm {
namespace {

// The seed fixes the bytes, so checks that plain and ciphered data differ give the same result in
// each run, even for a single byte.
std::vector<uint8_t> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto &b : bytes)
    b = static_cast<uint8_t>(random());
  return bytes;
}

// The map owns each key through a unique_ptr, so a returned reference stays valid when further
// passwords are added. The map has no lock: call this from the test's main thread, not from
// workers.
const TFileCipherKey &KeyOf(const std::string &password) {
  // Deriving is slow on purpose; each password is derived once per run.
  static std::map<std::string, std::unique_ptr<TFileCipherKey>> keys;
  auto &slot = keys[password];
  if (!slot)
    slot = std::make_unique<TFileCipherKey>(password);
  return *slot;
}

// High half first, two digits a byte: 11 becomes "0b".
std::string Hex(const std::vector<uint8_t> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Works on its own copy, so the caller keeps the plain bytes. The offset has to be a multiple of
// 1024; otherwise the cipher refuses and the expectation here fails.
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
    // For 5 * 1024 + 7 bytes the last round starts at 5120 and has 7 bytes left. A shorter piece
    // is right just at the end, since the next one must start at a multiple of 1024.
    const size_t length = std::min<size_t>(1024, pieces.size() - pos);
    ASSERT_TRUE(SendFileUtil::Encrypt(pieces.data() + pos, length, pos, KeyOf("pieces")));
  }
  EXPECT_EQ(whole, pieces);
  EXPECT_NE(whole, plain);
}

TEST(FileCipherTest, DecryptRestoresEveryLengthAndTheUnitBoundaries) {
  std::vector<size_t> lengths;
  // These lengths cross the rules for a final unit: below 16 bytes it is XORed, at 16 it is a
  // single block, and above that XTS steals ciphertext for the odd bytes. The second list repeats
  // the crossing after a whole unit, and goes around 512 KiB.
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
    // An empty buffer equals its ciphered form, so the difference is asked for from one byte up.
    if (n > 0) {
      EXPECT_NE(bytes, plain);
    }
    ASSERT_TRUE(CopyFileUtil::Deccrypt(bytes.data(), bytes.size(), 0, KeyOf("restore")));
    EXPECT_EQ(bytes, plain);
  }
}

TEST(FileCipherTest, PasswordsSharingAPrefixAndWrongPasswordsGiveDifferentBytes) {
  // 1024 + 9 bytes give a whole unit and a short one, so both ways of ciphering are compared under
  // each password.
  const auto plain = RandomBytes(1024 + 9, 7);
  const auto a = Encrypted(plain, "correct horse battery");
  const auto b = Encrypted(plain, "correct horse batterz");
  const auto c = Encrypted(plain, "correct horse battery!");
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // Tails too: the 9-byte final unit depends on the whole password.
  EXPECT_FALSE(std::equal(a.end() - 9, a.end(), b.end() - 9));

  // Decrypting with another password still returns true and yields other bytes. The return value
  // tells nothing about whether the password was right.
  auto wrong = a;
  ASSERT_TRUE(CopyFileUtil::Deccrypt(wrong.data(), wrong.size(), 0, KeyOf("correct horse")));
  EXPECT_NE(wrong, plain);
}

TEST(FileCipherTest, UnitsDependOnTheirFileOffset) {
  // Equal bytes at offsets 0 and 1024 are units 0 and 1 and get different tweaks, so repeated
  // content does not show in the ciphered file.
  const std::vector<uint8_t> plain(1024, 0x5a);
  EXPECT_NE(Encrypted(plain, "offset", 0), Encrypted(plain, "offset", 1024));
  // Offset 8 lies inside a unit: the call must return false and leave the buffer as it was.
  auto misaligned = plain;
  EXPECT_FALSE(CopyFileUtil::Encrypt(misaligned.data(), misaligned.size(), 8, KeyOf("offset")));
  EXPECT_EQ(misaligned, plain);
}

// The stored format, written out: a change of the salt, the iteration count,
// the key layout, the tweak or the tail rule changes these bytes, and copies
// made before the change could no longer be restored.
TEST(FileCipherTest, KnownAnswerVector) {
  const std::string password = "P\xc3\xa4ssw\xc3\xb6rd-1"; // "P\u00e4ssw\u00f6rd-1" in UTF-8
  EXPECT_STREQ(TFileCipherKey::KeySalt, "Vaultmoor backup file cipher 1");
  EXPECT_EQ(TFileCipherKey::KeyIterations, 100000u);
  // 1029 bytes are one whole unit and a tail of 5. The pattern starts 3, 10, 17 and wraps at index
  // 37, where 262 & 0xFF gives 6. In the expected text, the 32 full rows are the whole unit and
  // the last row of ten digits is the tail.
  std::vector<uint8_t> plain(1029);
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  const std::string expected =
      "0b980935b3d933ac93314c732bf520c5ee9e314fc9eec97b65c2bf3b2f574758"
      "9972918565890ee5ed79a109fa5a5ded5a8777fd38f4b8029d0f3f704463ba92"
      "927c331b52232dd5af03934c24916b4dc0dbc9ef7a839c140bf982cfe7381960"
      "7449a6da947f26b5db2d9dbc32dbbf4a7c31f742dec76ca6a52bb924e806b716"
      "58db126154e5d3e6715595b2f9dbc79c52b7f6ebe6dcf051b7f5448dd9626e99"
      "a123203963ca1e33f15e992d33d2eeb60cbc6661f82fa10e911427cdfdafeef7"
      "7ee2b9c555c446a664bb0188944df4fcb0ef2d3b89f4202411985d1e4d619e7d"
      "15c198bf62596cd04e557f32cb34f1a97252fcb5037ef30d4f1029310dd721a2"
      "65893834528ba2d65992518556b44141194f8239c376d465d8d5fdda9a3c510b"
      "968d002dd42b4eeeed883bf02780ddd163de9f667201fcf77a14a568631f1239"
      "ed886492d552b1a104dc24893d789e97ac775a9790f84477e6c237a29a67d086"
      "4672753d21c64b33efb0bbb8d18baeb8449da496f2385b9c9a5d0042d7b37a7a"
      "a8888c1cfbba3fd2a122323df2f38f136dc24f611c62c74890240d2bad32c9b9"
      "8a216e8d872c27add18cfcfd81b9ef1920553a01bf9f150fe9d5020bd6b21d9b"
      "a775250df5112a89128c10cff25aa8a2dbfb46b07a485586cd9d6fb358021c6e"
      "d1d2168b233bec94e43ff7d5867ee6e42bebe8181ee2629e12eef361f77adeeb"
      "f0ab38ead7eb29ba315a427ab2be1dd3b15d6e47deee06442456af2a0a6121ea"
      "dcc538c11adeaaf013b086d89a2e87ca18a98a15c6fb76be0d893e634392f734"
      "30ec93d20c7c17a9806a5e6a9458512e02ca7ddca2715ab55e71d3363f7f64f3"
      "c26b6d6b23441e83e1e2828d2bbe73637d2243abc3b1a2e82622a2422fccb257"
      "0eeacb2551a8669406c962b5beff893208d25bc92489ddf542a75841e67fe4cf"
      "02d6542e977af32aa679f8ff6a2179fa7779ba0dbc7a3a222fe6a68c348e4b48"
      "394a847b8c75b119ee6d3e51be13027fdc5ceeb58e6bb100edc57240b871b935"
      "822942d6b4153a882e9e49639cfd7ef3eb2761a30a16f90575cd965859f56eb3"
      "bf644b363a76c65bbf2f64e95efcaddcea00776a1001096a5c22cdf7471bc6b6"
      "9a1a146b290d3d10780ea878030f6ada2c742fe3b123c41a20664fc1874f42bf"
      "b6a442c3793fb440174f52fce6b21219285a6e3ff4af961100b5203a830a47d4"
      "9f7a0ca197bb62a8e9cf15947d9a6a10c5710cf86d1e0b6aad698dd4f77b65da"
      "50d186ec24e46e53a3e9058093845d676f2605b7f926517bae0fcd280a74ad36"
      "73e75c83850c3ff82b5a92812875e683f18507b04850806ed1896d315f685416"
      "99a236020200349e72c9afb4d1a80e428d9f1624758d8486257ff9f69779bfa2"
      "7831618f006285675c97a815c52ae4844097117ae1eacb060eacbc9d33730c2c"
      "a6ecb1a2dc";

  const auto cipher = Encrypted(plain, password);
  EXPECT_EQ(Hex(cipher), expected);
  auto back = cipher;
  ASSERT_TRUE(CopyFileUtil::Deccrypt(back.data(), back.size(), 0, KeyOf(password)));
  EXPECT_EQ(back, plain);
}

// The format built from Nettle directly: unit i is AES-256-XTS with tweak i
// under the first two PBKDF2 keys, a short final unit is XORed with AES-256
// of its tweak under the third.
using TNettleKeys = std::array<uint8_t, 96>;

// One derivation yields 96 bytes, used as three keys of 32: bytes 0 to 63 are the XTS pair, and
// bytes 64 to 95 cipher the short tail.
TNettleKeys NettleKeys(const std::string &password) {
  TNettleKeys keys;
  pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t *>(password.data()),
                     TFileCipherKey::KeyIterations, std::strlen(TFileCipherKey::KeySalt),
                     reinterpret_cast<const uint8_t *>(TFileCipherKey::KeySalt), keys.size(),
                     keys.data());
  return keys;
}

// Expects an offset that is a multiple of 1024, as the division below would otherwise round the
// unit number down without notice.
std::vector<uint8_t> NettleReference(const TNettleKeys &keys, std::vector<uint8_t> bytes,
                                     uint64_t offset, bool encrypt) {
  xts_aes256_key xts;
  if (encrypt)
    xts_aes256_set_encrypt_key(&xts, keys.data());
  else
    xts_aes256_set_decrypt_key(&xts, keys.data());
  // An encrypting key in both directions: the tail is XORed with a stream, and the same stream
  // applied again restores it.
  aes256_ctx tail;
  aes256_set_encrypt_key(&tail, keys.data() + 64);
  for (size_t pos = 0; pos < bytes.size(); pos += 1024) {
    // The unit number goes into the tweak lowest byte first, and the upper 8 bytes stay zero. For
    // offset 7 * 1024 and pos 1024 the unit is 8, so tweak[0] is 8 and the rest are 0.
    const uint64_t unit = (offset + pos) / 1024;
    uint8_t tweak[16] = {};
    for (size_t i = 0; i < 8; ++i)
      tweak[i] = static_cast<uint8_t>(unit >> (8 * i));
    const size_t length = std::min<size_t>(1024, bytes.size() - pos);
    uint8_t *data = bytes.data() + pos;
    // XTS needs at least one full block of 16 bytes. With a buffer of 1029 bytes the first round
    // takes 1024 through XTS, and the second has 5 left and goes to the XOR branch.
    if (length >= 16 && encrypt)
      xts_aes256_encrypt_message(&xts, tweak, length, data, data);
    else if (length >= 16)
      xts_aes256_decrypt_message(&xts, tweak, length, data, data);
    else {
      uint8_t stream[16];
      aes256_encrypt(&tail, 16, stream, tweak);
      for (size_t i = 0; i < length; ++i)
        data[i] ^= stream[i];
    }
  }
  return bytes;
}

TEST(FileCipherTest, MatchesTheFormatBuiltFromNettleDirectly) {
  const std::string password = "format \xc3\xa9t\xc3\xa9"; // non-ASCII, UTF-8
  const auto keys = NettleKeys(password);
  // A whole unit, one with ciphertext stealing, a single block, a short
  // tail, and several units; at the start of a file, a few units in, and
  // at a unit number that fills the tweak's high bytes.
  const size_t sizes[] = {16, 1000, 1024, 1029, 3 * 1024 + 20};
  // The last offset stays below 2^63, so adding the position cannot overflow.
  const uint64_t offsets[] = {0, 1024, 7 * 1024, 0x0012345678abcdefull * 1024};
  for (size_t size : sizes)
    for (uint64_t offset : offsets) {
      SCOPED_TRACE(testing::Message() << size << " bytes at " << offset);
      const auto plain = RandomBytes(size, static_cast<unsigned>(size + offset));
      const auto expected = NettleReference(keys, plain, offset, true);
      ASSERT_NE(expected, plain);
      EXPECT_EQ(Encrypted(plain, password, offset), expected);
      auto back = expected;
      ASSERT_TRUE(CopyFileUtil::Deccrypt(back.data(), back.size(), offset, KeyOf(password)));
      EXPECT_EQ(back, plain);
      // Decrypts with the reference too, so an error in its own decrypting branch is noticed.
      EXPECT_EQ(NettleReference(keys, expected, offset, false), plain);
    }
}

// A large buffer is ciphered in parts on several threads: the parts meet
// at whole units, and the odd tail stays with the last one.
TEST(FileCipherTest, ALargeBufferCipheredInPartsGivesTheFormatsBytes) {
  const std::string password = "large buffer";
  const auto keys = NettleKeys(password);
  // Three full parts, then 5 units and 21 bytes, so the end of the buffer falls neither on a part
  // nor on a unit.
  const size_t size = 3 * TFileCipherKey::ParallelPartSize + 5 * 1024 + 21;
  // The second offset starts at unit 1048579. A part that numbered its units from the start of the
  // buffer would still pass at offset 0, but not here.
  for (uint64_t offset : {uint64_t(0), uint64_t(1024) * 1024 * 1024 + 3 * 1024}) {
    SCOPED_TRACE(offset);
    const auto plain = RandomBytes(size, 9);
    const auto expected = NettleReference(keys, plain, offset, true);
    EXPECT_EQ(Encrypted(plain, password, offset), expected);
    auto back = expected;
    ASSERT_TRUE(CopyFileUtil::Deccrypt(back.data(), back.size(), offset, KeyOf(password)));
    EXPECT_EQ(back, plain);
  }
}

// Jobs share one key among their senders; each call keeps its own state.
TEST(FileCipherTest, OneKeyCiphersOnSeveralThreadsAtOnce) {
  // Fetched before the workers start, so they share a finished key and do not touch the map in
  // KeyOf.
  const auto &key = KeyOf("threads");
  constexpr size_t Threads = 4, Rounds = 20, Size = 64 * 1024 + 9;
  std::vector<std::vector<uint8_t>> plains, expected;
  for (size_t t = 0; t < Threads; ++t) {
    plains.push_back(RandomBytes(Size, static_cast<unsigned>(100 + t)));
    // Worked out on this thread beforehand. Each worker has its own bytes and offset, thread t
    // starting at unit t * 1024, so state mixed up between calls would show as a mismatch.
    expected.push_back(Encrypted(plains.back(), "threads", t * 1024 * 1024));
  }
  // Each worker writes its own element, so no lock is needed, and the vector is read after the
  // joins. An int counts up to two mismatches a round, 40 in total.
  std::vector<int> mismatches(Threads, 0);
  std::vector<std::thread> workers;
  for (size_t t = 0; t < Threads; ++t)
    workers.emplace_back([&, t] {
      for (size_t round = 0; round < Rounds; ++round) {
        auto bytes = plains[t];
        key.Encrypt(bytes.data(), bytes.size(), t * 1024 * 1024);
        mismatches[t] += bytes != expected[t];
        key.Decrypt(bytes.data(), bytes.size(), t * 1024 * 1024);
        mismatches[t] += bytes != plains[t];
      }
    });
  for (auto &worker : workers)
    worker.join();
  EXPECT_EQ(mismatches, std::vector<int>(Threads, 0));
}

TEST(FileCipherTest, DecryptStreamReadsAFileInPieces) {
  // 512 KiB plus 3000 bytes: the final unit is 952 bytes long. Pieces read from the stream must be
  // cut at whole units, or the bytes after a cut would come out wrong.
  const auto plain = RandomBytes(524288 + 3000, 11);
  const auto cipher = Encrypted(plain, "stream");
  std::istringstream input(std::string(cipher.begin(), cipher.end()));
  EXPECT_EQ(CopyFileUtil::DecryptStream(input, KeyOf("stream")), plain);
}

} // namespace
} // namespace vm
