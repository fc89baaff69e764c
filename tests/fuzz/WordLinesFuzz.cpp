// The document text answer of the holding computer: its lines, read up to
// the end line within the text bound. The peer's side of a socket pair
// writes the input and ends.

#include "network/EditionNotices.h"
#include "network/LineLog.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"
#include "network/TcpSocket.h"
#include "restore/RestoreJobInfo.h"
#include "restore/RestorePreviewApi.h"
#include "restore/RestorePreviewHandle.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include <string_view>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace vm::fuzz::word_lines {

namespace {

class TNoEditionNotices final : public TEditionNotices {
public:
  void ShowExistOldEdition(const std::string &, bool) override {}
  void RemoveItem(const std::string &) override {}
};

// Writes the input and ends its side; stops when the reader has gone.
void WritePeer(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  ::shutdown(fd, SHUT_WR);
}

} // namespace

int FuzzOne(const uint8_t *Data, size_t Size) {
  static TNetworkSettings settings;
  static TNetworkTimings timings;
  static TLineLog lineLog;
  static TNoEditionNotices notices;
  static const TSocketSetup setup{settings, timings, lineLog, notices};
  int fds[2];
  FuzzCheck(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "no socket pair");
  std::thread peer(WritePeer, fds[1],
                   std::string_view(reinterpret_cast<const char *>(Data), Size));
  {
    TTcpSocket socket(setup, fds[0]);
    TNetworkRestorePreviewInfo info;
    info.RestorePath = "/docs/letter.docx";
    TNetworkPreviewReader reader;
    reader.SetRestorePreviewInfo(info);
    reader.SetTcpSocket(&socket);
    const std::optional<std::string> text = reader.ReadWordPreview();
    FuzzCheck(!text || text->size() <= kPreviewTextReceiveLimit, "a document text over its bound");
    FuzzCheck(text.has_value() == reader.getIsInStep(), "a lost answer kept in step");
    const std::string_view input(reinterpret_cast<const char *>(Data), Size);
    FuzzCheck(!text || input.find(PreviewWordEndLine) != std::string_view::npos,
              "a document text without its end line");
  } // the reader's side closes: a peer still writing stops
  peer.join();
  ::close(fds[1]);
  return 0;
}

std::vector<std::string> SeedCorpus() {
  const std::string end = std::string(PreviewWordEndLine) + "\r\n";
  return {
      "First paragraph\rSecond one\r\r\n" + end,
      end,
      "a line\r\nanother line\r\n" + end + "after the end\r\n",
      "no end line\r\n",
      std::string(5000, 'w') + "\r\n" + end,
      "cut in the middle of the end line\r\n<Vaultmoor_Wo",
  };
}

} // namespace vm::fuzz::word_lines
