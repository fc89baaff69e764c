// A copy paced by the backup speed limit that the backup operations set:
// a real file, and the rate measured over the whole copy on a manual clock
// that the limit's waits move on.

#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/SpeedReader.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupRoots.h"
#include "foundation/MySize.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vm {
namespace {

// Installing in the constructor and clearing to null in the destructor ties the sink to the test's
// scope. It is the test's first local, so it is destroyed last and stays in place while the others
// still exist.
class TDiscardingSink final : public TBackupChangeSink {
public:
  TDiscardingSink() { TBackupChangeSink::Install(this); }
  ~TDiscardingSink() override { TBackupChangeSink::Install(nullptr); }
  void AddFace(std::unique_ptr<TFaceChangeInfo>) override {}
  void AddXml(std::unique_ptr<TXmlChangeInfo>) override {}
};

// Passes each byte count of the copy to the reader, whose wait runs inside this call and so holds
// the copy up between pieces.
class TPacedOperator final : public TCopyFileOperator {
public:
  explicit TPacedOperator(TSpeedReader &reader) : Reader(reader) {}
  void AddSpeedSpace(int64_t bytes) override { Reader.AddCompleted(bytes); }

private:
  TSpeedReader &Reader;
};

TEST(SpeedLimitCopy, ALimitedCopyStaysWithinATenthOfTheLimit) {
  TDiscardingSink sink;
  TMyBackupRoots roots;
  BackupSpeedApi::SetLimit(true, 1, 8); // 8 MB/s
  // Stops here if the setting is not turned into bytes, as the rates below are judged against this
  // number.
  ASSERT_EQ(BackupSpeedInfoReadUtil::getLimitSpeed(), 8 * MySize::MB);

  test::TTempFolder temp;
  // At 8 MB/s this takes 1.5 s; the tenth allowed either way gives about 1.36 to 1.67 s.
  const int64_t size = 12 * MySize::MB;
  test::WriteFileText(temp / "a.bin", std::string(static_cast<size_t>(size), 'x'));
  TManualClock clock;
  TSpeedReader reader(clock, [&clock](TClock::TMonotonic until) {
    const auto now = clock.getMonotonic();
    // Rounding up keeps the clock from stopping short of the wake-up time, and the test before it
    // keeps the clock from going back.
    if (until > now)
      clock.Advance(std::chrono::ceil<std::chrono::milliseconds>(until - now));
  });
  reader.SetLimitInfo(BackupSpeedInfoReadUtil::getIsLimit(),
                      BackupSpeedInfoReadUtil::getLimitSpeed());
  TPacedOperator op(reader);
  TCopyFileHandle copy;
  copy.SetPathInfo(temp / "a.bin", temp / "copy/a.bin");
  copy.SetCopyFileOperator(&op);

  const auto start = clock.getMonotonic();
  ASSERT_TRUE(copy.Update());
  // Only the waits move this clock, so disk time counts for nothing. A copy that never waited
  // would give 0 s and an infinite rate, which the upper bound refuses.
  const double seconds = std::chrono::duration<double>(clock.getMonotonic() - start).count();
  const double rate = static_cast<double>(size) / seconds;
  const double limit = static_cast<double>(8 * MySize::MB);
  EXPECT_GT(rate, 0.9 * limit) << seconds << " s";
  EXPECT_LT(rate, 1.1 * limit) << seconds << " s";
}

} // namespace
} // namespace vm
