// The --threads value, the thread pool behind ParallelFor, and the
// per-thread counter sinks.
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

typedef std::function<void(unsigned Thread, unsigned i)> LoopBody;

std::atomic<bool> g_InParallelLoop{false};

// Worker k runs as Thread k + 1; the calling thread is Thread 0. Workers are
// made when a loop first needs them and then wait for the next loop. The
// pool lives until the process ends (it is never destroyed, so that no exit
// path has to stop its threads).
class ThreadPool {
 public:
  void Run(unsigned ThreadCount, unsigned n, const LoopBody &Body);

 private:
  void Grow(unsigned WorkerCount);
  void WorkerMain(unsigned Worker, unsigned long long Generation);
  void TakeIndexes(unsigned Thread);

  std::mutex m_Mutex;
  std::condition_variable m_StartCond;
  std::condition_variable m_DoneCond;
  std::vector<std::thread> m_Workers;
  // One counter array per worker, added to the caller's sink after a loop.
  std::vector<CounterSink> m_Sinks;

  // The current loop; written under m_Mutex before the workers start.
  unsigned long long m_Generation = 0;
  unsigned m_LoopWorkers = 0;
  unsigned m_Running = 0;
  const LoopBody *m_Body = nullptr;
  unsigned m_N = 0;
  std::atomic<unsigned> m_NextIndex{0};
};

void ThreadPool::Grow(unsigned WorkerCount) {
  if (m_Sinks.size() < WorkerCount) m_Sinks.resize(WorkerCount);
  while (m_Workers.size() < WorkerCount) {
    const unsigned Worker = unsigned(m_Workers.size());
    m_Workers.emplace_back(&ThreadPool::WorkerMain, this, Worker, m_Generation);
  }
}

void ThreadPool::TakeIndexes(unsigned Thread) {
  // A failure in a body must end the run like any other fatal error, not
  // escape into a thread that cannot report it.
  try {
    for (;;) {
      const unsigned i = m_NextIndex.fetch_add(1, std::memory_order_relaxed);
      if (i >= m_N) break;
      (*m_Body)(Thread, i);
    }
  } catch (const std::exception &e) {
    Die("Unexpected error in thread %u: %s", Thread, e.what());
  } catch (...) {
    Die("Unexpected error in thread %u", Thread);
  }
}

void ThreadPool::WorkerMain(unsigned Worker, unsigned long long Generation) {
  std::unique_lock<std::mutex> Lock(m_Mutex);
  for (;;) {
    m_StartCond.wait(Lock, [&] { return m_Generation != Generation; });
    Generation = m_Generation;
    if (Worker >= m_LoopWorkers) continue;
    Lock.unlock();

    double *Saved = g_CounterSink;
    g_CounterSink = m_Sinks[Worker].Counts();
    TakeIndexes(Worker + 1);
    g_CounterSink = Saved;

    Lock.lock();
    if (--m_Running == 0) m_DoneCond.notify_one();
  }
}

void ThreadPool::Run(unsigned ThreadCount, unsigned n, const LoopBody &Body) {
  const unsigned WorkerCount = std::min(ThreadCount, n) - 1;
  // Set before any worker can start a body: a worker made (or woken) just
  // now may run one as soon as the lock is released, and a loop it starts
  // there must be caught as nested.
  g_InParallelLoop = true;
  {
    std::lock_guard<std::mutex> Lock(m_Mutex);
    Grow(WorkerCount);
    for (unsigned w = 0; w < WorkerCount; ++w) m_Sinks[w].Clear();
    m_Body = &Body;
    m_N = n;
    m_NextIndex = 0;
    m_LoopWorkers = WorkerCount;
    m_Running = WorkerCount;
    ++m_Generation;
  }
  m_StartCond.notify_all();
  TakeIndexes(0);
  {
    std::unique_lock<std::mutex> Lock(m_Mutex);
    m_DoneCond.wait(Lock, [&] { return m_Running == 0; });
    m_Body = nullptr;
  }
  g_InParallelLoop = false;
  for (unsigned w = 0; w < WorkerCount; ++w) AddCounters(m_Sinks[w].Counts());
}

ThreadPool *g_Pool = nullptr;

}  // namespace

unsigned GetUsableCoreCount() {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  if (sched_getaffinity(0, sizeof(Set), &Set) != 0) return 1;
  const int n = CPU_COUNT(&Set);
  return n < 1 ? 1u : unsigned(n);
}

unsigned GetThreadCount() {
  if (opt_threads == 0) return GetUsableCoreCount();
  return opt_threads;
}

bool InParallelLoop() { return g_InParallelLoop; }

void ParallelFor(unsigned ThreadCount, unsigned n, const LoopBody &Body) {
  if (InParallelLoop()) Die("ParallelFor called inside a parallel loop");
  if (ThreadCount <= 1 || n <= 1) {
    for (unsigned i = 0; i < n; ++i) Body(0, i);
    return;
  }
  if (g_Pool == nullptr) g_Pool = new ThreadPool;
  g_Pool->Run(ThreadCount, n, Body);
}

void DonePrefix::Reset(unsigned n) {
  std::lock_guard<std::mutex> Lock(m_Mutex);
  m_Done.assign(n, 0);
  m_Prefix = 0;
}

void DonePrefix::MarkDone(unsigned i) {
  bool Grew = false;
  {
    std::lock_guard<std::mutex> Lock(m_Mutex);
    m_Done[i] = 1;
    while (m_Prefix < m_Done.size() && m_Done[m_Prefix] != 0) {
      ++m_Prefix;
      Grew = true;
    }
  }
  if (Grew) m_Cond.notify_all();
}

void DonePrefix::WaitFor(unsigned k) {
  std::unique_lock<std::mutex> Lock(m_Mutex);
  m_Cond.wait(Lock, [&] { return m_Prefix >= k; });
}

void CounterSink::Clear() { memset(m_Counts, 0, sizeof(m_Counts)); }

CounterRedirect::CounterRedirect(double *Sink) : m_Saved(g_CounterSink) { g_CounterSink = Sink; }

CounterRedirect::~CounterRedirect() { g_CounterSink = m_Saved; }

void AddCounters(const double *Delta) {
  for (unsigned i = 0; i < COUNTER_Count; ++i) g_CounterSink[i] += Delta[i];
}
