/*
 * Hands received and sent lines to a replaceable sink, with secret values masked first. Received
 * and Sent look at their switch before masking, so a line is not parsed while its switch is off.
 * MaskSecrets searches for the secret names as plain text, and only a line that contains one is
 * read as JSON and rebuilt.
 */
#include "network/LineLog.h"

#include "foundation/DayLog.h"
#include "network/WireJson.h"

#include <array>

namespace vm {

namespace {

constexpr std::array<std::string_view, 4> SecretKeys = {"SecurityID", "Password", "CloudIDNumMD5",
                                                        "CloudIDNumber"};
constexpr const char *Masked = "***";

bool IsSecretKey(std::string_view key) {
  for (auto secret : SecretKeys)
    if (key == secret)
      return true;
  return false;
}

bool NamesSecret(std::string_view text) {
  for (auto secret : SecretKeys)
    if (text.find(secret) != std::string_view::npos)
      return true;
  return false;
}

// The members of a flat object with secret values masked; nothing when
// the text is no such object.
std::optional<std::string> MaskObject(const std::string &text) {
  auto members = MyWireJson::ReadObject(text);
  if (!members)
    return std::nullopt;
  bool isEnvelope = false;
  bool isSecretEnvelope = false;
  // A pass of its own, because MsgStr may stand before MsgType in the object.
  for (const auto &[name, value] : *members)
    if (name == "MsgType") {
      isEnvelope = true;
      isSecretEnvelope = IsSecretKey(value);
    }
  for (auto &[name, value] : *members) {
    // With MsgType "Password" the whole MsgStr is the secret and becomes "***". With another type,
    // a MsgStr of {"Password":"p"} is masked by the recursion and keeps its other members.
    if (IsSecretKey(name) || (isSecretEnvelope && name == "MsgStr")) {
      value = Masked;
    } else if (isEnvelope && name == "MsgStr" && NamesSecret(value)) {
      auto body = MaskObject(value);
      value = body ? *body : Masked;
    }
  }
  return MyWireJson::getObject(*members);
}

class TDayLogSink final : public TLineLogSink {
public:
  void AddReceive(const std::string &Line) override { MyDayLog::WritePeerLine("received: " + Line); }
  void AddSend(const std::string &Line) override { MyDayLog::WritePeerLine("sent: " + Line); }
};

TDayLogSink DayLogSink;

} // namespace

TLineLog::TLineLog() : Sink(&DayLogSink) {}

// A thread may have loaded the old sink just before the change, so that sink must stay alive until
// such calls have returned.
void TLineLog::SetSink(TLineLogSink *sink) { Sink = sink ? sink : &DayLogSink; }

void TLineLog::Received(std::string_view Line) {
  if (IsMarkReceive)
    Sink.load()->AddReceive(MaskSecrets(Line));
}

void TLineLog::Sent(std::string_view Line) {
  if (IsMarkSend)
    Sink.load()->AddSend(MaskSecrets(Line));
}

std::string TLineLog::MaskSecrets(std::string_view Line) {
  if (!NamesSecret(Line))
    return std::string(Line);
  auto masked = MaskObject(std::string(Line));
  return masked ? *masked : Masked;
}

} // namespace vm
