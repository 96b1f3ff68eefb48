#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/myutils.h"
#include "frame/outfiles.h"
#include "frame/threads.h"
#include "kit/testkit.h"

namespace {

// Names of the entries of folder Dir, "." and ".." left out.
std::set<std::string> ListDir(const std::string &Dir) {
  std::set<std::string> Names;
  DIR *d = opendir(Dir.c_str());
  if (d == nullptr) return Names;
  while (dirent *e = readdir(d)) {
    const std::string Name = e->d_name;
    if (Name != "." && Name != "..") Names.insert(Name);
  }
  closedir(d);
  return Names;
}

}  // namespace

// Every index runs once, on a thread number below the count, for loops
// shorter and longer than the thread count.
TEST(ParallelFor, RunsEachIndexOnceOnThreadsBelowTheCount) {
  for (unsigned ThreadCount : {0u, 1u, 2u, 3u, 8u}) {
    for (unsigned n : {0u, 1u, 2u, 7u, 1000u}) {
      std::vector<std::atomic<unsigned>> Runs(n);
      std::atomic<unsigned> MaxThread{0};
      ParallelFor(ThreadCount, n, [&](unsigned Thread, unsigned i) {
        ++Runs[i];
        unsigned m = MaxThread;
        while (Thread > m && !MaxThread.compare_exchange_weak(m, Thread)) {
        }
      });
      for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(Runs[i], 1u) << "threads " << ThreadCount << " n " << n << " i " << i;
      EXPECT_LT(MaxThread, std::max(ThreadCount, 1u));
    }
  }
}

TEST(ParallelFor, OneThreadRunsInlineInOrder) {
  const std::thread::id Caller = std::this_thread::get_id();
  std::vector<unsigned> Order;
  ParallelFor(1, 5, [&](unsigned Thread, unsigned i) {
    EXPECT_EQ(Thread, 0u);
    EXPECT_EQ(std::this_thread::get_id(), Caller);
    Order.push_back(i);
  });
  EXPECT_EQ(Order, (std::vector<unsigned>{0, 1, 2, 3, 4}));
}

// The workers are made once: a later loop runs on the same threads, and the
// caller takes part as thread 0.
TEST(ParallelFor, ReusesItsThreads) {
  const std::thread::id Caller = std::this_thread::get_id();
  auto ThreadIds = [&](unsigned ThreadCount) {
    std::mutex Mutex;
    std::set<std::thread::id> Ids;
    ParallelFor(ThreadCount, 2000, [&](unsigned Thread, unsigned) {
      std::lock_guard<std::mutex> Lock(Mutex);
      Ids.insert(std::this_thread::get_id());
      if (Thread == 0) {
        EXPECT_EQ(std::this_thread::get_id(), Caller);
      }
    });
    return Ids;
  };
  std::set<std::thread::id> First = ThreadIds(4);
  std::set<std::thread::id> All = First;
  for (int Round = 0; Round < 20; ++Round)
    for (std::thread::id Id : ThreadIds(4)) All.insert(Id);
  EXPECT_LE(All.size(), 4u);
}

// Workers' counts reach the caller's sink when the loop returns, whatever
// thread ran which index; a redirect inside the body keeps an item's counts
// apart, and ends with its scope.
TEST(ParallelFor, CountersOfWorkersAreAddedToTheCaller) {
  const unsigned n = 500;
  for (unsigned ThreadCount : {1u, 2u, 8u}) {
    const double Search0 = g_Counters[COUNTER_Search];
    const double Hot0 = g_Counters[COUNTER_HotHits];
    const double Step0 = g_Counters[COUNTER_Step];
    std::vector<CounterSink> PerItem(n);
    ParallelFor(ThreadCount, n, [&](unsigned, unsigned i) {
      IncCounter(COUNTER_Search);
      IncCounter(COUNTER_HotHits, i);
      {
        CounterRedirect Redirect(PerItem[i].Counts());
        IncCounter(COUNTER_Step, 2);
      }
      IncCounter(COUNTER_Search);
    });
    EXPECT_EQ(g_Counters[COUNTER_Search] - Search0, 2.0 * n) << ThreadCount;
    EXPECT_EQ(g_Counters[COUNTER_HotHits] - Hot0, double(n) * (n - 1) / 2) << ThreadCount;
    EXPECT_EQ(g_Counters[COUNTER_Step], Step0) << ThreadCount;
    for (unsigned i = 0; i < n; ++i) ASSERT_EQ(PerItem[i].Counts()[COUNTER_Step], 2.0);

    // The caller's redirect catches the workers' counts too.
    CounterSink Loop;
    {
      CounterRedirect Redirect(Loop.Counts());
      ParallelFor(ThreadCount, n, [&](unsigned, unsigned) { IncCounter(COUNTER_PWA_Align); });
      AddCounters(PerItem[0].Counts());
    }
    EXPECT_EQ(Loop.Counts()[COUNTER_PWA_Align], double(n));
    EXPECT_EQ(Loop.Counts()[COUNTER_Step], 2.0);
    EXPECT_EQ(g_Counters[COUNTER_Step], Step0);
  }
}

// Each thread has its own timers: a worker may time a region while the
// caller's timer runs, and only the caller's totals are in its table.
TEST(ParallelFor, TimersArePerThread) {
  const double Sort0 = g_TimerCounts[TIMER_Sort];
  const double Align0 = g_TimerCounts[TIMER_AlignSeg];
  StartTimer(TIMER_Sort);
  ParallelFor(4, 400, [&](unsigned Thread, unsigned) {
    if (Thread == 0) return;
    StartTimer(TIMER_AlignSeg);
    EndTimer(TIMER_AlignSeg);
  });
  EndTimer(TIMER_Sort);
  EXPECT_EQ(g_TimerCounts[TIMER_Sort], Sort0 + 1);
  EXPECT_EQ(g_TimerCounts[TIMER_AlignSeg], Align0);
  EXPECT_EQ(g_CurrTimer, 0u);
}

TEST(ParallelFor, NestedLoopIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      ParallelFor(2, 4, [](unsigned, unsigned) { ParallelFor(2, 2, [](unsigned, unsigned) {}); }),
      ::testing::ExitedWithCode(1), "ParallelFor called inside a parallel loop");
}

// A fatal error in a worker, or in every worker at once, ends the process
// with one message and status 1, and removes the temporaries of the outputs.
// (The death tests start a fresh process: a forked copy has no workers.)
TEST(ParallelFor, FatalErrorInWorkersEndsTheRunCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The re-started process writes into the scratch folder of this one.
  const char *Made = getenv("VX_THREADS_TEST_DIR");
  if (Made == nullptr) setenv("VX_THREADS_TEST_DIR", ScratchDir().c_str(), 1);
  const std::string Dir = (Made != nullptr ? Made : ScratchDir());
  const std::string Target = Dir + "/result.vx";
  auto Run = [&](bool EveryWorker) {
    HoldOutputsUntilCommit();
    FILE *f = CreateOutputFile(Target);
    fprintf(f, "partial\n");
    ParallelFor(8, 1000, [&](unsigned Thread, unsigned i) {
      if (EveryWorker ? Thread != 0 : i == 503) Die("bad record");
      usleep(100);
    });
    CloseOutputFile(f, Target);
    CommitOutputFiles();
  };
  const char *OneMessage = "^\n---Fatal error---\nbad record\n[^\n]*\nElapsed time: [^\n]*\n$";
  EXPECT_EXIT(Run(false), ::testing::ExitedWithCode(1), OneMessage);
  EXPECT_EXIT(Run(true), ::testing::ExitedWithCode(1), OneMessage);
  EXPECT_TRUE(ListDir(Dir).empty());
  unsetenv("VX_THREADS_TEST_DIR");
}

TEST(ThreadCount, ZeroMeansEveryUsableCore) {
  const unsigned Saved = opt_threads;
  opt_threads = 0;
  EXPECT_EQ(GetThreadCount(), GetUsableCoreCount());
  EXPECT_GE(GetThreadCount(), 1u);
  opt_threads = 3;
  EXPECT_EQ(GetThreadCount(), 3u);
  opt_threads = Saved;
}
