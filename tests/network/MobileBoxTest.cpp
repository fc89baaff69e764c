// The mobile box: its operations over the model, the Mobile page's rows,
// the Mobile button's flag and the store, the start-up read after a save,
// and the list of change lines a mobile device hears when it comes online.

#include "network/MobileBox.h"
#include "foundation/JsonUtil.h"
#include "foundation/MyFileUtil.h"
#include "foundation/MyXmlUtil.h"
#include "network/MobileBoxApi.h"
#include "network/MobileBoxSend.h"
#include "network/MobileBoxXml.h"
#include "network/NetworkBackupMsg.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// Runs each change at once, as the queues would later, and notes the order.
class TRunningPosts final : public TMobileBoxPosts {
public:
  // Without a list the changes still run, but no step is noted.
  explicit TRunningPosts(TList *Steps = nullptr) : Steps(Steps) {}
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    Note("face");
    Change->Update();
  }
  void PostXml(std::unique_ptr<TXmlChangeInfo> Change) override {
    Note("xml");
    Change->Update();
  }

private:
  void Note(const std::string &Step) {
    if (Steps)
      Steps->push_back(Step);
  }
  TList *Steps;
};

// One program's mobile box.
struct TMobileProgram {
  explicit TMobileProgram(TList *Steps = nullptr) : Posts(Steps) {}
  TMyMobileBox Info;
  TMobileBoxFaceInfo Faces;
  TMobileBoxExist Exist;
  TRunningPosts Posts;
  // Parts is built from the four members above it, so they have to stay declared first.
  TMobileBoxParts Parts{Info, Faces, Exist, Posts};

  // Reads the top-level rows in the order the page holds them, so a comparison also catches a row
  // in the wrong place.
  TList Rows() const {
    TList rows;
    const TViewNode *root = Faces.VstMobileBox.Root();
    for (int i = 0; i < root->ChildCount(); ++i) {
      const TMobileBoxData *data = Faces.VstMobileBox.Data(root->Child(i));
      rows.push_back((data->IsFile ? "file " : "folder ") + data->Path);
    }
    return rows;
  }
};

class MobileBoxStore : public ::testing::Test {
protected:
  MobileBoxStore() { Open(); }
  // Runs before the members are destroyed, so the installed pointer is cleared while Store still
  // exists.
  ~MobileBoxStore() override { TXmlStore::Install(nullptr); }

  // Uninstalls first because emplace destroys the previous store, and the installed pointer would
  // otherwise refer to a dead object. The new store is installed only once it has loaded.
  void Open() {
    TXmlStore::Install(nullptr);
    Store.emplace();
    Store->LoadFrom(Folder / "MyInfo.dat");
    TXmlStore::Install(&*Store);
  }
  // Saves, drops the store and reads it back as start-up does.
  void Restart(TMobileProgram &Program) {
    // The save must succeed before Open replaces the store, since unsaved items live only in the
    // old object.
    ASSERT_TRUE(Store->SaveNow());
    Open();
    // The reader runs with the store's lock held, taken from the newly opened store and not the
    // one just dropped.
    std::lock_guard guard(Store->getXmlLock());
    TMoblieBoxXmlReader(Program.Parts).Update();
  }
  // Gives each item as its path, a space and the stored flag text. A file's flag reads "-1" and a
  // folder's "0". An item lacking one of the two values is still listed, so the count covers
  // incomplete items too.
  TList StoredItems() {
    TList items;
    for (TXmlNode item : Store->getRoot().child("mmb").child("mbl").children("lc"))
      items.push_back(MyXmlUtil::GetChildValue(item, "p") + " " +
                      MyXmlUtil::GetChildValue(item, "if"));
    return items;
  }

  test::TTempFolder Folder;
  std::optional<TXmlStore> Store;
};

// Four adds leave two entries: the third repeats the first path and the fourth has an empty path.
// The repeat doesn't move its entry either, so photo.jpg stays ahead of music in the model, the
// rows and the store.
TEST_F(MobileBoxStore, SharingAPathTwiceKeepsOneEntryOneRowAndOneStoreItem) {
  TMobileProgram program;
  EXPECT_FALSE(program.Exist.getIsExistMobileBox());
  MobileBoxApi::AddItem(program.Parts, "/home/ann/photo.jpg", true);
  MobileBoxApi::AddItem(program.Parts, "/home/ann/music", false);
  MobileBoxApi::AddItem(program.Parts, "/home/ann/photo.jpg", true);
  MobileBoxApi::AddItem(program.Parts, "", true);

  EXPECT_EQ(MobileBoxReadUtil::ReadPathList(program.Info),
            (TList{"/home/ann/photo.jpg", "/home/ann/music"}));
  EXPECT_EQ(program.Rows(), (TList{"file /home/ann/photo.jpg", "folder /home/ann/music"}));
  EXPECT_EQ(StoredItems(), (TList{"/home/ann/photo.jpg -1", "/home/ann/music 0"}));
  EXPECT_TRUE(program.Exist.getIsExistMobileBox());

  MobileBoxApi::RemoveItem(program.Parts, "/home/ann/photo.jpg");
  // A path that was never shared is removed without effect on the entries that remain.
  MobileBoxApi::RemoveItem(program.Parts, "/home/ann/never");
  EXPECT_EQ(MobileBoxReadUtil::ReadPathList(program.Info), (TList{"/home/ann/music"}));
  EXPECT_EQ(program.Rows(), (TList{"folder /home/ann/music"}));
  EXPECT_EQ(StoredItems(), (TList{"/home/ann/music 0"}));
}

TEST_F(MobileBoxStore, AnAddChangesModelThenRowThenFlagThenStore) {
  TList steps;
  TMobileProgram program(&steps);
  struct TWatchingPosts final : TMobileBoxPosts {
    TMobileProgram *Program = nullptr;
    TList *Steps = nullptr;
    // Called before the change's Update, so each note shows the state left by the steps before it.
    void Note(const std::string &What) {
      Steps->push_back(What + " model " +
                       std::to_string(MobileBoxReadUtil::ReadPathList(Program->Info).size()) +
                       " flag " + (Program->Exist.getIsExistMobileBox() ? "1" : "0"));
    }
    void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override {
      Note("face");
      Change->Update();
    }
    void PostXml(std::unique_ptr<TXmlChangeInfo> Change) override {
      Note("xml");
      Change->Update();
    }
  } watching;
  watching.Program = &program;
  watching.Steps = &steps;
  // Shares the program's model, rows and flag but posts through the watcher, so the plain "face"
  // and "xml" notes of the program's own Posts don't get into the list.
  TMobileBoxParts parts{program.Info, program.Faces, program.Exist, watching};

  MobileBoxApi::AddItem(parts, "/srv/a", true);
  MobileBoxApi::RemoveItem(parts, "/srv/a");
  // On the add, the model already has its entry when the face change arrives, and the flag turns
  // from 0 to 1 between the two notes, so the face change sets it. On the remove, the model is
  // empty at once but the flag is still 1 at the last note: taking out the last entry doesn't
  // clear it by then.
  EXPECT_EQ(steps, (TList{"face model 1 flag 0", "xml model 1 flag 1", "face model 0 flag 1",
                          "xml model 0 flag 1"}));
}

TEST_F(MobileBoxStore, ARestartBringsTheEntriesBackAndSetsTheFlag) {
  {
    TMobileProgram first;
    // The name has a non-ASCII letter and characters that XML must escape, so the round trip
    // through the file is checked for both.
    MobileBoxApi::AddItem(first.Parts, "/home/ann/ä & <b>.txt", true);
    MobileBoxApi::AddItem(first.Parts, "/home/ann/music", false);
  }
  // Items written by hand: one without "if" is a folder, one without a
  // path is skipped.
  TXmlNode list = Store->getRoot().child("mmb").child("mbl");
  MyXmlUtil::AddChild(MyXmlUtil::AddListChild(list), "p", "/home/ann/no-flag");
  MyXmlUtil::AddChild(MyXmlUtil::AddListChild(list), "if", true);

  // Starts empty, so whatever it holds after the restart was read from the store.
  TMobileProgram second;
  Restart(second);
  EXPECT_EQ(MobileBoxReadUtil::ReadPathList(second.Info),
            (TList{"/home/ann/ä & <b>.txt", "/home/ann/music", "/home/ann/no-flag"}));
  EXPECT_EQ(second.Rows(), (TList{"file /home/ann/ä & <b>.txt", "folder /home/ann/music",
                                  "folder /home/ann/no-flag"}));
  EXPECT_TRUE(second.Exist.getIsExistMobileBox());
  // The read writes nothing back.
  EXPECT_EQ(StoredItems().size(), 4u);
}

TEST_F(MobileBoxStore, AStoreWithoutTheSectionKeepsTheButtonHidden) {
  // Gives the saved file some other section, so the missing one is met in a store that isn't
  // empty.
  MyXmlUtil::AddChild(MyXmlUtil::AddChild(Store->getRoot(), "mcif"), "cpl");
  TMobileProgram program;
  Restart(program);
  EXPECT_TRUE(MobileBoxReadUtil::ReadPathList(program.Info).empty());
  EXPECT_TRUE(program.Rows().empty());
  EXPECT_FALSE(program.Exist.getIsExistMobileBox());
  EXPECT_FALSE(Store->getRoot().child("mmb")) << "the read makes no section";

  TMyCloudInfo cloud;
  EXPECT_FALSE(MobileBoxApi::ReadIsShowButton(program.Exist, cloud));
  // A device's item in the storage folder for mobile devices shows it.
  cloud.SetHasMobile();
  EXPECT_TRUE(MobileBoxApi::ReadIsShowButton(program.Exist, cloud));
  // Either reason is enough alone: the cloud item showed the button with nothing shared, and here
  // a shared path shows it with an empty cloud.
  TMyCloudInfo none;
  MobileBoxApi::AddItem(program.Parts, "/srv/a", true);
  EXPECT_TRUE(MobileBoxApi::ReadIsShowButton(program.Exist, none));
}

// ---- sending to mobile devices ----------------------------------------------

struct TSentLine {
  // To is the receiver given to the send call, while From is the PcID found inside the message,
  // which names the sending computer.
  std::string To, From, Line;
  bool operator==(const TSentLine &) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print a mismatch as readable
// text.
void PrintTo(const TSentLine &Sent, std::ostream *Out) {
  *Out << Sent.To << " <- " << Sent.From << ": " << Sent.Line;
}

// The group link as the sender sees it: what went to whom.
class TRecordingClient final : public TMobileChangeClient {
public:
  bool IsLinked = true;
  std::vector<TSentLine> Sent;

  bool getIsConnServer() override { return IsLinked; }
  std::string getPcID() override { return "SELF0001"; }
  // Unpacks the message's JSON instead of keeping the object, so the tests also pin the message
  // type and the field names on the wire. The parameter PcID is the receiver; body.PcID is the
  // sender.
  void SendMsgToPc(const std::string &PcID, TMsgBase &Msg) override {
    EXPECT_EQ(Msg.getMsgType(), "nb_fcn");
    struct TBody : TPublished {
      std::string PcID, FileChangeStr;
      void PublishFields(TPublishedFields &Fields) override {
        Fields.Add("PcID", PcID);
        Fields.Add("FileChangeStr", FileChangeStr);
      }
    } body;
    EXPECT_TRUE(JsonUtil::SetJsobStr(body, Msg.getMsgStr()));
    Sent.push_back({PcID, body.PcID, body.FileChangeStr});
  }
};

// The computer is added first, then its device type is set by a second change on the same PcID.
// Each Update is run directly here, without a queue.
void AddPc(TMyNetPcInfo &Model, const std::string &PcID, const std::string &DeviceType) {
  TNetPcAddInfo(Model, PcID).Update();
  TNetPcSetDeviceTypeInfo type(Model, PcID);
  type.SetDeviceType(DeviceType);
  type.Update();
}

class MobileBoxSend : public ::testing::Test {
protected:
  // Two devices have the type "ios". The type "iosx" begins with the same letters, so a match on
  // the prefix alone would show up as extra lines.
  MobileBoxSend() {
    AddPc(Computers, "IOS00001", "ios");
    AddPc(Computers, "PC000001", "pc");
    AddPc(Computers, "IOSX0001", "iosx");
    AddPc(Computers, "IOS00002", "ios");
  }
  TMobileChangeSender Sender(const std::string &CodePage = "") {
    return TMobileChangeSender(Client, Computers, CodePage,
                               [this](const std::string &Text) { Logs.push_back(Text); });
  }
  // The two mobile devices, each hearing the line.
  std::vector<TSentLine> ToBoth(const std::vector<std::string> &Lines) {
    // Line by line, and within a line in the order the computers were added: two lines A and B
    // give A to IOS00001, A to IOS00002, B to IOS00001, B to IOS00002.
    std::vector<TSentLine> sent;
    for (const std::string &line : Lines) {
      sent.push_back({"IOS00001", "SELF0001", line});
      sent.push_back({"IOS00002", "SELF0001", line});
    }
    return sent;
  }

  test::TTempFolder Folder;
  // One hour east of UTC with no summer time, so the expected local times don't depend on the
  // machine or the season.
  test::TScopedTimeZone Zone{"CET-1"};
  TMyNetPcInfo Computers;
  TRecordingClient Client;
  TList Logs;
  TMobileProgram Program;
};

TEST_F(MobileBoxSend, TheOnlineListTellsBothMobileDevicesOfEachPath) {
  const std::string file = Folder / "photo.jpg";
  test::WriteFileText(file, "0123456789");
  // Written at 12:00:06 UTC, which is 13:00:06 here.
  MyFileSetTime::SetTime(file, TDateTime::Encode(2024, 3, 31, 12, 0, 6));
  std::filesystem::create_directory(Folder / "music");
  MobileBoxApi::AddItem(Program.Parts, file, true);
  MobileBoxApi::AddItem(Program.Parts, Folder / "music", false);
  // Shared as a file but absent on disk. Its line is still a MKDIR, because the form follows what
  // is found on disk and not the flag it was shared with.
  MobileBoxApi::AddItem(Program.Parts, Folder / "gone.txt", true);

  TMobileChangeSender sender = Sender();
  TMobileBoxListOnline online(Program.Info, sender);
  // Only one device is named as coming online, yet the whole list goes to both.
  online.MobileDeviceOnline("IOS00002");
  EXPECT_EQ(Client.Sent, ToBoth({"CREATE: " + file + "|10|2024-03-31 13:00:06",
                                 "MKDIR: " + Folder / "music", "MKDIR: " + Folder / "gone.txt"}));
  EXPECT_TRUE(Logs.empty());
}

TEST_F(MobileBoxSend, WithoutTheGroupLinkNothingIsSent) {
  MobileBoxApi::AddItem(Program.Parts, Folder / "music", false);
  Client.IsLinked = false;
  TMobileChangeSender sender = Sender();
  // Covers both ways to send, the whole list and a single line; neither may reach the client while
  // the link is down.
  MobileBoxSendUtil::SendMobileBoxList(Program.Info, sender);
  sender.FileChangeHandle("MKDIR: /x");
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(MobileBoxSend, WithoutAMobileDeviceNothingIsSent) {
  TMyNetPcInfo none;
  AddPc(none, "PC000001", "pc");
  // Differs from "ios" only in letter case and still gets nothing, so the type is compared
  // exactly.
  AddPc(none, "IOSX0001", "iOS");
  TMobileChangeSender sender(Client, none, "");
  sender.FileChangeHandle("MKDIR: /x");
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(MobileBoxSend, APathTheWireCodePageCannotCarryGivesNoLineAndOneLog) {
  // CP1252 has é but no Japanese characters, so only the middle line is held back, and the line
  // after it still goes out.
  TMobileChangeSender sender = Sender("CP1252");
  sender.FileChangeHandle("MKDIR: /box/café");
  sender.FileChangeHandle("MKDIR: /box/日本");
  sender.FileChangeHandle("DELETE: /box/ok.txt");
  EXPECT_EQ(Client.Sent, ToBoth({"MKDIR: /box/café", "DELETE: /box/ok.txt"}));
  // One log although two devices would have heard the line: the refusal is noted per line, not per
  // receiver.
  ASSERT_EQ(Logs.size(), 1u);
  EXPECT_NE(Logs[0].find("/box/日本"), std::string::npos) << Logs[0];
  for (const TSentLine &sent : Client.Sent)
    EXPECT_EQ(sent.Line.find('?'), std::string::npos) << sent.Line;
}

} // namespace
} // namespace vm
