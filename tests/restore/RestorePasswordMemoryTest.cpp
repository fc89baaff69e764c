// The session's passwords of encrypted copies: asked once per copy, kept
// only while they still open the copy.

#include "restore/RestorePasswordMemory.h"

#include "foundation/MyEncrypt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vm {
namespace {

// Runs one TRestorePasswordMemory through a table of restores and checks, row by row, which
// password it returns and whether it had to ask for it. The scripted asker hands out queued
// answers and notes which copy each question was about, while Copy builds the parameters of one
// encrypted copy. All rows share the same memory, so their order matters: a row that expects no
// question relies on an earlier row whose answer was kept.
class TAnsweringAsker final : public TRestorePasswordAsker {
public:
  std::deque<std::string> Answers;
  std::vector<std::string> Asked;
  std::string getPassword(const TDecryptParams &Params) override {
    Asked.push_back(Params.CopyPath + "@" + Params.CopyRestoreFrom);
    // An empty queue plays the cancelled question. The call is already noted in Asked by then, so
    // a cancelled row still counts as asked.
    if (Answers.empty())
      return {};
    std::string answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
};

TDecryptParams Copy(const std::string &Path, const std::string &From, const std::string &Password,
                    const std::string &Owner = "My Computer") {
  TDecryptParams params;
  // With an empty Path this is still "/inner.txt" and just CopyPath is empty, which is the
  // question without its copy in the last two rows.
  params.RestorePath = Path + "/inner.txt";
  params.PasswordMD5 = MyEncrypt::EncodeMD5String(Password);
  params.CopyPath = Path;
  params.CopyOwnerID = Owner;
  params.CopyRestoreFrom = From;
  return params;
}

TEST(RestorePasswordMemory, EachCopyIsAskedOnceAndAChangedPasswordIsAskedAgain) {
  TAnsweringAsker asker;
  TRestorePasswordMemory memory(asker);
  struct {
    const char *Case;
    TDecryptParams Params;
    std::deque<std::string> Answers;
    std::string Expected;
    bool IsAsked;
  } cases[] = {
      {"first restore of the copy asks", Copy("/home/ann", "/media/usb", "secret"), {"secret"},
       "secret", true},
      {"the next restore of it does not", Copy("/home/ann", "/media/usb", "secret"), {}, "secret",
       false},
      {"the same path in another destination is another copy",
       Copy("/home/ann", "/media/disk", "other"), {"other"}, "other", true},
      {"the same path of another owner is another copy",
       Copy("/home/ann", "/media/usb", "bobs", "PCBOB002"), {"bobs"}, "bobs", true},
      {"a cancelled question keeps nothing", Copy("/home/eve", "/media/usb", "eve"), {}, "", true},
      {"so it is asked again", Copy("/home/eve", "/media/usb", "eve"), {"eve"}, "eve", true},
      {"a copy whose password changed asks again", Copy("/home/ann", "/media/usb", "newer"),
       {"newer"}, "newer", true},
      {"and keeps the new one", Copy("/home/ann", "/media/usb", "newer"), {}, "newer", false},
      {"an answer that does not open the copy is not kept",
       Copy("/home/zed", "/media/usb", "zed"), {"wrong"}, "wrong", true},
      {"so it is asked again", Copy("/home/zed", "/media/usb", "zed"), {"zed"}, "zed", true},
      {"a question without its copy always asks", Copy("", "/media/usb", "secret"), {"secret"},
       "secret", true},
      {"every time", Copy("", "/media/usb", "secret"), {"secret"}, "secret", true},
  };
  for (auto &c : cases) {
    asker.Asked.clear();
    // Replaces the queue, so an answer left unused by an earlier row cannot serve this one.
    asker.Answers = c.Answers;
    EXPECT_EQ(memory.getPassword(c.Params), c.Expected) << c.Case;
    EXPECT_EQ(asker.Asked.size(), c.IsAsked ? 1u : 0u) << c.Case;
  }

  memory.Clear();
  asker.Asked.clear();
  // "newer" was kept by the rows above, so without Clear the next call would return it with no
  // question.
  asker.Answers = {"newer"};
  EXPECT_EQ(memory.getPassword(Copy("/home/ann", "/media/usb", "newer")), "newer");
  EXPECT_EQ(asker.Asked.size(), 1u) << "cleared, every copy asks again";
}

} // namespace
} // namespace vm
