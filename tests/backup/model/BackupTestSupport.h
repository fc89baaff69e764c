/*
 * Registers one object as the process-wide receiver of what the backup APIs post and ask, so a
 * test can watch and drive them by hand. An operation hands its change to the sink, which first
 * writes a journal line with the change's class name and a snapshot of the model, then queues the
 * change. The queued change runs when the test runs the queues, and RunAll applies view changes
 * before store changes. One world may exist at a time, because its destructor clears the same
 * registrations that its constructor sets.
 */
#pragma once
// A backup world for tests: a store in a temporary folder, the model and
// the views, and recording stand-ins for the change queues and for what
// lies outside the backup domain. Posted changes are kept in posting order
// and run by hand: faces on this thread as the UI thread, XML changes under
// the store's lock.

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/MyBackupRoots.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/Clock.h"
#include "tests/support/TempFolder.h"

#include <cxxabi.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace vm::test {

// Falls back to the mangled name when demangling fails. One leading "vm::" is cut, so vm::TFoo
// becomes "TFoo" and vm::test::TFoo becomes "test::TFoo".
inline std::string ClassName(const std::type_info &type) {
  int status = 0;
  char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  // The demangler returns a malloc buffer that the caller owns. It is freed after text has copied
  // it, and freeing null is harmless.
  std::free(name);
  if (text.rfind("vm::", 0) == 0)
    text = text.substr(4);
  return text;
}

// One line per posted change or announcement, with what the model looked
// like at that moment.
struct TJournalLine {
  std::string What;
  // Taken while the change is being posted, so before that change's Update has run.
  std::string Model;
};

// Destinations come first, then the items of the local ones, then those of the network ones. A
// store with one item may give "L /u; I /a st2,1,0 now0 enc0 kd14 in0 ex0; limit0,0", where kd14
// is the keep-deleted flag 1 followed by a count of 4. Filters appear as counts, so swapping one
// mask for another leaves the text unchanged.
inline std::string ModelSnapshot() {
  std::ostringstream out;
  for (const auto &des : DesItemInfoReadUtil::ReadLocaDesList())
    out << "L " << des << ";";
  for (const auto &des : DesItemInfoReadUtil::ReadNetworkDesList())
    out << "N " << des << ";";
  auto items = [&](const std::string &des) {
    for (const auto &path : DesItemInfoReadUtil::ReadBackupList(des)) {
      // An item without a config still prints its path, so it is not lost from the snapshot.
      auto config = BackupItemInfoReadUtil::ReadConfigInfo(des, path);
      out << " I " << path;
      if (config)
        out << " st" << config->ScheduleType << "," << config->ScheduleValue1 << ","
            << config->ScheduleValue2 << " now" << config->IsBackupupNow << " enc"
            << config->IsEncrypt << " kd" << config->IsKeepDeleted << config->KeepEditionCount
            << " in" << config->IncludeFilterList.size() << " ex"
            << config->ExcludeFilterList.size();
      out << ";";
    }
  };
  for (const auto &des : DesItemInfoReadUtil::ReadLocaDesList())
    items(des);
  for (const auto &des : DesItemInfoReadUtil::ReadNetworkDesList())
    items(des);
  out << " limit" << BackupSpeedInfoReadUtil::getIsLimit() << ","
      << BackupSpeedInfoReadUtil::getLimitValue();
  return out.str();
}

class TBackupWorld final : public TBackupChangeSink,
                           public TLocalBackupEvent,
                           public TNetworkBackupEvent,
                           public TNetPcInfoReader,
                           public TNetworkErrorStatus {
public:
  // Roots is built from Clock, which works because Clock is declared before it. The store is
  // loaded before it is installed, so nobody reaches it half read.
  explicit TBackupWorld(const std::string &storePath) : Roots(Clock) {
    Clock.SetSystemNow(std::chrono::system_clock::now());
    Store.LoadFrom(storePath);
    TXmlStore::Install(&Store);
    TBackupChangeSink::Install(this);
    TLocalBackupEvent::Install(this);
    TNetworkBackupEvent::Install(this);
    TNetPcInfoReader::Install(this);
    TNetworkErrorStatus::Install(this);
  }
  // The body runs before the members are destroyed, so no registration is left pointing at a dead
  // store or sink.
  ~TBackupWorld() override {
    TBackupChangeSink::Install(nullptr);
    TLocalBackupEvent::Install(nullptr);
    TNetworkBackupEvent::Install(nullptr);
    TNetPcInfoReader::Install(nullptr);
    TNetworkErrorStatus::Install(nullptr);
    TXmlStore::Install(nullptr);
  }

  // ---- the sink
  void AddFace(std::unique_ptr<TFaceChangeInfo> change) override {
    // Must come before the move: afterwards the pointer is null, and typeid on a null dereference
    // throws.
    Record("face " + ClassName(typeid(*change)));
    Faces.push_back(std::move(change));
  }
  void AddXml(std::unique_ptr<TXmlChangeInfo> change) override {
    Record("xml " + ClassName(typeid(*change)));
    Xmls.push_back(std::move(change));
  }
  // Recorded, and run with the other XML changes as the queue would.
  void SaveXmlSoon() override {
    Record("save soon");
    Xmls.push_back(MyXmlSaveAutoApi::NewSaveSoonChange());
  }
  void RunFaces() {
    // The queue is moved to a local first, so a change posted by an Update lands in the emptied
    // member and waits for the next run instead of disturbing this loop.
    auto faces = std::move(Faces);
    for (auto &face : faces)
      face->Update();
  }
  void RunXml() {
    auto xmls = std::move(Xmls);
    // Held across the whole batch, so the changes are applied as one block.
    std::lock_guard guard(Store.getXmlLock());
    for (auto &xml : xmls)
      xml->Update();
  }
  // A store change posted by a view change still runs in this call; a view change posted by a
  // store change waits for the next one.
  void RunAll() {
    RunFaces();
    RunXml();
  }

  // ---- the stand-ins
  void AddDesPath(const std::string &path) override { Record("event AddDesPath " + path); }
  void RemoveDesPath(const std::string &path) override { Record("event RemoveDesPath " + path); }
  void RemoveBackupItem(const std::string &des, const std::string &path) override {
    Record("event RemoveBackupItem " + des + " " + path);
  }
  // A computer without an entry in PcNames is shown by its ID.
  std::string ReadName(const std::string &pcID) override {
    auto found = PcNames.find(pcID);
    return found == PcNames.end() ? pcID : found->second;
  }
  bool ReadIsLanPc(const std::string &) override { return true; }
  bool ReadIsIos(const std::string &pcID) override { return pcID == IosPcID; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return MyPcID; }
  bool ReadIsOnline(const std::string &pcID) override { return OnlinePcIDs.count(pcID) > 0; }
  void BackupCompleted(const TBackupCompletedEventParams &p) override {
    Record("event BackupCompleted " + p.DesItemID + " " + p.SourcePath + " file" +
           std::to_string(p.IsFile) + " count" + std::to_string(p.FileCount) + " size" +
           std::to_string(p.FileSpce) + " enc" + std::to_string(p.IsEncrypted) + " pw" +
           p.Password);
  }
  void CopyHeld(const TBackupCompletedEventParams &p) override {
    Record("event CopyHeld " + p.DesItemID + " " + p.SourcePath);
  }
  void HideError() override { Record("event HideError"); }

  std::vector<std::string> Whats() const {
    std::vector<std::string> whats;
    for (const auto &line : Journal)
      whats.push_back(line.What);
    return whats;
  }

  // The section as indented text.
  std::string SectionText() {
    std::lock_guard guard(Store.getXmlLock());
    std::ostringstream out;
    // A section that the store lacks gives a null node, which tests false and adds no text.
    for (const char *name : {BackupXml::Section, BackupXml::SendEmailSection})
      if (TXmlNode node = Store.getRoot().child(name))
        node.print(out, "  ");
    return out.str();
  }

  TManualClock Clock;
  TXmlStore Store;
  TMyBackupRoots Roots;
  std::vector<TJournalLine> Journal;
  std::vector<std::unique_ptr<TFaceChangeInfo>> Faces;
  std::vector<std::unique_ptr<TXmlChangeInfo>> Xmls;
  std::map<std::string, std::string> PcNames;
  std::string MyPcID = "MYSELF01";
  std::string IosPcID = "IPHONE01";
  std::set<std::string> OnlinePcIDs;

private:
  // Because the snapshot is taken at the call, a line shows whether the model had already changed
  // when the operation posted.
  void Record(std::string what) { Journal.push_back({std::move(what), ModelSnapshot()}); }
};

// The backup worker's queue: the jobs the operations start, in order, as
// "L <destination> <path>" (local) and "N <destination> <path>" (network).
class TRecordingQueue final : public TBackupJobQueue {
public:
  TRecordingQueue() { TBackupJobQueue::Install(this); }
  ~TRecordingQueue() override { TBackupJobQueue::Install(nullptr); }
  void AddLocalBackupJob(const std::string &des, const std::string &path) override {
    Jobs.push_back("L " + des + " " + path);
  }
  void AddNetworkBackupJob(const std::string &des, const std::string &path) override {
    Jobs.push_back("N " + des + " " + path);
  }
  std::vector<std::string> Jobs;
};

// Keys of a view's top-level rows, in order.
template <class TRow> std::vector<std::string> TopKeys(const TViewTree<TRow> &tree) {
  std::vector<std::string> keys;
  for (int row = 0; row < tree.Root()->ChildCount(); ++row)
    keys.push_back(tree.Root()->Child(row)->Key());
  return keys;
}

// An unknown key gives an empty list, the same answer as a row without children.
inline std::vector<std::string> ChildKeys(const TViewTreeBase &tree, const std::string &key) {
  std::vector<std::string> keys;
  if (TViewNode *node = tree.FindChild(tree.Root(), key))
    for (int row = 0; row < node->ChildCount(); ++row)
      keys.push_back(node->Child(row)->Key());
  return keys;
}

} // namespace vm::test
