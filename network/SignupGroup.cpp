/*
 * Posts a group sign-up and turns the reply into one of three answers, with the reason for a
 * missing answer kept in Error. The job runs that request on its own thread and hands the answer
 * to a callback.
 */
#include "network/SignupGroup.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyString.h"
#include "network/HttpClient.h"

namespace vm {

TSignupGroupHandle::TSignupGroupHandle(MyUrl Url, std::string GroupName, std::string Password,
                                       std::string Email, std::chrono::milliseconds Timeout)
    : Url(std::move(Url)), GroupName(std::move(GroupName)), Password(std::move(Password)),
      Email(std::move(Email)), Timeout(Timeout) {}

TSignupGroupAnswer TSignupGroupHandle::Update(const std::function<bool()> &IsStopped) {
  Error.clear();
  if (!Url.IsSet()) {
    Error = "no web-service address is set";
    return TSignupGroupAnswer::None;
  }
  THttpRequest request = THttpClient::FormRequest(
      Url.GroupSignupHandle(), {{"groupname", GroupName}, {"email", Email}, {"password", Password}});
  // The connect and the answer each get the full Timeout, so with 30 s a slow connect and a slow
  // answer together can take close to 60 s.
  request.ConnectTimeout = Timeout;
  request.ReadTimeout = Timeout;
  request.IsStopped = IsStopped;
  const THttpResponse response = THttpClient::Perform(request);
  if (!response.IsOK) {
    // The client's error names the address and the failure, never the body.
    Error = "group sign-up failed: " + response.Error;
    return TSignupGroupAnswer::None;
  }
  // The service may wrap its word in blanks and line ends.
  const std::string_view answer = MyString::TrimSpace(response.Body);
  // The whole trimmed text must match, case included: "exist" with a line end gives Exist, while
  // "Exist" falls through to None with an error.
  if (answer == ExistAnswer)
    return TSignupGroupAnswer::Exist;
  if (answer == CompletedAnswer)
    return TSignupGroupAnswer::Completed;
  Error = "group sign-up: the web service gave no known answer";
  return TSignupGroupAnswer::None;
}

TSignupGroupJob::TSignupGroupJob(TSignupGroupHandle Handle, TOnDone OnDone)
    : TDebugThread("TSignupGroupThread"), Handle(std::move(Handle)), OnDone(std::move(OnDone)) {}

TSignupGroupJob::~TSignupGroupJob() { Stop(); }

void TSignupGroupJob::Execute() {
  TDebugLock::Global().Debug("Signup Group");
  const TSignupGroupAnswer answer = Handle.Update([this] { return Terminated(); });
  // A stopped request comes back as None with an error, so this check keeps a cancelled sign-up
  // out of the log and away from OnDone.
  if (Terminated())
    return;
  if (!Handle.getError().empty())
    MyDayLog::WriteErrorLine(Handle.getError());
  if (OnDone)
    OnDone(answer);
}

} // namespace vm
