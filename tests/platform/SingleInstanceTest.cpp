#include "platform/SingleInstance.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;
using TKind = TSingleInstance::TStartKind;

// Counts show-yourself messages and lets the test wait for them.
struct TShowCounter {
  std::mutex Lock;
  std::condition_variable Changed;
  int Count = 0;

  void Add() {
    std::lock_guard guard(Lock);
    ++Count;
    Changed.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, 10s, [&] { return Count >= count; });
  }
};

TEST(SingleInstance, ASecondStartShowsTheRunningCopy) {
  test::TTempFolder home;
  TShowCounter shown;
  TSingleInstance first(home.Path());
  ASSERT_EQ(first.Acquire(0ms), TKind::Primary);
  first.Listen([&] { shown.Add(); });

  TSingleInstance second(home.Path() + "/"); // the same folder, written another way
  EXPECT_EQ(second.Acquire(5s), TKind::ShownRunning);
  EXPECT_TRUE(shown.WaitFor(1));
  TSingleInstance third(home.Path());
  EXPECT_EQ(third.Acquire(5s), TKind::ShownRunning);
  EXPECT_TRUE(shown.WaitFor(2));
}

TEST(SingleInstance, AnotherDataFolderIsAnotherScope) {
  test::TTempFolder one, two;
  TSingleInstance first(one.Path());
  TSingleInstance second(two.Path());
  EXPECT_EQ(first.Acquire(0ms), TKind::Primary);
  EXPECT_EQ(second.Acquire(0ms), TKind::Primary);
  EXPECT_NE(first.SocketName(), second.SocketName());
}

TEST(SingleInstance, AShowSentBeforeTheCopyListensIsAnsweredWhenItDoes) {
  test::TTempFolder home;
  TShowCounter shown;
  TSingleInstance first(home.Path());
  ASSERT_EQ(first.Acquire(0ms), TKind::Primary);
  TKind secondKind = TKind::Failed;
  std::thread second([&] {
    TSingleInstance instance(home.Path());
    secondKind = instance.Acquire(10s);
  });
  first.Listen([&] { shown.Add(); });
  second.join();
  EXPECT_EQ(secondKind, TKind::ShownRunning);
  EXPECT_TRUE(shown.WaitFor(1));
}

TEST(SingleInstance, ACopyThatNeverAnswersIsReportedUnreachable) {
  test::TTempFolder home;
  TSingleInstance first(home.Path());
  ASSERT_EQ(first.Acquire(0ms), TKind::Primary); // holds the lock, never listens
  TSingleInstance second(home.Path());
  EXPECT_EQ(second.Acquire(100ms), TKind::RunningUnreachable);
}

TEST(SingleInstance, TheLockIsFreeAgainWhenTheCopyEnds) {
  test::TTempFolder home;
  {
    TSingleInstance first(home.Path());
    ASSERT_EQ(first.Acquire(0ms), TKind::Primary);
    first.Listen([] {});
  }
  TSingleInstance next(home.Path());
  EXPECT_EQ(next.Acquire(0ms), TKind::Primary);
}

TEST(SingleInstance, AMissingDataFolderFails) {
  test::TTempFolder home;
  TSingleInstance instance(home / "missing");
  EXPECT_EQ(instance.Acquire(0ms), TKind::Failed);
}

TEST(SingleInstance, SimultaneousStartsLeaveExactlyOnePrimary) {
  test::TTempFolder home;
  constexpr int Starts = 6;
  std::vector<std::unique_ptr<TSingleInstance>> instances;
  for (int i = 0; i < Starts; ++i)
    instances.push_back(std::make_unique<TSingleInstance>(home.Path()));
  std::vector<TKind> kinds(Starts, TKind::Failed);
  std::vector<std::thread> starts;
  for (int i = 0; i < Starts; ++i)
    starts.emplace_back([&, i] {
      kinds[i] = instances[i]->Acquire(10s);
      if (kinds[i] == TKind::Primary)
        instances[i]->Listen([] {});
    });
  for (auto &start : starts)
    start.join();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TKind::Primary), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TKind::ShownRunning), Starts - 1);
}

} // namespace
} // namespace vm
