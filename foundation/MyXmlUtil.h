#pragma once
// The XML store: one document with the root "vm", kept in memory for the
// whole run and saved to "MyInfo.dat" in the program data folder. Its
// sections are the root's children, one per domain. Only XML changes (run
// on the XML thread under the XML lock) and readers holding the XML lock
// touch the document; the MyXmlUtil methods take no lock themselves.
//
// Saving serialises the document under the XML lock and writes the file
// after leaving it, atomically (temporary file, fsync, rename), so a crash
// leaves the old file whole. A file that cannot be read, or that is not a
// store, is never overwritten during the run and the user is warned once.
//
// Besides the periodic save, operations of the user ask for a save soon
// (MyXmlSaveAutoApi::SaveSoon): the request travels through the XML queue,
// so it is marked only once the changes posted before it are in the
// document, and the timer's next SaveIfRequested writes them, one save for
// all the requests since the last one (a change that must not wait for
// the timer saves when it runs instead). A failed write is logged every time
// and shown to the user once; the next save writes everything again.

#include "foundation/MyDatetime.h"
#include "foundation/XmlStoreWarner.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TXmlChangeInfo;
using TXmlNode = pugi::xml_node;

// Owner of the process's one document; start-up makes it, loads it and
// installs it, shut-down saves and frees it.
class TXmlStore {
public:
  TXmlStore();
  ~TXmlStore();
  TXmlStore(const TXmlStore &) = delete;
  TXmlStore &operator=(const TXmlStore &) = delete;

  // Loads the file (MyXmlUtil::getXmlPath when no path is given) into a
  // fresh document and makes sure it has its root.
  void Load();
  void LoadFrom(const std::string &Path);
  // Saves to the path it was loaded from. False when nothing was written
  // (a damaged store, the write check said no, the write failed).
  bool SaveNow();
  // Marks the store to be saved by the next SaveIfRequested; a save taken
  // after the mark clears it.
  void RequestSave() { IsSaveRequested.store(true); }
  bool getIsSaveRequested() const { return IsSaveRequested.load(); }
  // Saves when a save was asked for and has not happened since; true when
  // there was nothing to do.
  bool SaveIfRequested();

  // False after a file that could not be read: the document is then an
  // empty one and is never saved.
  bool getIsActive() const { return IsActive; }
  // True when there was no file or only a blank one: the first-run
  // defaults apply.
  bool getIsNewStore() const { return IsNewStore; }

  pugi::xml_document &getXmlDoc() { return XmlDoc; }
  // The document element, made "vm" when the document has none.
  TXmlNode getRoot();
  void IniXml();

  void SetWarner(TXmlStoreWarner *Warner);
  // Tells the user once per run (the first warning wins); held until a
  // warner is set.
  void Warn(const std::string &Text);
  // The XML lock; by default that of the installed XML change queue.
  void SetXmlLock(std::recursive_mutex *Lock) { XmlLock = Lock; }
  std::recursive_mutex &getXmlLock();

  static void Install(TXmlStore *Store);
  static TXmlStore *Installed();

private:
  void ReportSaveFailure(const std::string &Path);

  pugi::xml_document XmlDoc;
  std::string XmlPath;
  bool IsActive = true;
  bool IsNewStore = true;

  std::recursive_mutex *XmlLock = nullptr;
  std::recursive_mutex OwnLock;
  // Orders the file writes of saves that overlap: an older snapshot never
  // replaces a newer one.
  std::mutex WriteLock;
  uint64_t SnapshotCount = 0;
  uint64_t WrittenCount = 0;
  std::atomic<bool> IsSaveRequested{false};

  std::mutex WarnLock;
  TXmlStoreWarner *Warner = nullptr;
  std::string PendingWarning;
  bool IsWarned = false;
};

class MyXmlUtil {
public:
  static constexpr const char *RootName = "vm";
  static constexpr const char *ListChildName = "lc";
  static constexpr const char *KeyListChildName = "cn";
  static constexpr const char *KeyAttrName = "k";

  // Program data folder + "MyInfo.dat".
  static std::string getXmlPath();
  // Gives the installed store's document its root; errors are swallowed.
  static void IniXml();
  // The final save at exit.
  static void LastSaveXml();

  // The first child element of that name, appended when missing.
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName);
  // The same, with its text replaced by the encoded value.
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName,
                           const std::string &Value);
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName, const char *Value);
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName, int32_t Value);
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName, int64_t Value);
  // Written with "." whatever the machine's number format.
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName, double Value);
  // A date-time as its day number, as the double form.
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName, TDateTime Value);
  // "-1" or "0".
  static TXmlNode AddChild(TXmlNode Parent, const std::string &ChildName, bool Value);

  // The text of the first child of that name; "" when there is none.
  static std::string GetChildValue(TXmlNode Parent, const std::string &ChildName);
  // 0 for a missing or unparsable text.
  static int32_t GetChildIntValue(TXmlNode Parent, const std::string &ChildName);
  static int64_t GetChildInt64Value(TXmlNode Parent, const std::string &ChildName);
  // A number that must lie in [Min, Max]: MyNumberStr::ReadInRange of the
  // child's text.
  static int64_t GetChildRangedValue(TXmlNode Parent, const std::string &ChildName,
                                     int64_t Default, int64_t Min, int64_t Max);
  // "-1"/"0", any other number as true, "True"/"False" in any case; else
  // false.
  static bool GetChildBoolValue(TXmlNode Parent, const std::string &ChildName);
  // Reads "." or "," as the decimal separator; the current local time as
  // a day number for a missing or unparsable text.
  static double GetChildFloatValue(TXmlNode Parent, const std::string &ChildName);
  static TDateTime GetChildDateTimeValue(TXmlNode Parent, const std::string &ChildName);

  // The first list item ("lc") of Parent that Match accepts; none when
  // there is none or Parent is empty.
  template <class TMatch> static TXmlNode FindListItem(TXmlNode Parent, TMatch Match) {
    if (Parent)
      for (TXmlNode child : Parent.children(ListChildName))
        if (Match(child))
          return child;
    return {};
  }
  // Appends a new "lc".
  static TXmlNode AddListChild(TXmlNode Parent);
  // The first "cn" whose "k" is Key, appended when there is none.
  static TXmlNode AddListChild(TXmlNode Parent, const std::string &Key);
  // The first child of any name whose "k" is Key; a null node when none.
  static TXmlNode FindListChild(TXmlNode Parent, const std::string &Key);
  // Removes the child at that zero-based position.
  static void DeleteListChild(TXmlNode Parent, int NodeIndex);
};

class MyXmlSaveAutoApi {
public:
  // Saves the installed store (the timer's "SaveXml").
  static void SaveNow();
  // Asks for a save of the installed store once the XML changes posted so
  // far have run: posts NewSaveSoonChange.
  static void SaveSoon();
  // The XML change that marks the installed store to be saved.
  static std::unique_ptr<TXmlChangeInfo> NewSaveSoonChange();
  // The XML change that saves the installed store when it runs, without
  // waiting for the timer: for a change that must be on disk before the
  // work it describes begins (a large copy's resume mark). Saved is told
  // whether the store was written; it is broken when the change never
  // runs.
  static std::unique_ptr<TXmlChangeInfo> NewSaveNowChange(std::promise<bool> Saved);
  // The timer's "SaveXmlSoon": saves when a save was asked for.
  static void SaveIfRequested();
};

} // namespace vm
