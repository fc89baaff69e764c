/*
 * Collects connection lines and thread data for a display that may or may not be present. As the
 * sink of the line log, TFrmDebugInfo wraps each line in a face change, whose Update later adds it
 * to the memo, and the memo tells its listener. Refresh takes the other path: it reads the thread
 * table on request and rebuilds the list.
 */
#include "app/FrmDebugInfo.h"

#include "foundation/DebugLock.h"
#include "network/TcpConn.h"

#include <algorithm>

namespace vm {

void TDebugLogMemo::Add(const std::string &Line) {
  // An overfull memo is emptied as a whole, not trimmed line by line. The listener hears of it
  // before the new line arrives, so that line survives as the first one.
  if (MemoLines.size() > MaxLines) {
    MemoLines.clear();
    if (OnChanged)
      OnChanged(true, {});
  }
  MemoLines.push_back(Line);
  if (OnChanged)
    OnChanged(false, Line);
}

void TDebugLogMemo::Clear() {
  MemoLines.clear();
  if (OnChanged)
    OnChanged(true, {});
}

std::string TDebugLogMemo::Text() const {
  std::string text;
  for (size_t i = 0; i < MemoLines.size(); ++i) {
    // Newlines go only between lines: "a" and "b" give "a\nb", and an empty memo gives an empty
    // string.
    if (i > 0)
      text += '\n';
    text += MemoLines[i];
  }
  return text;
}

void TFormLogAddFace::Update() {
  // The change holds no ownership of the memo, so one that runs after the memo is gone does
  // nothing.
  if (auto memo = Memo.lock())
    memo->Add(LogStr);
}

void TFormLogAddSendFace::Update() {
  if (auto memo = Memo.lock())
    memo->Add(LogStr);
}

std::string TFrmDebugInfo::getEditionNumber() { return std::to_string(ProtocolEdition); }

TFrmDebugInfo::TFrmDebugInfo(TLineLog &lineLog)
    : LineLog(lineLog),
      DebugList({{"Thread ID", [](const TDebugThreadRow &row) {
                    return TViewCell{std::to_string(row.ThreadId), -1, {}};
                  }},
                 {"Thread Name", [](const TDebugThreadRow &row) {
                    return TViewCell{row.ThreadName, -1, {}};
                  }}}) {
  LineLog.SetSink(this);
}

TFrmDebugInfo::~TFrmDebugInfo() {
  // The switches go off before the sink is withdrawn, and the log must not keep a pointer to this
  // object.
  LineLog.IsMarkReceive.store(false);
  LineLog.IsMarkSend.store(false);
  LineLog.SetSink(nullptr);
}

void TFrmDebugInfo::AddReceive(const std::string &Line) {
  TFaceChangeInfo::AddChange(std::make_unique<TFormLogAddFace>(ReceiveMemo, Line));
}

void TFrmDebugInfo::AddSend(const std::string &Line) {
  TFaceChangeInfo::AddChange(std::make_unique<TFormLogAddSendFace>(SendMemo, Line));
}

std::vector<TDebugThreadRow>
TFrmDebugInfo::getOrderedRows(const std::vector<TDebugThreadRow> &Rows) {
  std::vector<TDebugThreadRow> ordered;
  ordered.reserve(Rows.size());
  for (const auto &row : Rows) {
    // Each row goes in front of the first larger ID, so equal IDs keep their order: 7, 3, 7, 5
    // becomes 3, 5, 7, 7.
    const auto greater = std::find_if(ordered.begin(), ordered.end(), [&](const auto &shown) {
      return shown.ThreadId > row.ThreadId;
    });
    ordered.insert(greater, row);
  }
  return ordered;
}

void TFrmDebugInfo::Refresh(TDebugLock &Table) {
  ResultText = Table.TrackDebug();
  if (OnResultChanged)
    OnResultChanged();
  std::vector<TDebugThreadRow> rows;
  try {
    for (const auto &item : Table.getItems())
      rows.push_back({item.ThreadId, item.ThreadName});
  } catch (...) {
    // An error while reading the table ends the rebuild with what was read.
  }
  TViewNode *root = DebugList.Root();
  DebugList.ClearChildren(root);
  for (auto &row : getOrderedRows(rows)) {
    // The key has to be made before the row is moved into the list.
    std::string key = std::to_string(row.ThreadId);
    DebugList.Add(root, std::move(key), std::move(row));
  }
}

} // namespace vm
