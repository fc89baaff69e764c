#pragma once
// The debug window's logs of lines received and sent. Each has a switch
// the window sets from any thread; while a switch is on, every line read
// by a reader without a limit of its own (received) and every line a value
// is sent in (sent) goes to the sink, with the values of secret keys
// ("SecurityID", "Password", "CloudIDNumMD5", "CloudIDNumber") as "***".
// Until the debug window exists the sink is the day log, as peer lines.

#include <atomic>
#include <string>
#include <string_view>

namespace vm {

class TLineLogSink {
public:
  virtual ~TLineLogSink() = default;
  virtual void AddReceive(const std::string &Line) = 0;
  virtual void AddSend(const std::string &Line) = 0;
};

class TLineLog {
public:
  TLineLog();
  // Nothing puts back the day log.
  void SetSink(TLineLogSink *Sink);

  std::atomic<bool> IsMarkReceive{false};
  std::atomic<bool> IsMarkSend{false};

  void Received(std::string_view Line);
  void Sent(std::string_view Line);

  // The line with the values of secret keys as "***", in an envelope and
  // in the body it carries; a line naming a secret key that cannot be read
  // as JSON is "***" as a whole.
  static std::string MaskSecrets(std::string_view Line);

private:
  std::atomic<TLineLogSink *> Sink;
};

} // namespace vm
