/*
 * Holds one process-wide slot for each interface that the backup operations announce through, and
 * for the sink they post UI and XML changes to. Install stores a plain pointer in the slot, and
 * Current answers that object, or a fallback built here while the slot is null, so callers need no
 * null test. A slot does not own what it points to: the installer keeps the object alive and
 * installs null before destroying it. The sink differs in that its fallback is the base class
 * itself, which does the real work of queueing changes.
 */
#include "backup/model/MyBackupEventInfo.h"

#include "foundation/MyXmlUtil.h"

#include <atomic>

namespace vm {

namespace {

// BackupCompleted is not overridden because the interface already gives it an empty body.
class TLocalBackupEventStandIn final : public TLocalBackupEvent {
public:
  void AddDesPath(const std::string &) override {}
  void RemoveDesPath(const std::string &) override {}
  void RemoveBackupItem(const std::string &, const std::string &) override {}
  void CopyHeld(const TBackupCompletedEventParams &) override {}
};

// Before the network node is made and after it is gone (and in a program
// without one) there is no group link to a storage computer: a removal and
// a completed run are told to nobody. A stand-in by intent; the node's
// announcer (TNetworkBackupEventLink) replaces it while the node stands.
class TNetworkBackupEventStandIn final : public TNetworkBackupEvent {
public:
  void RemoveBackupItem(const std::string &, const std::string &) override {}
  void BackupCompleted(const TBackupCompletedEventParams &) override {}
  void CopyHeld(const TBackupCompletedEventParams &) override {}
};

class TNetPcInfoReaderStandIn final : public TNetPcInfoReader {
public:
  // The ID doubles as the name, so a text built from it still tells computers apart.
  std::string ReadName(const std::string &PcID) override { return PcID; }
  bool ReadIsLanPc(const std::string &) override { return true; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return {}; }
};

class TNetworkErrorStatusStandIn final : public TNetworkErrorStatus {
public:
  void HideError() override {}
};

// Both statics live inside functions, so they are built at first use and can be reached from other
// static initialisers. The atomic covers the pointer, not the lifetime of the object behind it.
template <class TBase, class TStandIn> struct TInstalled {
  static std::atomic<TBase *> &Slot() {
    static std::atomic<TBase *> slot{nullptr};
    return slot;
  }
  static TBase &Get() {
    static TStandIn standIn;
    // Loaded once, so the test and the dereference use the same pointer even when another thread
    // installs in between.
    TBase *installed = Slot().load();
    return installed ? *installed : standIn;
  }
};

using TLocalSlot = TInstalled<TLocalBackupEvent, TLocalBackupEventStandIn>;
using TNetworkSlot = TInstalled<TNetworkBackupEvent, TNetworkBackupEventStandIn>;
using TPcSlot = TInstalled<TNetPcInfoReader, TNetPcInfoReaderStandIn>;
using TErrorSlot = TInstalled<TNetworkErrorStatus, TNetworkErrorStatusStandIn>;
using TSinkSlot = TInstalled<TBackupChangeSink, TBackupChangeSink>;

} // namespace

void TLocalBackupEvent::Install(TLocalBackupEvent *Event) { TLocalSlot::Slot().store(Event); }
TLocalBackupEvent &TLocalBackupEvent::Current() { return TLocalSlot::Get(); }

void TNetworkBackupEvent::Install(TNetworkBackupEvent *Event) {
  TNetworkSlot::Slot().store(Event);
}
TNetworkBackupEvent &TNetworkBackupEvent::Current() { return TNetworkSlot::Get(); }

void TNetPcInfoReader::Install(TNetPcInfoReader *Reader) { TPcSlot::Slot().store(Reader); }
TNetPcInfoReader &TNetPcInfoReader::Current() { return TPcSlot::Get(); }

void TNetworkErrorStatus::Install(TNetworkErrorStatus *Status) {
  TErrorSlot::Slot().store(Status);
}
TNetworkErrorStatus &TNetworkErrorStatus::Current() { return TErrorSlot::Get(); }

void TBackupChangeSink::AddFace(std::unique_ptr<TFaceChangeInfo> Change) {
  TFaceChangeInfo::AddChange(std::move(Change));
}

void TBackupChangeSink::AddXml(std::unique_ptr<TXmlChangeInfo> Change) {
  TXmlChangeInfo::AddChange(std::move(Change));
}

// Goes through the virtual AddXml, so a sink that overrides that method also receives the save
// request, behind the changes posted before it.
void TBackupChangeSink::SaveXmlSoon() { AddXml(MyXmlSaveAutoApi::NewSaveSoonChange()); }

void TBackupChangeSink::Install(TBackupChangeSink *Sink) { TSinkSlot::Slot().store(Sink); }
TBackupChangeSink &TBackupChangeSink::Current() { return TSinkSlot::Get(); }

} // namespace vm
