// The hint operations without a display: which notices are posted under
// which switches, what the restore pop-up is told, the hint time, and the
// Mobile button.

#include "app/HintApi.h"
#include "app/SettingInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupFaceInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vm {
namespace {

class TRecordingPosts final : public THintPosts {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    Changes.push_back(std::move(Change));
  }
  // Runs what was posted, in order, as the UI thread would.
  size_t RunAll() {
    const size_t count = Changes.size();
    for (auto &change : Changes)
      change->Update();
    Changes.clear();
    return count;
  }
  std::vector<std::unique_ptr<TFaceChangeInfo>> Changes;
};

class HintApi : public ::testing::Test {
protected:
  HintApi() {
    Faces.IsShowHint = [this] { return IsOutOfSight; };
    Faces.ShowHint = [this](const TShowHintParams &p) { Shown.push_back(p); };
    Faces.SetCloseTime = [this](int ms) { CloseTimes.push_back(ms); };
    Faces.ShowMoblieBoxBtn = [this] { ++MobileButtons; };
  }
  THintSettingInfo Setting;
  THintFaceInfo Faces;
  TRecordingPosts Posts;
  THintParts Parts{Setting, Faces, Posts};
  bool IsOutOfSight = true;
  std::vector<TShowHintParams> Shown;
  std::vector<int> CloseTimes;
  int MobileButtons = 0;
};

TEST_F(HintApi, RestoreNoticesFollowTheirSwitchAndTheMainWindow) {
  struct TCase {
    bool IsRestoring, IsCompleted, IsOutOfSight;
    size_t Posted, Shown;
  };
  const TCase cases[] = {
      {true, true, true, 2, 2},   {true, false, true, 1, 1},  {false, true, true, 1, 1},
      {false, false, true, 0, 0}, {true, true, false, 2, 0},
  };
  for (const TCase &c : cases) {
    Setting.IsShowRestoring = c.IsRestoring;
    Setting.IsShowRestorCompleted = c.IsCompleted;
    IsOutOfSight = c.IsOutOfSight;
    Shown.clear();
    MyHintAppApi::ShowRestoring(Parts, "/home/ann/a.txt", "My Computer", true);
    MyHintAppApi::ShowRestoreCompelted(Parts, "/home/ann/a.txt", "My Computer", true);
    EXPECT_EQ(Posts.RunAll(), c.Posted);
    EXPECT_EQ(Shown.size(), c.Shown) << c.IsRestoring << c.IsCompleted << c.IsOutOfSight;
  }
}

TEST_F(HintApi, TheNoticeCarriesTheTextsOfItsKind) {
  Setting.IsShowRestoring = true;
  Setting.IsShowRestorCompleted = true;
  MyHintAppApi::ShowRestoring(Parts, "/home/ann/docs/", "Bob's PC", false);
  MyHintAppApi::ShowRestoreCompelted(Parts, "/home/ann/a.txt", "/media/dest", true);
  Posts.RunAll();
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0].FormCaption, "File Restoring");
  EXPECT_EQ(Shown[0].DestinationType, "Restore From");
  EXPECT_EQ(Shown[0].FileName, "/home/ann/docs/");
  EXPECT_EQ(Shown[0].Destination, "Bob's PC");
  EXPECT_FALSE(Shown[0].IsFile);
  EXPECT_EQ(Shown[1].FormCaption, "Restore File Completed");
  EXPECT_EQ(Shown[1].Destination, "/media/dest");
  EXPECT_TRUE(Shown[1].IsFile);

  struct TKind {
    const char *Type, *Caption, *Label;
  };
  for (const TKind &k : {TKind{HintType::Backuping, "File Backuping", "Backup To"},
                         TKind{HintType::BackupCompeted, "Backup File Completed", "Backup To"}}) {
    std::string caption, label;
    ASSERT_TRUE(HintTypeUtil::getTexts(k.Type, caption, label));
    EXPECT_EQ(caption, k.Caption);
    EXPECT_EQ(label, k.Label);
  }
  std::string caption, label;
  EXPECT_FALSE(HintTypeUtil::getTexts("Other", caption, label));
}

TEST_F(HintApi, WithoutTheMainWindowsGateNothingIsShown) {
  Setting.IsShowRestoring = true;
  Faces.IsShowHint = nullptr;
  MyHintAppApi::ShowRestoring(Parts, "/a", "b", true);
  Posts.RunAll();
  EXPECT_TRUE(Shown.empty());
}

TEST_F(HintApi, HintTimeIsSetInMilliseconds) {
  for (auto [seconds, ms] : {std::pair{3, 3000}, {15, 15000}, {0, 8000}, {-4, 8000},
                             {1 << 30, MyHintAppApi::MaxShowHintTime * 1000}}) {
    MyHintAppApi::SetShowHintTime(Parts, seconds);
    Posts.RunAll();
    ASSERT_FALSE(CloseTimes.empty());
    EXPECT_EQ(CloseTimes.back(), ms) << seconds;
  }
}

TEST_F(HintApi, MobileButtonIsShownThroughItsChange) {
  MyHintAppApi::ShowMoblieBoxBtn(Parts);
  EXPECT_EQ(MobileButtons, 0) << "only when the change runs";
  Posts.RunAll();
  EXPECT_EQ(MobileButtons, 1);
  Faces.ShowMoblieBoxBtn = nullptr;
  MyHintAppApi::ShowMoblieBoxBtn(Parts);
  Posts.RunAll();
  EXPECT_EQ(MobileButtons, 1);
}

TEST_F(HintApi, RestoreOperationsReachTheNoticesThroughTheirInterface) {
  Setting.IsShowRestorCompleted = true;
  THintRestoreHints hints(Parts);
  TRestoreHints &restore = hints;
  restore.ShowRestoring("/a.txt", "My Computer", true);
  restore.ShowRestoreCompelted("/a.txt", "My Computer", true);
  Posts.RunAll();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].FormCaption, "Restore File Completed");
}

class TRecordingSink final : public TBackupChangeSink {
public:
  TRecordingSink() { TBackupChangeSink::Install(this); }
  ~TRecordingSink() override { TBackupChangeSink::Install(nullptr); }
  void AddFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    Faces.push_back(std::move(Change));
  }
  std::vector<std::unique_ptr<TFaceChangeInfo>> Faces;
};

TEST_F(HintApi, StorageButtonIsTheBackupViewsOwnChange) {
  TMyBackupFaceInfo views;
  int shown = 0;
  views.ShowStorageBtn = [&shown] { ++shown; };
  TMyBackupFaceInfo::Install(&views);
  TRecordingSink sink;
  MyHintAppApi::ShowStorageBtn();
  ASSERT_EQ(sink.Faces.size(), 1u);
  sink.Faces[0]->Update();
  TMyBackupFaceInfo::Install(nullptr);
  EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace vm
