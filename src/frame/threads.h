// Worker threads: the resolved --threads value and one parallel loop over a
// pool of threads made once and reused.
//
// Output never depends on the thread count: a body may only fill slots of
// its own (a row of a table, a per-item buffer) or per-thread scratch; the
// caller reads the slots in index order after ParallelFor returns. Files,
// the progress display and the option table belong to the calling thread.
//
// Counters: each thread counts into its current sink (IncCounter). The main
// thread's sink is the global table. A worker counts into an array of its
// own, which ParallelFor adds to the calling thread's current sink before it
// returns (whole numbers, so the order of the additions does not matter).
// Timers are per thread; only the main thread's are logged.
//
// A fatal error in any thread ends the process as it does on the main
// thread: one message, temporaries removed, exit status 1.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "myutils.h"

// --threads resolved: its value, or for 0 the number of cores this process
// may run on (sched_getaffinity); at least 1.
unsigned GetThreadCount();

// The number of cores this process may run on; at least 1.
unsigned GetUsableCoreCount();

// Runs Body(Thread, i) for every i in 0 .. n-1 over ThreadCount threads
// (ThreadCount 0 counts as 1) and returns when all are done. Thread, in
// 0 .. ThreadCount-1, names the thread running the call, so that the body
// can pick its own scratch; the calling thread takes part as Thread 0.
// Indexes are handed out in increasing order to whichever thread is free.
// With ThreadCount 1, or n at most 1, the loop runs inline in the calling
// thread and no thread is made. Not to be called from inside a body.
void ParallelFor(unsigned ThreadCount, unsigned n,
                 const std::function<void(unsigned Thread, unsigned i)> &Body);

// Items 0 .. n-1 of a parallel loop, marked done in any order by the
// threads that run them; a thread may wait until a prefix of them is done.
// A waiter must never hold an item that an unfinished item of the prefix
// waits for (in a ParallelFor, whose indexes are handed out in increasing
// order, a body may wait for items of lower index).
class DonePrefix {
 public:
  // Items 0 .. n-1, none done.
  void Reset(unsigned n);
  void MarkDone(unsigned i);
  // Returns once items 0 .. k-1 are all done.
  void WaitFor(unsigned k);

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Cond;
  std::vector<unsigned char> m_Done;
  unsigned m_Prefix = 0;  // items 0 .. m_Prefix-1 are done
};

// True while a ParallelFor with more than one thread is running.
bool InParallelLoop();

// Counters of one piece of work, kept apart from the global table.
class CounterSink {
 public:
  CounterSink() { Clear(); }
  void Clear();
  double *Counts() { return m_Counts; }
  const double *Counts() const { return m_Counts; }

 private:
  double m_Counts[COUNTER_Count];
};

// While it lives, the calling thread's counters go to Sink (COUNTER_Count
// doubles); then again to wherever they went before.
class CounterRedirect {
 public:
  explicit CounterRedirect(double *Sink);
  ~CounterRedirect();
  CounterRedirect(const CounterRedirect &) = delete;
  CounterRedirect &operator=(const CounterRedirect &) = delete;

 private:
  double *m_Saved;
};

// Adds Delta (COUNTER_Count doubles) to the calling thread's current sink.
void AddCounters(const double *Delta);
