#pragma once
// What the debug window shows, without its widgets: the activity report,
// the list of live worker threads, and the logs of lines received and
// sent on peer connections while their switches are on. The window's model
// is the line log's sink: a logged line reaches its memo only through the
// UI change queue. Lines come masked from the line log ("***" for the
// values of secret keys).

#include "foundation/ChangeInfo.h"
#include "foundation/ViewModel.h"
#include "network/LineLog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TDebugLock;

// One log memo. Past MaxLines lines the next line clears it first, so it
// never holds more than MaxLines + 1.
class TDebugLogMemo {
public:
  static constexpr size_t MaxLines = 1000;

  void Add(const std::string &Line);
  void Clear();
  const std::vector<std::string> &Lines() const { return MemoLines; }
  // The lines joined by "\n".
  std::string Text() const;

  // Told after each change: cleared (then Line is empty) or a line added.
  std::function<void(bool IsCleared, const std::string &Line)> OnChanged;

private:
  std::vector<std::string> MemoLines;
};

// A line for the received log.
class TFormLogAddFace final : public TFaceChangeInfo {
public:
  TFormLogAddFace(std::weak_ptr<TDebugLogMemo> Memo, std::string LogStr)
      : Memo(std::move(Memo)), LogStr(std::move(LogStr)) {}
  void Update() override;

private:
  std::weak_ptr<TDebugLogMemo> Memo;
  std::string LogStr;
};

// A line for the sent log.
class TFormLogAddSendFace final : public TFaceChangeInfo {
public:
  TFormLogAddSendFace(std::weak_ptr<TDebugLogMemo> Memo, std::string LogStr)
      : Memo(std::move(Memo)), LogStr(std::move(LogStr)) {}
  void Update() override;

private:
  std::weak_ptr<TDebugLogMemo> Memo;
  std::string LogStr;
};

struct TDebugThreadRow {
  uint32_t ThreadId = 0;
  std::string ThreadName;
};

class TFrmDebugInfo final : public TLineLogSink {
public:
  // The edition shown beside "ConnEdition".
  static std::string getEditionNumber();

  // Becomes the sink of LineLog until it is freed.
  explicit TFrmDebugInfo(TLineLog &LineLog);
  ~TFrmDebugInfo() override;
  TFrmDebugInfo(const TFrmDebugInfo &) = delete;
  TFrmDebugInfo &operator=(const TFrmDebugInfo &) = delete;

  // The two switches; read by the network threads at every line.
  void SetMarkReceive(bool IsMark) { LineLog.IsMarkReceive.store(IsMark); }
  void SetMarkSend(bool IsMark) { LineLog.IsMarkSend.store(IsMark); }
  bool IsMarkReceive() const { return LineLog.IsMarkReceive.load(); }
  bool IsMarkSend() const { return LineLog.IsMarkSend.load(); }

  // "Refresh": the activity report, then the thread list in ascending
  // thread-ID order. The table is copied under its lock; the list is
  // filled after it is let go.
  void Refresh(TDebugLock &Table);

  void ClearReceive() { ReceiveMemo->Clear(); }
  void ClearSend() { SendMemo->Clear(); }

  const std::string &getResult() const { return ResultText; }
  // Told after Refresh changed the activity report.
  std::function<void()> OnResultChanged;
  TDebugLogMemo &getReceiveMemo() { return *ReceiveMemo; }
  TDebugLogMemo &getSendMemo() { return *SendMemo; }
  TViewTree<TDebugThreadRow> &getDebugList() { return DebugList; }

  // From the network threads.
  void AddReceive(const std::string &Line) override;
  void AddSend(const std::string &Line) override;

  // Rows with each inserted before the first row whose ID is greater.
  static std::vector<TDebugThreadRow> getOrderedRows(const std::vector<TDebugThreadRow> &Rows);

private:
  TLineLog &LineLog;
  std::shared_ptr<TDebugLogMemo> ReceiveMemo = std::make_shared<TDebugLogMemo>();
  std::shared_ptr<TDebugLogMemo> SendMemo = std::make_shared<TDebugLogMemo>();
  std::string ResultText;
  TViewTree<TDebugThreadRow> DebugList;
};

} // namespace vm
