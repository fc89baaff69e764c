#include "foundation/MyXmlUtil.h"

#include "foundation/ChangeInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyAppDataUtil.h"
#include "foundation/MyString.h"
#include "foundation/ValueText.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vm {

namespace fs = std::filesystem;

namespace {

std::atomic<TXmlStore *> &InstalledStore() {
  static std::atomic<TXmlStore *> store{nullptr};
  return store;
}

// Whitespace-only text is kept when it is an element's whole text (a value
// of blanks); indentation between elements of a hand-edited file is not.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Collects the saved text. A carriage return inside a value would come
// back as a line feed (line ends are normalised on reading), so it is
// written as a character reference; the raw format has no line ends of
// its own.
class TStringWriter : public pugi::xml_writer {
public:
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

bool IsBlank(const std::string &text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  });
}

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

TXmlStore::~TXmlStore() {
  TXmlStore *self = this;
  InstalledStore().compare_exchange_strong(self, nullptr);
}

void TXmlStore::Load() { LoadFrom(MyXmlUtil::getXmlPath()); }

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
      } else if (!IsBlank(text)) {
        IsNewStore = false;
        pugi::xml_parse_result parsed =
            XmlDoc.load_buffer(text.data(), text.size(), ParseOptions, pugi::encoding_auto);
        if (!parsed) {
          IsActive = false;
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
    snapshot = ++SnapshotCount;
    path = XmlPath.empty() ? MyXmlUtil::getXmlPath() : XmlPath;
  }
  try {
    std::lock_guard guard(WriteLock);
    if (snapshot <= WrittenCount)
      return true;
    if (!MyAppDataUtil::ConfirmWriteFile(path))
      return false;
    // The store holds enciphered secrets: owner only.
    if (!MyAtomicFile::Write(path, writer.Text, 0600))
      return false;
    WrittenCount = snapshot;
    return true;
  } catch (...) {
    return false;
  }
}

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
    PendingWarning.clear();
  }
  NewWarner->ShowWarnning(text);
}

void TXmlStore::Warn(const std::string &Text) {
  TXmlStoreWarner *warner = nullptr;
  {
    std::lock_guard guard(WarnLock);
    if (IsWarned)
      return;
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

TXmlNode MyXmlUtil::AddChild(TXmlNode Parent, const std::string &ChildName,
                             const std::string &Value) {
  TXmlNode child = AddChild(Parent, ChildName);
  if (child) {
    // Replace the whole text, also when an earlier one was split in parts.
    for (TXmlNode node = child.first_child(); node;) {
      TXmlNode next = node.next_sibling();
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        child.remove_child(node);
      node = next;
    }
    if (!Value.empty())
      child.prepend_child(pugi::node_pcdata).set_value(Value.c_str());
  }
  return child;
}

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

std::string MyXmlUtil::GetChildValue(TXmlNode Parent, const std::string &ChildName) {
  if (!Parent) {
    MyDayLog::WriteDayLog(std::string(Parent.name()) + "  " + Parent.parent().name() + "  0");
    return std::string();
  }
  TXmlNode child = Parent.child(ChildName.c_str());
  if (!child)
    return std::string();
  std::string text;
  for (TXmlNode node = child.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      text += node.value();
  return text;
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
  return TDateTime::Now().getValue();
}

TDateTime MyXmlUtil::GetChildDateTimeValue(TXmlNode Parent, const std::string &ChildName) {
  return TDateTime(GetChildFloatValue(Parent, ChildName));
}

TXmlNode MyXmlUtil::AddListChild(TXmlNode Parent) { return Parent.append_child(ListChildName); }

TXmlNode MyXmlUtil::AddListChild(TXmlNode Parent, const std::string &Key) {
  for (TXmlNode child = Parent.child(KeyListChildName); child;
       child = child.next_sibling(KeyListChildName))
    if (Key == child.attribute(KeyAttrName).value())
      return child;
  TXmlNode child = Parent.append_child(KeyListChildName);
  child.append_attribute(KeyAttrName).set_value(Key.c_str());
  return child;
}

TXmlNode MyXmlUtil::FindListChild(TXmlNode Parent, const std::string &Key) {
  for (TXmlNode child = Parent.first_child(); child; child = child.next_sibling()) {
    pugi::xml_attribute key = child.attribute(KeyAttrName);
    if (key && Key == key.value())
      return child;
  }
  return TXmlNode();
}

void MyXmlUtil::DeleteListChild(TXmlNode Parent, int NodeIndex) {
  if (NodeIndex < 0)
    return;
  TXmlNode child = Parent.first_child();
  for (int i = 0; child && i < NodeIndex; ++i)
    child = child.next_sibling();
  if (child)
    Parent.remove_child(child);
}

void MyXmlSaveAutoApi::SaveNow() {
  try {
    if (TXmlStore *store = TXmlStore::Installed())
      store->SaveNow();
  } catch (...) {
  }
}

} // namespace vm
