/*
 * Keeps the program's data as one XML document in memory, reads and writes its values and saves it
 * to disk. LoadFrom fills the document and decides whether it may ever be saved; the node helpers
 * then change it, encoding texts on the way in and decoding them on the way out. A save is either
 * made directly or marked by a queued change and picked up later by SaveIfRequested; both end in
 * TXmlStore::SaveNow. The static helpers reach the store through one atomic pointer, so they do
 * nothing before Install or after the installed store is destroyed.
 */
#include "foundation/MyXmlUtil.h"

#include "foundation/ChangeInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyAppDataUtil.h"
#include "foundation/MyString.h"
#include "foundation/Utf16.h"
#include "foundation/ValueText.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace vm {

namespace fs = std::filesystem;

namespace {

// A function-local static is initialised on first use, so the pointer is ready whatever the order
// in which other statics are set up.
std::atomic<TXmlStore *> &InstalledStore() {
  static std::atomic<TXmlStore *> store{nullptr};
  return store;
}

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  });
}

// Whitespace-only text is kept when it is an element's whole text (a value
// of blanks); indentation between elements of a hand-edited file is not.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// XML 1.0 cannot carry NUL, the control characters other than tab, LF and
// CR, U+FFFE and U+FFFF, not even as character references. A text holding
// one is written with each of them, and each U+E000 (a private-use
// character, the escape), as U+E000 followed by the character's four
// upper-case hexadecimal digits; reading undoes it. Any other text is
// written as it is.
constexpr std::string_view TextEscape = "\xEE\x80\x80"; // U+E000

// The character to escape at that position and its UTF-8 length; 0 when
// the byte starts nothing to escape.
size_t EscapedAt(std::string_view text, size_t i, unsigned &code) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass for
  // control characters.
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
    code = c;
    return 1;
  }
  // Near the end of the text substr gives a shorter view, which equals none of the three-byte
  // sequences, so nothing past the end is read.
  std::string_view three = text.substr(i, 3);
  if (three == TextEscape) {
    code = 0xE000;
    return 3;
  }
  if (three == "\xEF\xBF\xBE" || three == "\xEF\xBF\xBF") {
    code = three[2] == '\xBE' ? 0xFFFE : 0xFFFF;
    return 3;
  }
  return 0;
}

// The byte 0x01 becomes U+E000 followed by "0001", and U+E000 itself becomes U+E000 followed by
// "E000". Escaping the escape too is what lets DecodeText tell a real U+E000 from one written
// here. Bytes with nothing to escape are copied singly; a UTF-8 continuation byte cannot start a
// match.
std::string EncodeText(std::string_view text) {
  std::string out;
  unsigned code = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length = EscapedAt(text, i, code);
    if (length == 0) {
      out.push_back(text[i++]);
      continue;
    }
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", code);
    out += TextEscape;
    out += digits;
    i += length;
  }
  return out;
}

// Undoes EncodeText. An escape character without four hexadecimal digits after it is kept as
// ordinary text, so a hand-edited file loses nothing.
std::string DecodeText(std::string_view text) {
  size_t at = text.find(TextEscape);
  if (at == text.npos)
    return std::string(text);
  std::string out(text.substr(0, at));
  while (at < text.size()) {
    unsigned code = 0;
    std::string_view rest = text.substr(at);
    // substr throws when its start lies past the end; the min avoids that when fewer than three
    // bytes are left.
    std::string_view digits = rest.substr(std::min(rest.size(), TextEscape.size()), 4);
    if (rest.substr(0, TextEscape.size()) == TextEscape && digits.size() == 4 &&
        std::all_of(digits.begin(), digits.end(),
                    [](unsigned char c) { return std::isxdigit(c) != 0; }) &&
        std::from_chars(digits.data(), digits.data() + 4, code, 16).ptr == digits.data() + 4) {
      MyUtf16::AppendUtf8(out, code);
      at += TextEscape.size() + 4;
    } else {
      out.push_back(text[at++]);
    }
  }
  return out;
}

// Collects the saved text. A carriage return inside a value would come
// back as a line feed (line ends are normalised on reading), so it is
// written as a character reference; the raw format has no line ends of
// its own.
class TStringWriter : public pugi::xml_writer {
public:
  // pugixml may hand over the output in several pieces. Each byte is treated by itself, so it does
  // not matter where a piece ends.
  void write(const void *data, size_t size) override {
    const char *text = static_cast<const char *>(data);
    for (size_t i = 0; i < size; ++i) {
      if (text[i] == '\r')
        Text += "&#13;";
      else
        Text.push_back(text[i]);
    }
  }
  std::string Text;
};

// A store is one "vm" element, with nothing but an XML declaration,
// comments and blanks before it and nothing but comments and blanks after
// it. Anything else (another program's XML, a second root, text after the
// root) is not ours to write over.
bool IsStoreShape(const std::string &text) {
  // A second parse is needed because ParseOptions drops what must be judged here: comments,
  // declarations, processing instructions, a doctype and text outside the root. parse_fragment
  // keeps that outer text as nodes.
  pugi::xml_document shape;
  constexpr unsigned options = pugi::parse_default | pugi::parse_fragment | pugi::parse_comments |
                               pugi::parse_declaration | pugi::parse_pi | pugi::parse_doctype;
  if (!shape.load_buffer(text.data(), text.size(), options, pugi::encoding_auto))
    return false;
  bool isRootSeen = false;
  for (TXmlNode node = shape.first_child(); node; node = node.next_sibling()) {
    switch (node.type()) {
    case pugi::node_comment:
      break;
    case pugi::node_declaration:
      if (isRootSeen)
        return false;
      break;
    case pugi::node_pcdata:
      if (!IsBlankText(node.value()))
        return false;
      break;
    case pugi::node_element:
      if (isRootSeen || std::string_view(node.name()) != MyXmlUtil::RootName)
        return false;
      isRootSeen = true;
      break;
    // Processing instructions, a doctype and CDATA beside the root end up here.
    default:
      return false;
    }
  }
  // A file with only comments or a declaration has no root and is no store either.
  return isRootSeen;
}

// Leaves text untouched on failure. An empty file is a success with empty text: inserting nothing
// sets a failure flag on content, not on in, and only in is tested.
bool ReadFile(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad())
    return false;
  text = content.str();
  return true;
}

// Temporary files of a save that was cut off (a crash before the rename).
void RemoveStaleTemporaries(const std::string &path) {
  fs::path target = path;
  std::string prefix = target.filename().string() + ".tmp.";
  std::error_code error;
  // The error-code overloads keep a folder that cannot be listed from throwing; the loop just
  // ends.
  for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && it->is_regular_file(error))
      fs::remove(it->path(), error);
  }
}

} // namespace

// ---- the store -------------------------------------------------------------

TXmlStore::TXmlStore() { IniXml(); }

// Clears the installed pointer only when it still names this store, so destroying one store does
// not uninstall another. The local copy is needed because compare_exchange_strong writes the
// current value into it on a mismatch.
TXmlStore::~TXmlStore() {
  TXmlStore *self = this;
  InstalledStore().compare_exchange_strong(self, nullptr);
}

void TXmlStore::Load() { LoadFrom(MyXmlUtil::getXmlPath()); }

// Ends in one of three states. No file or a blank one gives an active, new store; a well-formed
// store gives an active one that is not new; an unreadable or foreign file gives an inactive one
// that is not new, so first-run defaults are not applied over data that still exists.
void TXmlStore::LoadFrom(const std::string &Path) {
  std::lock_guard guard(getXmlLock());
  XmlPath = Path;
  XmlDoc.reset();
  IsActive = true;
  IsNewStore = true;
  try {
    std::error_code error;
    auto status = fs::status(Path, error);
    if (fs::exists(status)) {
      std::string text;
      if (!fs::is_regular_file(status) || !ReadFile(Path, text)) {
        IsActive = false;
      } else if (!IsBlankText(text)) {
        IsNewStore = false;
        // load_buffer parses a copy of its own, so text is still unchanged when IsStoreShape reads
        // it.
        pugi::xml_parse_result parsed =
            XmlDoc.load_buffer(text.data(), text.size(), ParseOptions, pugi::encoding_auto);
        if (!parsed || !IsStoreShape(text)) {
          IsActive = false;
          // A failed parse can leave part of a tree behind, and foreign XML leaves a whole one;
          // neither may be served as the program's data.
          XmlDoc.reset();
        }
      }
      if (!IsActive) {
        IsNewStore = false;
        Warn("The saved data of this program (" + Path +
             ") cannot be read. It is left as it is and nothing is saved to it until "
             "the program starts again.");
      }
    }
    RemoveStaleTemporaries(Path);
  } catch (...) {
  }
  // Runs after each outcome, an exception included, so callers find a root even in an inactive
  // store.
  IniXml();
}

void TXmlStore::IniXml() {
  try {
    if (!XmlDoc.document_element())
      XmlDoc.append_child(MyXmlUtil::RootName);
  } catch (...) {
  }
}

TXmlNode TXmlStore::getRoot() {
  IniXml();
  return XmlDoc.document_element();
}

// Works in two stages: the XML lock covers serialising and numbering the snapshot, WriteLock
// covers the file. Changes to the document therefore do not wait for the disk.
bool TXmlStore::SaveNow() {
  TStringWriter writer;
  uint64_t snapshot = 0;
  std::string path;
  {
    std::lock_guard guard(getXmlLock());
    if (!IsActive)
      return false;
    try {
      XmlDoc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    } catch (...) {
      return false;
    }
    // SnapshotCount is guarded by the XML lock, WrittenCount by WriteLock.
    snapshot = ++SnapshotCount;
    path = XmlPath.empty() ? MyXmlUtil::getXmlPath() : XmlPath;
    // Everything asked for so far is in this snapshot.
    IsSaveRequested.store(false);
  }
  bool isWritten = false;
  try {
    std::lock_guard guard(WriteLock);
    // If snapshot 2 reaches the disk before snapshot 1, the save holding 1 finds WrittenCount at 2
    // and reports success without writing, since its data is contained in the newer file.
    if (snapshot <= WrittenCount)
      return true;
    // The store holds enciphered secrets: owner only.
    isWritten =
        MyAppDataUtil::ConfirmWriteFile(path) && MyAtomicFile::Write(path, writer.Text, 0600);
    if (isWritten)
      WrittenCount = snapshot;
  } catch (...) {
  }
  // Reported after WriteLock is released, so a warner that takes its time does not hold up other
  // saves.
  if (!isWritten)
    ReportSaveFailure(path);
  return isWritten;
}

bool TXmlStore::SaveIfRequested() { return !IsSaveRequested.load() || SaveNow(); }

void TXmlStore::ReportSaveFailure(const std::string &Path) {
  MyDayLog::WriteErrorLine("saving the store to " + Path + " failed");
  Warn("The data of this program could not be saved to " + Path +
       ". What you changed is kept while the program runs and saved again with the next "
       "save; check that the folder can be written.");
}

// Prefers the lock set by SetXmlLock, then the installed queue's, then the store's own. The choice
// is made anew at each call, so the lock or queue must be in place before threads share the
// document; otherwise two of them could hold different mutexes. It is recursive because a change
// already running under it may call SaveNow.
std::recursive_mutex &TXmlStore::getXmlLock() {
  if (XmlLock)
    return *XmlLock;
  if (TMyXmlChange *queue = TMyXmlChange::Installed())
    return queue->getXmlLock();
  return OwnLock;
}

void TXmlStore::SetWarner(TXmlStoreWarner *NewWarner) {
  std::string text;
  {
    std::lock_guard guard(WarnLock);
    Warner = NewWarner;
    if (!Warner || PendingWarning.empty())
      return;
    text = std::move(PendingWarning);
    // A moved-from string has no guaranteed content; clearing it makes sure the held warning is
    // not shown a second time.
    PendingWarning.clear();
  }
  // Called outside WarnLock, which is not recursive: a warner that calls back into SetWarner or
  // Warn would otherwise deadlock.
  NewWarner->ShowWarnning(text);
}

void TXmlStore::Warn(const std::string &Text) {
  TXmlStoreWarner *warner = nullptr;
  {
    std::lock_guard guard(WarnLock);
    if (IsWarned)
      return;
    // Set even when the text is only held for a later warner, so a second warning cannot replace
    // the first.
    IsWarned = true;
    if (!Warner) {
      PendingWarning = Text;
      return;
    }
    warner = Warner;
  }
  warner->ShowWarnning(Text);
}

void TXmlStore::Install(TXmlStore *Store) { InstalledStore().store(Store); }

TXmlStore *TXmlStore::Installed() { return InstalledStore().load(); }

// ---- node helpers ----------------------------------------------------------

std::string MyXmlUtil::getXmlPath() { return MyAppDataUtil::getPath() + "MyInfo.dat"; }

void MyXmlUtil::IniXml() {
  if (TXmlStore *store = TXmlStore::Installed())
    store->IniXml();
}

void MyXmlUtil::LastSaveXml() { MyXmlSaveAutoApi::SaveNow(); }

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName) {
  TXmlNode child = Parent.child(ChildName.c_str());
  if (!child)
    child = Parent.append_child(ChildName.c_str());
  return child;
}

// Only text and CDATA nodes are replaced; child elements of the node stay, with the new text
// placed before them.
TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName,
                             const std::string &Value) {
  TXmlNode child = AddChild(Parent, ChildName);
  if (child) {
    // Replace the whole text, also when an earlier one was split in parts.
    for (TXmlNode node = child.first_child(); node;) {
      // Fetched first because remove_child destroys the node and its link to the next one.
      TXmlNode next = node.next_sibling();
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        child.remove_child(node);
      node = next;
    }
    // An empty value leaves the element without text, which GetChildValue reads back as "".
    if (!Value.empty())
      child.prepend_child(pugi::node_pcdata).set_value(EncodeText(Value).c_str());
  }
  return child;
}

// Without this overload a string literal would go to the bool one, since pointer to bool is a
// standard conversion and ranks above the one to std::string.
TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName, const char *Value) {
  return AddChild(Parent, ChildName, std::string(Value ? Value : ""));
}

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName, int32_t Value) {
  return AddChild(Parent, ChildName, MyNumberStr::getIntStr(Value));
}

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName, int64_t Value) {
  return AddChild(Parent, ChildName, MyNumberStr::getIntStr(Value));
}

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName, double Value) {
  return AddChild(Parent, ChildName, MyNumberStr::getExactFloatStr(Value));
}

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName, TDateTime Value) {
  return AddChild(Parent, ChildName, Value.getValue());
}

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName, bool Value) {
  return AddChild(Parent, ChildName, std::string(Value ? "-1" : "0"));
}

// A null Parent is logged, a missing child is not: the latter is ordinary for a value that was
// never saved.
std::string MyXmlUtil::GetChildValue(TXmlNode Parent, const std::string &ChildName) {
  if (!Parent) {
    MyDayLog::WriteDayLog(std::string(Parent.name()) + "  " + Parent.parent().name() + "  0");
    return std::string();
  }
  TXmlNode child = Parent.child(ChildName.c_str());
  if (!child)
    return std::string();
  std::string text;
  // Text and CDATA parts are joined before decoding, so an escape divided between two parts is
  // still recognised.
  for (TXmlNode node = child.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      text += node.value();
  return DecodeText(text);
}

int32_t MyXmlUtil::GetChildIntValue(TXmlNode Parent, const std::string &ChildName) {
  int32_t value = 0;
  return MyNumberStr::ReadWhole(GetChildValue(Parent, ChildName), value) ? value : 0;
}

int64_t MyXmlUtil::GetChildInt64Value(TXmlNode Parent, const std::string &ChildName) {
  int64_t value = 0;
  return MyNumberStr::ReadWhole(GetChildValue(Parent, ChildName), value) ? value : 0;
}

int64_t MyXmlUtil::GetChildRangedValue(TXmlNode Parent, const std::string &ChildName,
                                       int64_t Default, int64_t Min, int64_t Max) {
  return MyNumberStr::ReadInRange(GetChildValue(Parent, ChildName), Default, Min, Max);
}

// Tries a whole number, then a decimal one, then a word. The blanks are trimmed only for the word.
bool MyXmlUtil::GetChildBoolValue(TXmlNode Parent, const std::string &ChildName) {
  std::string text = GetChildValue(Parent, ChildName);
  int64_t whole = 0;
  if (MyNumberStr::ReadWhole(text, whole))
    return whole != 0;
  double number = 0;
  if (MyNumberStr::ReadFloat(text, number))
    return number != 0;
  return MyBoolean::ReadBool(MyString::Trim(text), false);
}

double MyXmlUtil::GetChildFloatValue(TXmlNode Parent, const std::string &ChildName) {
  double value = 0;
  if (MyNumberStr::ReadFloat(GetChildValue(Parent, ChildName), value))
    return value;
  // The fallback moves with the clock, so two reads of the same missing child can give different
  // values.
  return TDateTime::Now().getValue();
}

TDateTime MyXmlUtil::GetChildDateTimeValue(TXmlNode Parent, const std::string &ChildName) {
  return TDateTime(GetChildFloatValue(Parent, ChildName));
}

TXmlNode MyXmlUtil::AddListChild(TXmlNode Parent) { return Parent.append_child(ListChildName); }

TXmlNode MyXmlUtil::AddListChild(TXmlNode Parent, const std::string &Key) {
  // Attributes hold the encoded key, so the search compares encoded texts; comparing Key itself
  // would miss a key with escaped characters and append a duplicate.
  std::string stored = EncodeText(Key);
  for (TXmlNode child = Parent.child(KeyListChildName); child;
       child = child.next_sibling(KeyListChildName))
    if (stored == child.attribute(KeyAttrName).value())
      return child;
  TXmlNode child = Parent.append_child(KeyListChildName);
  child.append_attribute(KeyAttrName).set_value(stored.c_str());
  return child;
}

TXmlNode MyXmlUtil::FindListChild(TXmlNode Parent, const std::string &Key) {
  std::string stored = EncodeText(Key);
  for (TXmlNode child = Parent.first_child(); child; child = child.next_sibling()) {
    pugi::xml_attribute key = child.attribute(KeyAttrName);
    // A missing attribute reads as "", so without the first test an empty Key would match a child
    // that has no "k" at all.
    if (key && stored == key.value())
      return child;
  }
  return TXmlNode();
}

void MyXmlUtil::DeleteListChild(TXmlNode Parent, int NodeIndex) {
  // Without this test a negative index would skip the loop below and remove the first child.
  if (NodeIndex < 0)
    return;
  // Counts child nodes of every name, not just list items. An index past the end runs into a null
  // node and nothing is removed.
  TXmlNode child = Parent.first_child();
  for (int i = 0; child && i < NodeIndex; ++i)
    child = child.next_sibling();
  if (child)
    Parent.remove_child(child);
}

// The result is dropped here; the store itself logs and shows a failed write.
void MyXmlSaveAutoApi::SaveNow() {
  try {
    if (TXmlStore *store = TXmlStore::Installed())
      store->SaveNow();
  } catch (...) {
  }
}

namespace {

// Runs on the XML thread after every change posted before it.
class TXmlSaveSoonChange final : public TXmlChangeInfo {
public:
  void Update() override {
    if (TXmlStore *store = TXmlStore::Installed())
      store->RequestSave();
  }
};

// Runs on the XML thread after every change posted before it.
class TXmlSaveNowChange final : public TXmlChangeInfo {
public:
  explicit TXmlSaveNowChange(std::promise<bool> Saved) : Saved(std::move(Saved)) {}
  void Update() override {
    TXmlStore *store = TXmlStore::Installed();
    bool isSaved = false;
    try {
      isSaved = store && store->SaveNow();
    } catch (...) {
    }
    // Stands outside the try block and is reached on each path, so the waiting side gets its
    // answer even when SaveNow throws. No installed store counts as not saved.
    Saved.set_value(isSaved);
  }

private:
  // Owned by the change: when the change is destroyed without having run, the promise goes with it
  // and the waiting future ends with a broken_promise error.
  std::promise<bool> Saved;
};

} // namespace

std::unique_ptr<TXmlChangeInfo> MyXmlSaveAutoApi::NewSaveSoonChange() {
  return std::make_unique<TXmlSaveSoonChange>();
}

std::unique_ptr<TXmlChangeInfo> MyXmlSaveAutoApi::NewSaveNowChange(std::promise<bool> Saved) {
  return std::make_unique<TXmlSaveNowChange>(std::move(Saved));
}

// Only posts the request; a failure to post it is swallowed, so the caller cannot tell from here
// whether a save will follow.
void MyXmlSaveAutoApi::SaveSoon() {
  try {
    TXmlChangeInfo::AddChange(NewSaveSoonChange());
  } catch (...) {
  }
}

// The store's own result is dropped and exceptions stop here, so the timer's loop carries on
// whatever the save does.
void MyXmlSaveAutoApi::SaveIfRequested() {
  try {
    if (TXmlStore *store = TXmlStore::Installed())
      store->SaveIfRequested();
  } catch (...) {
  }
}

} // namespace vm
