#pragma once
// Signing up a new group with the maker's web service: one form post of
// the group name, the e-mail address and the group password. The password
// goes only into that post, never into a log, a trace or an error text.

#include "foundation/DebugThread.h"
#include "network/MyUrl.h"
#include "network/NetworkTimings.h"

#include <chrono>
#include <functional>
#include <string>

namespace vm {

enum class TSignupGroupAnswer {
  // No answer that counts: the request failed (no web-service address, no
  // connection, a time-out, an HTTP error status) or said something else.
  None,
  // The group name is taken.
  Exist,
  // The group was made.
  Completed,
};

class TSignupGroupHandle {
public:
  static constexpr const char *ExistAnswer = "exist";
  static constexpr const char *CompletedAnswer = "completed";
  // What the user is told when a sign-up cannot be sent.
  static constexpr const char *NoWebAddressText =
      "Group sign-up needs the web service address, which is not set.";

  // Timeout bounds the connect and, once connected, the answer (30 s by
  // default).
  TSignupGroupHandle(MyUrl Url, std::string GroupName, std::string Password, std::string Email,
                     std::chrono::milliseconds Timeout = TNetworkTimings().DirectoryRequestTimeout);

  // Posts the sign-up and waits for its answer; without a web-service
  // address nothing is sent. IsStopped, asked while the request runs, ends
  // it early as no answer.
  // The answer counts after the blanks and line ends at its ends are cut.
  TSignupGroupAnswer Update(const std::function<bool()> &IsStopped = {});
  bool IsWebAddressSet() const { return Url.IsSet(); }
  // Why the last Update had no answer, for a log; empty otherwise.
  const std::string &getError() const { return Error; }

private:
  const MyUrl Url;
  const std::string GroupName;
  const std::string Password;
  const std::string Email;
  const std::chrono::milliseconds Timeout;
  std::string Error;
};

// A sign-up on a thread of its own, so that the window that asks for it
// never waits: Start returns at once, the answer goes to OnDone on the
// job's thread (a window hands in a callback that passes it on to the UI
// thread). Why a sign-up had no answer goes to the day log. Freeing the
// job stops a request under way and waits for the thread; a stopped job
// does not call OnDone.
class TSignupGroupJob final : public TDebugThread {
public:
  using TOnDone = std::function<void(TSignupGroupAnswer Answer)>;
  TSignupGroupJob(TSignupGroupHandle Handle, TOnDone OnDone);
  ~TSignupGroupJob() override;

protected:
  void Execute() override;

private:
  TSignupGroupHandle Handle;
  const TOnDone OnDone;
};

} // namespace vm
