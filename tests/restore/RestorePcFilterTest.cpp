// The owner choice of the Owner Filter without its dialog: ticks, Select
// All and Unselect All, OK and Cancel, and the choice in the settings file,
// written only when the file may be written.

#include "restore/RestorePcFilterInfo.h"

#include "tests/support/AccessRights.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Exercises the two layers of the owner choice: the ticks on the rows of VstGroupPc and the
// confirmed list behind getSelectItemList. ConfirmChecks turns ticks into the list, ResetChecks
// puts the ticks back from it, and the settings tests carry the list through a TMyIniFile into a
// fresh filter. The fixture announces Bob, Cat and Dan in that order, so Row(0) to Row(2) are
// PCBOB002, PCCAT003 and PCDAN004.
class RestorePcFilter : public ::testing::Test {
protected:
  RestorePcFilter() {
    // The first element alone names std::pair; the braced ones after it take their type from it.
    for (const auto &[id, name] : {std::pair{"PCBOB002", "Bob"}, {"PCCAT003", "Cat"},
                                   {"PCDAN004", "Dan"}})
      Announce(Filter, id, name);
  }
  static void Announce(TRestorePcFilterInfo &Into, const std::string &PcID,
                       const std::string &Name) {
    TFrmRestorePcFilterAdd add(Into, PcID);
    add.SetPcName(Name);
    add.Update();
  }
  static Texts Ticked(const TRestorePcFilterInfo &Of) {
    Texts ticked;
    const TViewNode *root = Of.VstGroupPc.Root();
    // Walks the rows from top to bottom, so the result is in row order whatever the order of
    // ticking.
    for (int row = 0; row < root->ChildCount(); ++row)
      if (Of.VstGroupPc.Data(root->Child(row))->IsChecked)
        ticked.push_back(Of.VstGroupPc.Data(root->Child(row))->PcID);
    return ticked;
  }
  const TViewNode *Row(int Index) const { return Filter.VstGroupPc.Root()->Child(Index); }

  TRestorePcFilterInfo Filter{"PCANN001"};
  test::TTempFolder Temp;
  // Built from Temp, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  const std::string IniPath = Temp / "MyConfig.dat";
};

TEST_F(RestorePcFilter, OkTakesTheTickedRowsInOrderAndCancelPutsTheTicksBack) {
  Filter.SetChecked(Row(2), true);
  Filter.SetChecked(Row(0), true);
  Filter.ResetChecks();
  EXPECT_EQ(Ticked(Filter), Texts{}) << "Cancel";
  EXPECT_FALSE(Filter.getIsChecked("PCBOB002"));

  Filter.SetChecked(Row(2), true);
  // Row 0 is ticked after row 2, so a list kept in the order of ticking would read Dan, Bob and
  // fail the check below.
  Filter.SetChecked(Row(0), true);
  Filter.ConfirmChecks();
  EXPECT_EQ(Filter.getSelectItemList(), (Texts{"PCBOB002", "PCDAN004"}));
  EXPECT_TRUE(Filter.getIsChecked("PCDAN004"));

  Filter.UnselectAll();
  Filter.ResetChecks();
  EXPECT_EQ(Ticked(Filter), (Texts{"PCBOB002", "PCDAN004"})) << "Cancel after Unselect All";
  // The confirmed list still holds two owners here, because the Unselect All before was cancelled.
  Filter.UnselectAll();
  Filter.ConfirmChecks();
  EXPECT_EQ(Filter.getSelectItemList(), Texts{}) << "OK with nothing ticked";
  Filter.SelectAll();
  EXPECT_EQ(Ticked(Filter), (Texts{"PCBOB002", "PCCAT003", "PCDAN004"}));

  TRestorePcFilterInfo other{"PCANN001"};
  Announce(other, "PCEVE005", "Eve");
  EXPECT_FALSE(Filter.SetChecked(other.VstGroupPc.Root()->Child(0), true))
      << "a row of another list";
  EXPECT_FALSE(Filter.SetChecked(nullptr, true));
}

TEST_F(RestorePcFilter, TheChoiceSurvivesInTheSettingsAndTicksOwnersAnnouncedLater) {
  // No row exists for PCZED009. The list keeps such an id all the same, so that an owner announced
  // later can find its tick.
  Filter.SetSelectItemList({"PCCAT003", "PCZED009"});
  {
    TMyIniFile ini(IniPath);
    Filter.SaveSelectItemList(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const std::string text = test::ReadFileText(IniPath);
  EXPECT_NE(text.find("[frmRestorePcFilter]"), std::string::npos) << text;
  EXPECT_NE(text.find("vstGroupPc.Count=2"), std::string::npos) << text;
  EXPECT_NE(text.find("vstGroupPc.0=PCCAT003"), std::string::npos) << text;
  EXPECT_NE(text.find("vstGroupPc.1=PCZED009"), std::string::npos) << text;

  TRestorePcFilterInfo next{"PCANN001"};
  next.LoadSelectItemList(TMyIniFile(IniPath));
  EXPECT_EQ(next.getSelectItemList(), (Texts{"PCCAT003", "PCZED009"}));
  // Zed is in the loaded list and Bob is not, so one row ends up ticked; PCCAT003 stays in the
  // list without a row.
  Announce(next, "PCZED009", "Zed");
  Announce(next, "PCBOB002", "Bob");
  EXPECT_EQ(Ticked(next), Texts{"PCZED009"});

  // A shorter choice leaves no keys of the longer one behind.
  next.SetSelectItemList({"PCBOB002"});
  TMyIniFile ini(IniPath);
  next.SaveSelectItemList(ini);
  ASSERT_TRUE(ini.UpdateFile());
  // The first save wrote the keys 0 and 1. Saving a single id has to drop key 1 and not just lower
  // the count.
  EXPECT_EQ(test::ReadFileText(IniPath).find("vstGroupPc.1"), std::string::npos);
}

TEST_F(RestorePcFilter, ReadingSkipsEmptyIdsAndNeverGoesPastTheSectionsKeys) {
  // The count claims two billion entries where three keys exist, so reading has to be bounded by
  // the keys. The empty id at 1 is left out and the list closes up to two.
  test::WriteFileText(IniPath, "[frmRestorePcFilter]\nvstGroupPc.Count=2000000000\n"
                               "vstGroupPc.0=PCBOB002\nvstGroupPc.1=\nvstGroupPc.2=PCDAN004\n");
  Filter.LoadSelectItemList(TMyIniFile(IniPath));
  EXPECT_EQ(Filter.getSelectItemList(), (Texts{"PCBOB002", "PCDAN004"}));
  EXPECT_EQ(Ticked(Filter), (Texts{"PCBOB002", "PCDAN004"}));
}

TEST_F(RestorePcFilter, AReadOnlySettingsFileIsNotWritten) {
  test::WriteFileText(IniPath, "[other]\nkey=1\n");
  ::chmod(IniPath.c_str(), 0444);
  Filter.SetSelectItemList({"PCBOB002"});
  {
    // Held while the file is written, because a process with root's rights would write to it
    // despite mode 0444.
    test::TWithoutAccessOverride heldToPermissions;
    TMyIniFile ini(IniPath);
    Filter.SaveSelectItemList(ini);
    EXPECT_FALSE(ini.UpdateFile());
  }
  EXPECT_EQ(test::ReadFileText(IniPath), "[other]\nkey=1\n");
  TRestorePcFilterInfo next{"PCANN001"};
  next.LoadSelectItemList(TMyIniFile(IniPath));
  // The file has no section of this filter, and loading from it gives an empty list.
  EXPECT_EQ(next.getSelectItemList(), Texts{});
  ::chmod(IniPath.c_str(), 0600);
}

} // namespace
} // namespace vm
