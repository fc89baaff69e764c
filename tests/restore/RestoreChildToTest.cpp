// The child-to panel's list: entries split at their last "|", names that
// hold "|" kept whole, entries without a name or a readable Boolean left
// out, icons by extension or the folder icon.

#include "restore/RestoreChildToInfo.h"

#include "foundation/MyIconUtil.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Extension icons that can be told apart.
class TRecordingIcons final : public TIconIndexSource {
public:
  int IconByFilePath(const std::string &) override { return 90; }
  int IconByFileExt(const std::string &FileName) override {
    Asked.push_back(FileName);
    return 100 + static_cast<int>(Asked.size());
  }
  int OwnIcon(TOwnIcon Icon) override { return MyIconUtil::getOwnIndex(Icon); }
  Texts Asked;
};

class RestoreChildTo : public ::testing::Test {
protected:
  RestoreChildTo() { MyIconUtil::SetSource(&Icons); }
  ~RestoreChildTo() override { MyIconUtil::SetSource(nullptr); }

  Texts Shown() const {
    Texts rows;
    for (int i = 0; i < List.Count(); ++i) {
      const TRestoreChildData &row = *List.Row(i);
      rows.push_back(row.FileName + (row.IsFile ? " file " : " folder ") +
                     std::to_string(row.ImageIndex));
    }
    return rows;
  }

  TRecordingIcons Icons;
  TRestoreChildToInfo List;
};

TEST_F(RestoreChildTo, EntriesAreReadAtTheirLastBar) {
  List.ShowChild({"report.odt|-1", "Photos|0", "a|b|-1", "a|b", "plain", "|-1", "c.txt|",
                  "d|True", "e|FALSE", "f.txt|1", "g|yes", "h|-1x", "i|| 0"});
  EXPECT_EQ(Shown(), (Texts{"report.odt file 101", "Photos folder 1", "a|b file 102",
                            "d file 103", "e folder 1", "f.txt file 104"}));
  EXPECT_EQ(Icons.Asked, (Texts{"report.odt", "a|b", "d", "f.txt"}));
}

TEST_F(RestoreChildTo, ANewListReplacesTheLastOne) {
  List.SetTitle("/home/ann/Docs");
  List.ShowChild({"a.txt|-1", "b.txt|-1"});
  List.ShowChild({"c|0"});
  EXPECT_EQ(Shown(), Texts{"c folder 1"});
  EXPECT_EQ(List.getTitle(), "/home/ann/Docs");
  EXPECT_EQ(List.LvFiles.ColumnCaption(0), "File Name");
  List.ShowChild({});
  EXPECT_EQ(List.Count(), 0);
}

} // namespace
} // namespace vm
