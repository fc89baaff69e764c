// "Join a Group" without a window: what each entry shows, the order of the
// checks of both pages, and sign-ups against a web service on loopback
// with the answer handed back to a UI thread of the test's own.

#include "network/JoinGroupInfo.h"

#include "backup/model/BackupItemDialogUtil.h"
#include "foundation/UiDispatcher.h"
#include "tests/support/FakeWebServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeWebServer;
using Texts = std::vector<std::string>;
using Control = TJoinGroupControl;
using Page = TJoinGroupPage;

// The dialog is given only the base address, so a request that arrives on this route shows that it
// added the path itself.
constexpr const char *SignupPath = "/RemoteGroupSignup.aspx";

// The test thread plays the UI thread: it runs what the sign-up posts,
// waiting for it within a bound.
class TWaitingDispatcher final : public TUiDispatcher {
public:
  // Called from the thread that ran the sign-up. It only queues the work, so nothing of the dialog
  // is touched until the test calls RunOne.
  void Post(std::function<void()> Work) override {
    {
      std::lock_guard guard(Lock);
      Pending.push_back(std::move(Work));
    }
    Posted.notify_all();
  }
  // Runs the oldest posted work on the calling thread, or returns false when none came in time.
  // The work is taken out under the lock but run after it is released, so it may itself call Post
  // without a deadlock.
  bool RunOne(std::chrono::milliseconds Wait = 10s) {
    std::function<void()> work;
    {
      std::unique_lock guard(Lock);
      // The predicate covers work that was posted before the wait began as well as wakeups without
      // cause.
      if (!Posted.wait_for(guard, Wait, [&] { return !Pending.empty(); }))
        return false;
      work = std::move(Pending.front());
      Pending.pop_front();
    }
    work();
    return true;
  }
  // True once something waits to be run; runs nothing.
  bool WaitPosted(std::chrono::milliseconds Wait = 10s) {
    std::unique_lock guard(Lock);
    return Posted.wait_for(guard, Wait, [&] { return !Pending.empty(); });
  }

private:
  std::mutex Lock;
  std::condition_variable Posted;
  std::deque<std::function<void()>> Pending;
};

// Notes each call as one string, so that a single comparison checks the kind, the text, the number
// and the order of the messages. The lists have no lock: the calls have to come on the test
// thread, where RunOne runs the posted answers.
class TRecordingActions final : public TJoinGroupActions {
public:
  void ShowWarnning(const std::string &Text) override { Shown.push_back("Warning: " + Text); }
  void ShowOk(const std::string &Text) override { Shown.push_back("OK: " + Text); }
  void JoinAGroup(const std::string &GroupName, const std::string &Password) override {
    Joined.push_back(GroupName + "/" + Password);
  }
  Texts Shown;
  Texts Joined;
};

class JoinGroupInfo : public ::testing::Test {
protected:
  // Replaces the dialog under test. An empty Base stands for a web service address that is not
  // set. Runner and Actions stay the same, so what was recorded before is kept.
  void Make(const std::string &Base, std::chrono::milliseconds Timeout = 10s) {
    Info = std::make_unique<TJoinGroupInfo>(MyUrl(Base), Runner, Actions, Timeout);
    Info->SetOnChanged([this] { ++ChangeCount; });
  }
  // Gives the sign-up route a fixed answer and builds a dialog that points to it. The route is
  // registered before the server starts.
  void Answer(int Status, const std::string &Body) {
    Web.Post(SignupPath, [Status, Body](const httplib::Request &, httplib::Response &res) {
      res.status = Status;
      res.set_content(Body, "text/plain");
    });
    Web.Start();
    Make(Web.BaseUrl());
  }
  // The page is shown first because ShowSignUpGroup sets the name field; the other fields are
  // filled in afterwards. The default name and password hold characters that a form body must
  // encode.
  void FillSignup(const std::string &Name = "a&b=c", const std::string &Password = "pass word") {
    Info->ShowSignUpGroup(Name);
    Info->Fields.SignEmail = "ann@example.com";
    Info->Fields.SignPassword = Password;
    Info->Fields.SignPassword2 = Password;
  }

  TFakeWebServer Web;
  TWaitingDispatcher Dispatcher;
  TRecordingActions Actions;
  // Members go in reverse order: the dialog first, then the runner it uses, then the dispatcher
  // the runner posts to. Keep the declarations in this order.
  TSignupGroupJobRunner Runner{Dispatcher};
  std::unique_ptr<TJoinGroupInfo> Info;
  int ChangeCount = 0;
};

TEST_F(JoinGroupInfo, EachEntryShowsItsPageFieldsAndFocus) {
  struct TCase {
    const char *Entry;
    std::function<void(TJoinGroupInfo &)> Show;
    Page ExpectedPage;
    // The lists fill the fields in their order: group name, password, sign-up name, sign-up email.
    // The two sign-up passwords are left out and are not compared.
    TJoinGroupFields Expected;
    Control ExpectedFocus;
  } cases[] = {
      {"ShowJobaGroup", [](TJoinGroupInfo &i) { i.ShowJobaGroup(); }, Page::JoinGroup,
       {"", "", "old sign", "old@x.org"}, Control::edtGroupName},
      {"ShowSignUpGroup name", [](TJoinGroupInfo &i) { i.ShowSignUpGroup("Team"); },
       Page::SignupGroup, {"old group", "old pw", "Team", "old@x.org"}, Control::edtSignEmail},
      {"ShowSignUpGroup empty", [](TJoinGroupInfo &i) { i.ShowSignUpGroup(""); },
       Page::SignupGroup, {"old group", "old pw", "", "old@x.org"}, Control::edtSignName},
      {"ShowResetPassword", [](TJoinGroupInfo &i) { i.ShowResetPassword("Team"); },
       Page::JoinGroup, {"Team", "", "old sign", "old@x.org"}, Control::edtPassword},
      {"ShowGroupNotExist", [](TJoinGroupInfo &i) { i.ShowGroupNotExist("Team", "pw"); },
       Page::JoinGroup, {"Team", "pw", "old sign", "old@x.org"}, Control::edtPassword},
  };
  Make("");
  for (const auto &c : cases) {
    // Hides the dialog and then selects the page that is not expected, so the entry under test has
    // to show the window and switch the page itself.
    Info->btnCancelClick();
    Info->PcMainPageChange(c.ExpectedPage == Page::JoinGroup ? Page::SignupGroup
                                                            : Page::JoinGroup);
    // Old values in the fields tell apart what an entry overwrites, what it clears and what it
    // leaves. ShowResetPassword, for example, must replace "old group", empty "old pw" and keep
    // "old sign".
    Info->Fields = {"old group", "old pw", "old sign", "old@x.org"};
    // The control alone can't show that focus was asked for again: the last two cases both expect
    // edtPassword. The count has to grow for every entry.
    const int focusCount = Info->getFocusCount();
    c.Show(*Info);
    EXPECT_TRUE(Info->getIsShown()) << c.Entry;
    EXPECT_EQ(Info->getPage(), c.ExpectedPage) << c.Entry;
    EXPECT_EQ(Info->Fields.GroupName, c.Expected.GroupName) << c.Entry;
    EXPECT_EQ(Info->Fields.Password, c.Expected.Password) << c.Entry;
    EXPECT_EQ(Info->Fields.SignName, c.Expected.SignName) << c.Entry;
    EXPECT_EQ(Info->Fields.SignEmail, c.Expected.SignEmail) << c.Entry;
    EXPECT_EQ(Info->getFocus(), c.ExpectedFocus) << c.Entry;
    EXPECT_GT(Info->getFocusCount(), focusCount) << c.Entry;
  }
  EXPECT_EQ(Actions.Shown, Texts{});
}

TEST_F(JoinGroupInfo, ThePagesHaveTheirCaptionsAndHeights) {
  Make("");
  EXPECT_EQ(Info->getPage(), Page::JoinGroup);
  EXPECT_STREQ(Info->getCaption(), "Join a Group");
  EXPECT_EQ(Info->getHeight(), 180);
  Info->Label3Click();
  EXPECT_EQ(Info->getPage(), Page::SignupGroup);
  EXPECT_STREQ(Info->getCaption(), "Sign Up a Group");
  EXPECT_EQ(Info->getHeight(), 200);
  // Goes back to the first page, so that the link has a page to switch from.
  Info->PcMainPageChange(Page::JoinGroup);
  Info->lkCreateGroupLinkClick();
  EXPECT_EQ(Info->getPage(), Page::SignupGroup);
  EXPECT_GT(ChangeCount, 0);
}

TEST_F(JoinGroupInfo, OkChecksNameThenPasswordThenJoinsAndCloses) {
  // With both fields empty only the name is complained about, which fixes the order of the checks.
  // The fourth password holds ä as the UTF-8 bytes C3 A4 and is refused for not being ASCII.
  struct TCase {
    std::string Name;
    std::string Password;
    Texts Shown;
    Texts Joined;
  } cases[] = {
      {"", "", {"Warning: Please input Group Name"}, {}},
      {"", "pw", {"Warning: Please input Group Name"}, {}},
      {"Team", "", {"Warning: Please input Password"}, {}},
      {"Team", "p\xC3\xA4ss", {std::string("Warning: ") + BackupPasswordUtil::NotAsciiText}, {}},
      {"Team", "pw", {}, {"Team/pw"}},
  };
  Make("");
  for (const auto &c : cases) {
    Actions.Shown.clear();
    Actions.Joined.clear();
    Info->ShowJobaGroup();
    Info->Fields.GroupName = c.Name;
    Info->Fields.Password = c.Password;
    Info->btnOKClick();
    EXPECT_EQ(Actions.Shown, c.Shown) << c.Name << " " << c.Password;
    EXPECT_EQ(Actions.Joined, c.Joined) << c.Name << " " << c.Password;
    // A warning leaves the dialog open for another try; only a join closes it.
    EXPECT_EQ(Info->getIsShown(), c.Joined.empty()) << c.Name << " " << c.Password;
  }
}

// Each row passes the checks before its own, so the table fixes their order: name, email present,
// email form, password present, passwords equal, allowed characters. An empty password beside "pw"
// is reported as missing, not as a mismatch. The last check refuses a tab as well as ä, so it
// covers more than bytes above 127.
TEST_F(JoinGroupInfo, SignUpShowsOnlyTheFirstFailingCheckAndSendsNothing) {
  struct TCase {
    TJoinGroupFields Fields;
    std::string Shown;
  } cases[] = {
      {{"", "", "", "", "", ""}, TJoinGroupInfo::NoGroupNameText},
      {{"", "", "G", "", "", ""}, TJoinGroupInfo::NoEmailText},
      {{"", "", "G", "ann@x", "pw", "pw"}, TJoinGroupInfo::BadEmailText},
      {{"", "", "G", "@example.com", "pw", "pw"}, TJoinGroupInfo::BadEmailText},
      {{"", "", "G", "ann@example.com", "", "pw"}, TJoinGroupInfo::NoPasswordText},
      {{"", "", "G", "ann@example.com", "pw", "pW"}, TJoinGroupInfo::NotMatchedText},
      {{"", "", "G", "ann@example.com", "pw\t", "pw\t"}, BackupPasswordUtil::NotAsciiText},
      {{"", "", "G", "ann@example.com", "p\xC3\xA4", "p\xC3\xA4"},
       BackupPasswordUtil::NotAsciiText},
  };
  // The server is up and would accept a sign-up, so a count of 0 at the end shows that the checks
  // held the request back.
  Answer(200, "completed");
  for (const auto &c : cases) {
    Actions.Shown.clear();
    Info->ShowSignUpGroup("");
    // Set after the page is shown, because ShowSignUpGroup writes the name field.
    Info->Fields = c.Fields;
    Info->btnSignOKClick();
    EXPECT_EQ(Actions.Shown, Texts{"Warning: " + c.Shown}) << c.Fields.SignEmail;
    EXPECT_TRUE(Info->getIsSignUpEnabled());
  }
  EXPECT_EQ(Web.AskedCount(), 0);
  EXPECT_EQ(Actions.Joined, Texts{});
}

TEST_F(JoinGroupInfo, WithoutAWebServiceAddressSignUpWarnsAndConnectsNowhere) {
  Answer(200, "completed");
  // The same dialog with no base address.
  Make("");
  FillSignup();
  Info->btnSignOKClick();
  EXPECT_EQ(Actions.Shown,
            Texts{"Warning: Group sign-up needs the web service address, which is not set."});
  EXPECT_TRUE(Info->getIsSignUpEnabled());
  // Nothing can signal that no work will come, so the test waits a short time and expects RunOne
  // to give up.
  EXPECT_FALSE(Dispatcher.RunOne(100ms)) << "no sign-up ran";
  EXPECT_EQ(Web.AskedCount(), 0);
}

TEST_F(JoinGroupInfo, ACompletedSignUpJoinsTheNewGroupFromTheJoinPage) {
  // The line end must be trimmed before the answer is compared, or this would not count as
  // completed.
  Answer(200, "completed\r\n");
  FillSignup();
  Info->btnSignOKClick();
  EXPECT_FALSE(Info->getIsSignUpEnabled()) << "until the answer is back";
  // The answer can't have been handled yet, since it waits in the dispatcher until RunOne. This
  // click therefore meets a sign-up that is still running and must be ignored.
  Info->btnSignOKClick();
  ASSERT_TRUE(Dispatcher.RunOne());
  const auto seen = Web.Requests();
  ASSERT_EQ(seen.size(), 1u) << "a second click while it ran sent nothing";
  // The name's & and = are sent as %26 and %3D. Unencoded, "a&b=c" would be read as the name "a"
  // and a further field b.
  EXPECT_EQ(seen[0].Body, "groupname=a%26b%3Dc&email=ann%40example.com&password=pass%20word");
  EXPECT_EQ(Actions.Shown,
            Texts{"OK: You have successfully signed up a remote network group account.\r\n"
                  "Please also run Vaultmoor program on other computers and join the network "
                  "group \"a&b=c\"."});
  // The password joined with is the one typed at sign-up; the user does not enter it again.
  EXPECT_EQ(Actions.Joined, Texts{"a&b=c/pass word"});
  EXPECT_EQ(Info->getPage(), Page::JoinGroup);
  EXPECT_EQ(Info->Fields.GroupName, "a&b=c");
  EXPECT_EQ(Info->Fields.Password, "pass word");
  EXPECT_FALSE(Info->getIsShown());
  EXPECT_TRUE(Info->getIsSignUpEnabled());
}

TEST_F(JoinGroupInfo, ATakenNameIsToldAndTheUserMayTryAgain) {
  // The spaces around the word must be trimmed before it is recognised.
  Answer(200, " exist ");
  FillSignup("Team");
  Info->btnSignOKClick();
  // Typing while it runs changes nothing of what is answered.
  Info->Fields.SignName = "Other";
  ASSERT_TRUE(Dispatcher.RunOne());
  // The message names "Team", the name that was sent, although the field already holds "Other".
  EXPECT_EQ(Actions.Shown, Texts{"Warning: Group name \"Team\" is exist."});
  EXPECT_EQ(Actions.Joined, Texts{});
  EXPECT_EQ(Info->getPage(), Page::SignupGroup);
  EXPECT_TRUE(Info->getIsShown());
  EXPECT_TRUE(Info->getIsSignUpEnabled());
  Info->btnSignOKClick();
  ASSERT_TRUE(Dispatcher.RunOne());
  // The second click led to a second request, so the button was usable again and not just reported
  // as enabled.
  EXPECT_EQ(Web.AskedCount(), 2);
}

TEST_F(JoinGroupInfo, AFailedOrStalledSignUpShowsNothingAndEnablesTheButtonAgain) {
  {
    // The body says completed but the status is 500: the status decides, and no group is joined.
    Answer(500, "completed");
    FillSignup();
    Info->btnSignOKClick();
    ASSERT_TRUE(Dispatcher.RunOne());
    EXPECT_EQ(Web.AskedCount(), 1);
  }
  EXPECT_EQ(Actions.Shown, Texts{});
  EXPECT_TRUE(Info->getIsSignUpEnabled());

  TFakeWebServer stalled;
  // Holds the answer back until Release, so the sign-up can end only by its own time limit.
  test::THeldAnswer held("completed");
  stalled.Post(SignupPath, held.Handler());
  stalled.Start();
  // A 300 ms limit keeps the test short; RunOne below waits up to 10 s for the failure to be
  // posted.
  Make(stalled.BaseUrl(), 300ms);
  FillSignup();
  Info->btnSignOKClick();
  EXPECT_FALSE(Info->getIsSignUpEnabled());
  ASSERT_TRUE(Dispatcher.RunOne());
  // Let go only after the dialog has dealt with the failure, so a late "completed" can't be what
  // ended the sign-up.
  held.Release();
  EXPECT_EQ(stalled.AskedCount(), 1);
  EXPECT_EQ(Actions.Shown, Texts{});
  EXPECT_EQ(Actions.Joined, Texts{});
  EXPECT_TRUE(Info->getIsSignUpEnabled());
  EXPECT_TRUE(Info->getIsShown());
}

// Both last fields press their page's button. With the name fields empty, a press shows up as the
// name warning and sends nothing.
TEST_F(JoinGroupInfo, EnterMovesToTheNextFieldOrPressesThePagesButton) {
  Make("");
  struct TCase {
    Control From;
    Control To;
  } moves[] = {
      {Control::edtGroupName, Control::edtPassword},
      {Control::edtSignName, Control::edtSignEmail},
      {Control::edtSignEmail, Control::edtSignPassword},
      {Control::edtSignPassword, Control::edtSignPassword2},
  };
  for (const auto &m : moves) {
    Info->EnterPressed(m.From);
    EXPECT_EQ(Info->getFocus(), m.To) << static_cast<int>(m.From);
  }
  Info->ShowJobaGroup();
  Info->EnterPressed(Control::edtPassword);
  EXPECT_EQ(Actions.Shown, Texts{"Warning: Please input Group Name"}) << "Enter pressed OK";
  // Both pages warn with the same text, so the first warning has to be cleared or the second press
  // would not be told apart.
  Actions.Shown.clear();
  Info->ShowSignUpGroup("");
  Info->EnterPressed(Control::edtSignPassword2);
  EXPECT_EQ(Actions.Shown, Texts{"Warning: Please input Group Name"}) << "Enter pressed Sign Up";
}

TEST_F(JoinGroupInfo, OnlyThePasswordFieldsAreMasked) {
  for (const auto control :
       {Control::edtGroupName, Control::edtPassword, Control::edtSignName, Control::edtSignEmail,
        Control::edtSignPassword, Control::edtSignPassword2})
    EXPECT_EQ(TJoinGroupInfo::IsMasked(control),
              control == Control::edtPassword || control == Control::edtSignPassword ||
                  control == Control::edtSignPassword2)
        << static_cast<int>(control);
}

// The inner block destroys the runner while its answer is still queued. The queued work outlives
// the runner and must find out, when it is run, that there is nobody left to answer.
TEST(SignupGroupJobRunner, AnAnswerPostedAfterTheRunnerWentIsDropped) {
  TFakeWebServer web;
  web.Post(SignupPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("completed", "text/plain");
  });
  web.Start();
  TWaitingDispatcher dispatcher;
  int answers = 0;
  {
    TSignupGroupJobRunner runner(dispatcher);
    runner.Start(TSignupGroupHandle(MyUrl(web.BaseUrl()), "g", "p", "e@example.com", 5s),
                 [&answers](TSignupGroupAnswer) { ++answers; });
    // The answer is posted but not run when the runner goes.
    ASSERT_TRUE(dispatcher.WaitPosted());
  }
  // The request did reach the server, so a count of 0 answers below means dropped and not never
  // sent.
  ASSERT_EQ(web.AskedCount(), 1);
  // Drains the queue. Even with a wait of 0 ms the predicate is checked, so work that is already
  // queued is run.
  while (dispatcher.RunOne(0ms)) {
  }
  EXPECT_EQ(answers, 0);
}

} // namespace
} // namespace vm
