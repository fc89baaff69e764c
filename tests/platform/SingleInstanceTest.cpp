/*
 * Checks how several starts on one data folder settle which of them runs. Acquire either takes the
 * folder's lock and becomes Primary, or asks the holder over an abstract Unix socket to show
 * itself. The holder answers only once Listen has been called, and after SetExiting it tells
 * others to wait instead. Apart from one forked listener, the competing copies are objects within
 * this process, so the lock has to exclude those as well.
 */
#include "platform/SingleInstance.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using TKind = TSingleInstance::TStartKind;

// Counts show-yourself messages and lets the test wait for them.
struct TShowCounter {
  // Guards Count, which the listener's callback changes while the test reads it.
  std::mutex Lock;
  std::condition_variable Changed;
  int Count = 0;

  void Add() {
    std::lock_guard guard(Lock);
    ++Count;
    Changed.notify_all();
  }
  // True once at least count messages have come in since the counter was made, false after 10
  // seconds. The condition is tested before waiting, so a message that came earlier is not missed.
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
  // Written by the thread and read only after join, so it needs no lock.
  TKind secondKind = TKind::Failed;
  std::thread second([&] {
    TSingleInstance instance(home.Path());
    secondKind = instance.Acquire(10s);
  });
  // The second start may try the socket before or after this call; its 10 seconds of patience
  // cover both orders.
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
    // The inner scope ends this copy, listener included, before the next one starts. With a
    // patience of 0ms the next one has no time to wait for a lock released late.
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
  // Held outside the threads so that the winner keeps its lock until all have been joined. Were
  // each object local to its thread, the winner could end early and a second start would become
  // Primary too.
  std::vector<std::unique_ptr<TSingleInstance>> instances;
  for (int i = 0; i < Starts; ++i)
    instances.push_back(std::make_unique<TSingleInstance>(home.Path()));
  // Sized beforehand, so each thread writes its own element without a lock and nothing is moved.
  std::vector<TKind> kinds(Starts, TKind::Failed);
  std::vector<std::thread> starts;
  for (int i = 0; i < Starts; ++i)
    starts.emplace_back([&, i] {
      kinds[i] = instances[i]->Acquire(10s);
      // The winner has to listen, or the other five starts would get no answer and run out of
      // patience.
      if (kinds[i] == TKind::Primary)
        instances[i]->Listen([] {});
    });
  for (auto &start : starts)
    start.join();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TKind::Primary), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TKind::ShownRunning), Starts - 1);
}

// The copy's abstract socket address.
sockaddr_un AddressOf(const std::string &name, socklen_t &length) {
  // Zeroed, so the first byte of sun_path stays 0, which marks an abstract name without a file.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name must fit in sun_path less that first byte; its length is not checked here.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // Each byte within the length belongs to an abstract name, trailing zeros too. A name of 20
  // characters therefore counts 1 + 20 bytes after the offset; passing the size of the whole
  // structure would address a different socket.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// Connects to the copy's socket without sending anything; -1 when the
// copy's queue is full.
int SilentPeer(const std::string &name) {
  // Non-blocking, so that connecting to a full queue fails at once and does not hang the test.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  socklen_t length;
  sockaddr_un address = AddressOf(name, length);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor and closes it.
  return fd;
}

TEST(SingleInstance, SilentConnectionsDoNotMakeTheRunningCopyUnreachable) {
  test::TTempFolder home;
  TShowCounter shown;
  TSingleInstance first(home.Path());
  ASSERT_EQ(first.Acquire(0ms), TKind::Primary);
  first.Listen([&] { shown.Add(); });
  // Kept open until the end of the test, since a closed peer would be seen as end of stream and no
  // longer as a silent one.
  std::vector<int> silent;
  for (int i = 0; i < 64; ++i)
    if (int fd = SilentPeer(first.SocketName()); fd >= 0)
      silent.push_back(fd);
  // Fewer connections than this would leave the queue unfilled and prove nothing.
  ASSERT_GE(silent.size(), TSingleInstance::MaxPendingPeers);

  TSingleInstance second(home.Path());
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Acquire(3s), TKind::ShownRunning);
  // Served within a few peer deadlines, not one silent peer after another.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(shown.WaitFor(1));
  for (int fd : silent)
    ::close(fd);
}

TEST(SingleInstance, AStartDuringTheExitWaitsForTheLockAndBecomesTheRunningCopy) {
  test::TTempFolder home;
  TShowCounter shown, asked;
  // On the heap, so that the test chooses the moment when the copy ends.
  auto first = std::make_unique<TSingleInstance>(home.Path());
  ASSERT_EQ(first->Acquire(0ms), TKind::Primary);
  first->Listen([&] { shown.Add(); });
  // From here on, a start that asks is counted in asked and no longer in shown.
  first->SetExiting([&] { asked.Add(); });

  TKind secondKind = TKind::Failed;
  TSingleInstance second(home.Path());
  // The first time limits the wait for a copy that gives no answer, the second the wait for one
  // that says it is exiting. Two counted requests show that the start asked again after being told
  // to wait.
  std::thread start([&] { secondKind = second.Acquire(100ms, 20s); });
  // Told to wait, it goes on waiting past its own patience until the copy
  // has ended.
  ASSERT_TRUE(asked.WaitFor(2));
  first.reset();
  start.join();
  EXPECT_EQ(secondKind, TKind::Primary);
  {
    std::lock_guard guard(shown.Lock);
    EXPECT_EQ(shown.Count, 0) << "an exiting copy is not brought forward";
  }

  // The new copy serves later starts.
  second.Listen([&] { shown.Add(); });
  TSingleInstance third(home.Path());
  EXPECT_EQ(third.Acquire(5s), TKind::ShownRunning);
}

TEST(SingleInstance, ASocketNameTakenByAnotherUserIsToldNothing) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run a listener as another user";
  test::TTempFolder home;
  // Never acquires anything; it only yields the socket name, which depends on the data folder.
  TSingleInstance probe(home.Path());
  const std::string name = probe.SocketName();
  // Another user takes the name first and answers like a running copy,
  // reporting what it was sent.
  int ready[2], heard[2];
  // One pipe tells the parent that the listener is ready, the other carries back whatever the
  // listener was sent.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(heard), 0);
  pid_t squatter = ::fork();
  if (squatter == 0) {
    // The group goes first: once the user has been changed, the process may no longer change its
    // group. The child leaves by _exit, so it runs neither the test's destructors nor the rest of
    // the test program.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(2);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length;
    sockaddr_un address = AddressOf(name, length);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 4) != 0)
      ::_exit(3);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1)
      ::_exit(4);
    while (true) {
      int client = ::accept(fd, nullptr, nullptr);
      if (client < 0)
        continue;
      pollfd waiting{client, POLLIN, 0};
      char got[64];
      // A peer that sends nothing within 200 ms counts as size 0 and still gets the answer.
      ssize_t size = ::poll(&waiting, 1, 200) > 0 ? ::read(client, got, sizeof got) : 0;
      if (size > 0 && ::write(heard[1], got, static_cast<size_t>(size)) < 0)
        ::_exit(5);
      [[maybe_unused]] auto sent = ::write(client, "ok\n", 3);
      ::close(client);
    }
  }
  ::close(ready[1]);
  ::close(heard[1]);
  char byte = 0;
  // Waits until the child listens. As the parent has closed its own write end, a child that failed
  // early yields 0 here and not an endless wait.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  TSingleInstance first(home.Path());
  ASSERT_EQ(first.Acquire(0ms), TKind::Primary) << "the lock is still ours";
  TSingleInstance second(home.Path());
  EXPECT_EQ(second.Acquire(300ms), TKind::RunningUnreachable);

  ::kill(squatter, SIGKILL);
  ::waitpid(squatter, nullptr, 0);
  std::string told;
  char got[64];
  // Ends because no write end is left: the child is dead and the parent closed its own copy.
  for (ssize_t size; (size = ::read(heard[0], got, sizeof got)) > 0;)
    told.append(got, static_cast<size_t>(size));
  EXPECT_EQ(told, "") << "the message went to nobody of another user";
  ::close(ready[0]);
  ::close(heard[0]);
}

} // namespace
} // namespace vm
