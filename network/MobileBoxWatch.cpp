/*
 * Joins a folder watcher and a system watcher into one stream of change lines. Folder events are
 * first checked for repeats and then turned into text, while system lines arrive as text already;
 * both end in Deliver, which has the last say before Send.
 */
#include "network/MobileBoxWatch.h"

namespace vm {

// Members are built in the order they are declared, so Notify reads Folder and Log before System
// moves them away. Declaring System first would hand Notify moved-from values.
TMobileBoxWatch::TMobileBoxWatch(std::string Folder, TSend Send, TLog Log, const TClock &Clock,
                                 TMobileBoxWatchSetup Setup)
    : Send(std::move(Send)), Clock(Clock),
      Notify(Folder, [this](const TFileNotifyEvent &Event) { FileChange(Event); }, Log,
             Setup.FolderTimings),
      System(std::move(Folder), [this](const std::string &Line) { SystemChange(Line); },
             std::move(Log), Clock, std::move(Setup.System), Setup.SystemTimings) {}

// The watchers' callbacks use this object, so both must have stopped before its members are
// destroyed.
TMobileBoxWatch::~TMobileBoxWatch() { Stop(); }

void TMobileBoxWatch::Start() {
  Notify.Start();
  System.Start();
}

void TMobileBoxWatch::Stop() {
  Notify.StopNotify();
  System.StopWatch();
}

std::optional<std::string> TMobileBoxWatch::getLine(const TFileNotifyEvent &Event,
                                                    const TClock &Clock) {
  using K = TFileNotifyKind;
  switch (Event.Kind) {
  case K::Create:
  case K::Update:
  case K::RenameItem: {
    const std::string &path = Event.Kind == K::RenameItem ? Event.NewPath : Event.Path;
    // A renamed file is read at its new path. Deletes and folder changes other than UpdateDir need
    // only the paths in the event.
    const std::optional<TMobileFileStamp> stamp = MobileChangeLine::ReadFileStamp(path);
    if (!stamp)
      return std::nullopt;
    if (Event.Kind == K::Create)
      return MobileChangeLine::Create(path, *stamp);
    if (Event.Kind == K::Update)
      return MobileChangeLine::UpdateItem(path, *stamp);
    return MobileChangeLine::RenameItem(Event.Path, Event.NewPath, *stamp);
  }
  case K::Delete:
    return MobileChangeLine::Delete(Event.Path);
  case K::MkDir:
    return MobileChangeLine::Mkdir(Event.Path);
  case K::RmDir:
    return MobileChangeLine::Rmdir(Event.Path);
  case K::RenameFolder:
    return MobileChangeLine::RenameFolder(Event.Path, Event.NewPath);
  case K::Attributes:
    return MobileChangeLine::Attributes(Event.Path);
  case K::UpdateDir:
    return MobileUpdateDirUtil::ReadLine(Event.Path, Clock);
  }
  return std::nullopt;
}

void TMobileBoxWatch::FileChange(const TFileNotifyEvent &Event) {
  // Both paths are part of the comparison: renames from a to b and from a to c give "a|b" and
  // "a|c", so the second is no repeat.
  if (Repeat.IsRepeat(FileNotifyKindName(Event.Kind), Event.Path + "|" + Event.NewPath))
    return;
  if (const std::optional<std::string> line = getLine(Event, Clock))
    Deliver(*line);
}

void TMobileBoxWatch::SystemChange(const std::string &Line) {
  // A system line names its event and path whole.
  if (!Repeat.IsRepeat(Line, {}))
    Deliver(Line);
}

void TMobileBoxWatch::Deliver(const std::string &Line) {
  // Send may be empty, and calling an empty std::function throws.
  if (!MobileChangeLine::IsReceivingLine(Line) && Send)
    Send(Line);
}

} // namespace vm
