// The start-up read sums the stored file-type statistics into the summary
// that the usage report sends.

#include "app/Vaultmoor.h"
#include "app/XmlReadHandle.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

namespace vm {
namespace {

// Runs one whole back end on a fresh data folder and returns the summary text it holds right after
// start. With no store given, MyInfo.dat is not written and the start finds a new data folder.
std::string SummaryAtStart(const std::optional<std::string> &store) {
  test::TTempFolder root;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", root / "data");
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directories(root / "home/ann");
  test::TScopedHomeVolumes volumes(root / "home/ann");
  if (store)
    test::WriteFileText(root / "data/MyInfo.dat", *store);
  TManualUiDispatcher dispatcher;
  TManualClock clock;
  // Declared after the environment and the volumes, so it is built when both are in force and
  // destroyed before they are undone.
  TVaultmoor vaultmoor(dispatcher, clock, TVaultmoorStores::Program());
  EXPECT_TRUE(vaultmoor.Create());
  auto *summary =
      vaultmoor.Objects().Get<TBackupAnalyzeSummary>(VaultmoorSlot::BackupAnalyzeSummary);
  // Copied before Exit, so the result does not depend on the object outliving the run.
  const std::string text = summary ? summary->Text : "no summary";
  vaultmoor.Exit();
  return text;
}

TEST(BackupAnalyzeStart, TheSummaryOfTheStoredStatisticsIsKept) {
  struct TCase {
    const char *What;
    std::optional<std::string> Store;
    std::string Summary;
  };
  // Types are ranked by total over both paths, counts left of the bar and sizes right: .png
  // 6+6=12, .jpg 10, .gif 9. The size 6000000000 does not fit in 32 bits.
  const std::vector<TCase> cases = {
      {"a new store", std::nullopt, ""},
      {"a store without statistics", "<vm/>", "|"},
      {"two paths",
       "<vm><mui><mbpl>"
       "<lc><fp>/home/ann/Pictures</fp>"
       "<mbcl><lc><tn>.jpg</tn><fc>10</fc></lc><lc><tn>.png</tn><fc>6</fc></lc></mbcl>"
       "<mbsl><lc><tn>.png</tn><fs>6000000000</fs></lc><lc><tn>.jpg</tn><fs>10</fs></lc></mbsl>"
       "</lc>"
       "<lc><fp>/home/ann/Scans</fp>"
       "<mbcl><lc><tn>.gif</tn><fc>9</fc></lc><lc><tn>.png</tn><fc>6</fc></lc></mbcl>"
       "</lc>"
       "</mbpl></mui></vm>",
       ".png_.jpg_.gif|.png_.jpg"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SummaryAtStart(c.Store), c.Summary) << c.What;
}

} // namespace
} // namespace vm
