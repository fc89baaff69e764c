/*
 * Checks the enciphered texts against fixed vectors, the treatment of texts that cannot be
 * deciphered, the sources of the key text and the texts derived from MD5. The key text is state
 * shared by the static MyEncrypt calls, and an environment variable can override it. The
 * KeyTextReset fixture therefore resets both before and after each of its tests, so that no test
 * sees a key left by another.
 */
#include "foundation/MyEncrypt.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace vm {
namespace {

using namespace std::string_literals;

// Vectors computed with OpenSSL's DES-ECB (no padding) on the key bytes
// 4A7854616C6C6F77 ("JxTallow") over the low bytes, NUL-filled to 8.
struct TCipherCase {
  std::string Plain;
  std::string Hex;
};

// Each block is enciphered by itself, so "123456789" begins with the same 16 digits as "12345678".
// The text with a NUL inside needs the s suffix; a plain literal would end at the NUL.
const TCipherCase CipherCases[] = {
    {"a", "CDDECF44663AA4CE"},
    {"\xC3\xA9", "0877D3A28B0387AB"}, // U+00E9
    {"12345678", "8A32CE16504A0C12"},
    {"123456789", "8A32CE16504A0C12040F5F6DEB4A3AA8"},
    {"a\0b"s, "A9F86E8714AEC23E"},
    {"Pass w0rd!", "28D309A8AA341CEC9EABEE8996CAD026"},
};

class KeyTextReset : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv("VAULTMOOR_CIPHER_KEY");
    // The variable has to be gone before this call, because it takes precedence over the text
    // given here.
    MyEncrypt::SetKeyText("");
  }
  void TearDown() override {
    ::unsetenv("VAULTMOOR_CIPHER_KEY");
    MyEncrypt::SetKeyText("");
  }
};

TEST_F(KeyTextReset, EnciphersTheKnownVectorsUnderTheDefaultKey) {
  for (const TCipherCase &c : CipherCases) {
    EXPECT_EQ(MyEncrypt::EncodeStr(c.Plain), c.Hex) << c.Hex;
    EXPECT_EQ(MyEncrypt::DecodeStr(c.Hex), c.Plain) << c.Hex;
  }
}

TEST_F(KeyTextReset, StoredTextLengthFollowsWholeBlocks) {
  // Each started block of 8 characters gives 16 hex digits: 1 and 8 characters give 16, while 9
  // give 32.
  EXPECT_EQ(MyEncrypt::EncodeStr(""), "");
  EXPECT_EQ(MyEncrypt::EncodeStr("x").size(), 16u);
  EXPECT_EQ(MyEncrypt::EncodeStr("abcdefgh").size(), 16u);
  EXPECT_EQ(MyEncrypt::EncodeStr("abcdefghi").size(), 32u);
}

TEST_F(KeyTextReset, EveryLatin1CharacterComesBack) {
  std::string all;
  // Starts at 1 because NUL is the filler. From 0x80 on, a character takes two UTF-8 bytes: 0xE9
  // becomes 0xC3 and 0xA9.
  for (char32_t c = 1; c <= 0xFF; ++c) {
    if (c < 0x80) {
      all += static_cast<char>(c);
    } else {
      all += static_cast<char>(0xC0 | (c >> 6));
      all += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  EXPECT_EQ(MyEncrypt::DecodeStr(MyEncrypt::EncodeStr(all)), all);
}

TEST_F(KeyTextReset, CharactersAboveLatin1KeepOnlyTheirLowByte) {
  // U+0101 has the low byte 0x01.
  EXPECT_EQ(MyEncrypt::EncodeStr("\xC4\x81"), "B99BF6785323B658");
  EXPECT_EQ(MyEncrypt::EncodeStr("\x01"), "B99BF6785323B658");
}

TEST_F(KeyTextReset, ATextEndingInNulCannotBeEnciphered) {
  // Deciphering strips the NUL filler, so a NUL at the end of the text could not be told from it
  // and would be lost.
  try {
    (void)MyEncrypt::EncodeStr("ab\0"s);
    FAIL() << "no error";
  } catch (const EDesError &error) {
    EXPECT_STREQ(error.what(), "Error: the last char is NULL char.");
  }
}

TEST_F(KeyTextReset, DecodesLowerCaseDigitsAndIgnoresAnOddLastDigit) {
  EXPECT_EQ(MyEncrypt::DecodeStr("cddecf44663aa4ce"), "a");
  EXPECT_EQ(MyEncrypt::DecodeStr("CDDECF44663AA4CE7"), "a");
  // A whole first block and a cut-off second block.
  EXPECT_EQ(MyEncrypt::DecodeStr("CDDECF44663AA4CE040F5F"), "a");
}

TEST_F(KeyTextReset, UndecodableTextsGiveTheEmptyText) {
  // In turn: nothing, less than one block, a letter that is no hex digit, a space and a character
  // outside ASCII.
  for (const char *text : {"", "CDDECF44663AA4", "CDDECF44663AA4CG", "CDDECF44 663AA4CE",
                           "CDDECF44663AA4C\xC3\xA9"}) {
    EXPECT_EQ(MyEncrypt::DecodeStr(text), "") << text;
  }
  // The digit reader itself throws, whereas DecodeStr answers the texts above with an empty one.
  EXPECT_THROW(DesHexToInt("0x"), EDesError);
}

TEST_F(KeyTextReset, OnlyTheFirstEightKeyCharactersCount) {
  EXPECT_EQ(DesEncryptStringHex("a", "JxTallow"), "CDDECF44663AA4CE");
  EXPECT_EQ(DesDecryptStringHex("CDDECF44663AA4CE", "JxTallowXXXXXXXXXX"), "a");
  EXPECT_EQ(DesEncryptStringHex("a", "Other K!"), "87BC8A2266A7B199");
  // A short key is filled up with NUL.
  EXPECT_EQ(DesEncryptStringHex("a", "abc"), "ABECED151DA626AF");
  // A weak key still works as the algorithm defines it.
  EXPECT_EQ(DesEncryptStringHex("a", "\x01\x01\x01\x01\x01\x01\x01\x01"), "841BD8A42931FCF5");
}

TEST_F(KeyTextReset, TheKeyTextIsASettingAndTheEnvironmentWins) {
  MyEncrypt::SetKeyText("Other K!pin");
  EXPECT_EQ(MyEncrypt::EncodeStr("a"), "87BC8A2266A7B199");
  EXPECT_NE(MyEncrypt::DecodeStr("CDDECF44663AA4CE"), "a");
  EXPECT_EQ(MyEncrypt::DecodeStr("87BC8A2266A7B199"), "a");
  ::setenv("VAULTMOOR_CIPHER_KEY", "JxTallowAnything", 1);
  MyEncrypt::SetKeyText("Other K!pin");
  // The variable beats the text just set, and only its first eight characters count, so the
  // default vector comes out again.
  EXPECT_EQ(MyEncrypt::EncodeStr("a"), "CDDECF44663AA4CE");
}

TEST_F(KeyTextReset, StartUpReadsTheKeyTextFromTheSettingsFile) {
  test::TTempFolder folder;
  std::string path = folder / "setting.ini";
  MyEncrypt::LoadKeyText(path);
  EXPECT_EQ(MyEncrypt::EncodeStr("a"), "CDDECF44663AA4CE") << "no file: the default";

  test::WriteFileText(path, "[ShowHint]\nJobFinish=1\n[Cipher]\nKeyText=Other K!pin\n");
  MyEncrypt::LoadKeyText(path);
  EXPECT_EQ(MyEncrypt::EncodeStr("a"), "87BC8A2266A7B199");

  // The misspelled name is not found, and the key loaded from the earlier file does not linger:
  // loading goes back to the default.
  test::WriteFileText(path, "[Cipher]\nkeytext=Other K!pin\n");
  MyEncrypt::LoadKeyText(path);
  EXPECT_EQ(MyEncrypt::EncodeStr("a"), "CDDECF44663AA4CE") << "keys are exact";

  test::WriteFileText(path, "[Cipher]\nKeyText=Other K!pin\n");
  ::setenv("VAULTMOOR_CIPHER_KEY", "JxTallowAnything", 1);
  MyEncrypt::LoadKeyText(path);
  EXPECT_EQ(MyEncrypt::EncodeStr("a"), "CDDECF44663AA4CE") << "the environment wins";
}

TEST_F(KeyTextReset, AHandWrittenKeyTextWithBackslashesIsTakenAsItStands) {
  test::TTempFolder folder;
  std::string path = folder / "setting.ini";
  // The text holds a backslash followed by a t. A reader that expanded escapes would make a tab of
  // it, within the eight characters that count, and the key would differ.
  const std::string keyText = "Jx\\tallow\\pin";
  // Enciphered with the key passed directly, so the expected value does not depend on how the file
  // is read.
  const std::string stored = DesEncryptStringHex("my secret", keyText);
  test::WriteFileText(path, "[Cipher]\nKeyText=" + keyText + "\n");
  MyEncrypt::LoadKeyText(path);
  EXPECT_EQ(MyEncrypt::DecodeStr(stored), "my secret");
  EXPECT_EQ(MyEncrypt::EncodeStr("my secret"), stored);
}

TEST_F(KeyTextReset, ManyThreadsEncipherAndDecipherAlike) {
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread touches only its own element, so no lock is
  // needed.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 300; ++round) {
        // Adding t makes the threads work on different vectors at the same time, so state shared
        // between calls would show up as wrong results.
        const TCipherCase &c = CipherCases[(t + round) % std::size(CipherCases)];
        if (MyEncrypt::EncodeStr(c.Plain) != c.Hex || MyEncrypt::DecodeStr(c.Hex) != c.Plain)
          ++failures[t];
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(MD5Text, IsUpperCaseHexOverOneBytePerCodeUnit) {
  EXPECT_EQ(MyEncrypt::EncodeMD5String(""), "");
  EXPECT_EQ(MyEncrypt::EncodeMD5String("secret"), "5EF50BDFAEBA5BE9DABDC9804099A663");
  // "caf\u00e9" is taken as "caf?".
  EXPECT_EQ(MyEncrypt::EncodeMD5String("caf\xC3\xA9"), "333027B148FC48B3494F9B895F9C857A");
  EXPECT_EQ(MyEncrypt::EncodeMD5String("caf\xC3\xA9"), MyEncrypt::EncodeMD5String("caf?"));
  // A character outside the basic plane is two code units, so "??".
  EXPECT_EQ(MyEncrypt::EncodeMD5String("a\xF0\x9F\x98\x80"), "DD59FECEDD4C2BF8682C6CC05F051F53");
  EXPECT_EQ(MyEncrypt::EncodeMD5String("a\xF0\x9F\x98\x80"), MyEncrypt::EncodeMD5String("a??"));
}

TEST(PasswordSuffix, IsThreeDigitsOfTheMD5TextOrNothing) {
  EXPECT_EQ(MyEncrypt::getPasswordExt(""), "");
  // The suffix is ".e_" and the first three digits of the MD5 text, which for this password starts
  // with 5EBE.
  EXPECT_EQ(MyEncrypt::getPasswordExt("secret"), ".e_5EB");
  EXPECT_EQ(MyEncrypt::getPasswordMD5Ext(""), "");
  // Takes an MD5 text that is already made and only cuts it, without hashing again.
  EXPECT_EQ(MyEncrypt::getPasswordMD5Ext("ABCDEF"), ".e_ABC");
}

} // namespace
} // namespace vm
