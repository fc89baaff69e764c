// The network menu's view shown in a real menu: fixed entries stay the
// window's own actions, group and address entries come and go in their
// sections, the selected one is checked, an "&" in a name shows as typed,
// and a click hands back the entry.

#include "network/ui/PmNetworkBinder.h"

#include "network/NetworkModeFaces.h"
#include "tests/support/QtApplication.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Checks that a real menu follows TNetworkMenuView. The fixture lays out the fixed entries as a
// window would, the faces change the view through Update, and the binder carries each change into
// the menu and the button's text. Shown turns the menu into a list of strings, so one comparison
// covers order, captions and check marks.
class PmNetworkBinder : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  PmNetworkBinder() {
    Local = Add("miLocalNetwork", "Local Network");
    // The separators frame two sections that start out empty: groups go between the first and the
    // second, addresses between the second and the third.
    for (int i = 0; i < 3; ++i)
      Menu.addSeparator();
    Add("SignupaGroup1", "Sign Up");
    Add("JoinaGroup1", "Join");
    Add("ConnecttoaComputer1", "Connect");
  }
  QAction *Add(const char *Name, const char *Caption) {
    QAction *action = Menu.addAction(Caption);
    action->setObjectName(Name);
    return action;
  }
  // A separator becomes "-" and a checked entry gets " *" at its end.
  Texts Shown() {
    Texts texts;
    for (QAction *action : Menu.actions())
      texts.push_back(action->isSeparator()
                          ? "-"
                          : action->text().toStdString() + (action->isChecked() ? " *" : ""));
    return texts;
  }

  TNetworkMenuView View;
  QAction Button{"Network"};
  QMenu Menu;
  QAction *Local = nullptr;
};

TEST_F(PmNetworkBinder, TheMenuFollowsTheViewAndClicksGiveTheEntry) {
  std::vector<TNetworkMenuEntry> clicked;
  auto *binder = new TPmNetworkBinder(View, &Menu, &Button,
                                      [&](const TNetworkMenuEntry &e) { clicked.push_back(e); });
  (void)binder;
  // Binding to an empty view must leave the fixed entries as they were.
  EXPECT_EQ(Shown(), (Texts{"Local Network", "-", "-", "-", "Sign Up", "Join", "Connect"}));

  TPmGroupAddFace(View, "Tom & Jerry").Update();
  TPmPcConnAddFace(View, "nas", "7000").Update();
  TPmNetworkModeSelectFace(View, "Group", "Tom & Jerry", "").Update();
  // Qt takes a single "&" as the mark of a shortcut letter, so the text has to carry two for one
  // to be seen.
  EXPECT_EQ(Shown(), (Texts{"Local Network", "-", "Tom && Jerry *", "-", "nas:7000", "-", "Sign Up",
                            "Join", "Connect"}));
  EXPECT_EQ(Button.text(), "Network Mode: Group ( Tom && Jerry )");
  EXPECT_EQ(Menu.actions().at(0), Local) << "the window's own action";

  Menu.actions().at(2)->trigger();
  ASSERT_EQ(clicked.size(), 1u);
  // The entry handed back has the caption with its single "&", not the doubled menu text.
  EXPECT_EQ(clicked[0].Caption, "Tom & Jerry");
  EXPECT_EQ(clicked[0].Kind, TNetworkMenuKind::Group);
  EXPECT_EQ(clicked[0].ImageIndex, TNetworkMenuEntry::SelectedImage);

  // The mode leaves the group before the group is removed, so the check mark moves to the fixed
  // entry.
  TPmNetworkModeSelectFace(View, "Local", "", "").Update();
  TPmGroupRemoveFace(View, "Tom & Jerry").Update();
  EXPECT_EQ(Shown(),
            (Texts{"Local Network *", "-", "-", "nas:7000", "-", "Sign Up", "Join", "Connect"}));
  // With the group gone, the address has moved up from position 4 to 3.
  Menu.actions().at(3)->trigger();
  ASSERT_EQ(clicked.size(), 2u);
  EXPECT_EQ(clicked[1].Caption, "nas:7000");
  EXPECT_EQ(clicked[1].Kind, TNetworkMenuKind::ConnToPc);
  EXPECT_EQ(Button.text(), "Network Mode: Local Network");
}

} // namespace
} // namespace vm
