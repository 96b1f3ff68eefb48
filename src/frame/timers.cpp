// Named timers over time-stamp-counter ticks, named counters, and their
// reports to the log.
#include <algorithm>
#include <numeric>

#include "myutils.h"

namespace {

const char *const g_TimerNames[] = {
#define T(x) #x,
#include "timers.h"
#undef T
};

const char *const g_CounterNames[] = {
#define C(x) #x,
#include "counters.h"
#undef C
};

// Taken before main runs.
const uint64 g_StartTicks = GetClockTicks();
const time_t g_StartSecs = time(nullptr);

}  // namespace

// These timer arrays are per thread, so LogTimers reports only the thread that calls it.
__thread uint64 g_TimerStartTicks[TIMER_Count];
__thread double g_TimerTotalTicks[TIMER_Count];
__thread double g_TimerCounts[TIMER_Count];
__thread unsigned g_CurrTimer = 0;
double g_Counters[COUNTER_Count];
// Each thread starts counting into the global table; threads.cpp points workers at their own
// arrays during a loop.
__thread double *g_CounterSink = g_Counters;

const char *TimerToStr(unsigned Id) {
  // Id 0 and any Id past the table give "?"; otherwise the name of timer Id is at Id - 1.
  if (Id == 0 || Id >= TIMER_Count) return "?";
  return g_TimerNames[Id - 1];
}

const char *CounterToStr(unsigned Index) {
  return Index < COUNTER_Count ? g_CounterNames[Index] : "?";
}

// The current timer is logged before the fatal stop.
void TimerMisuse(const char *What, unsigned Id) {
  Log("\n");
  Log("Curr timer %s\n", TimerToStr(g_CurrTimer));
  Die("%s(%s)", What, TimerToStr(Id));
}

void LogCounters() {
  Log("\n");
  Log("                        Counter            N\n");
  Log("--------------------------------  ----------\n");
  // Counters still at zero are left out of the report.
  for (unsigned i = 0; i < COUNTER_Count; ++i)
    if (g_Counters[i] != 0) Log("%32.32s  %10.10s\n", g_CounterNames[i], FloatToStr(g_Counters[i]));
}

void LogTimers() {
  double TotalTicks = double(GetClockTicks() - g_StartTicks);
  double ElapsedSecs = double(time(nullptr) - g_StartSecs);
  // The elapsed seconds are whole seconds, so a run under one second would divide by zero. For
  // example, 3e9 ticks with 0 seconds gives 0.1 seconds, so 3e10 ticks per second.
  if (ElapsedSecs == 0) ElapsedSecs = 0.1;
  double SecsPerTick = ElapsedSecs / TotalTicks;

  unsigned Order[TIMER_Count];
  std::iota(Order, Order + TIMER_Count, 0u);
  // Timers are listed by total ticks, largest first; timers never counted are skipped below.
  std::sort(Order, Order + TIMER_Count,
            [](unsigned a, unsigned b) { return g_TimerTotalTicks[a] > g_TimerTotalTicks[b]; });

  Log("\n");
  Log("Ticks/sec %s\n", FloatToStr(TotalTicks / ElapsedSecs));
  Log("                            What           N       Ticks        Secs      Pct\n");
  Log("--------------------------------  ----------  ----------  ----------  -------\n");
  double SumPct = 0;
  for (unsigned Id : Order) {
    if (g_TimerCounts[Id] == 0) continue;
    double Pct = GetPct(g_TimerTotalTicks[Id], TotalTicks);
    // The total line shows the sum of the listed percentages against all ticks since start.
    SumPct += Pct;
    std::string Count = FloatToStr(g_TimerCounts[Id]);
    Log("%32.32s  %10s  %10.2g  %10.10s  %7.1f%%\n", TimerToStr(Id), Count.c_str(),
        g_TimerTotalTicks[Id], SecsToStr(g_TimerTotalTicks[Id] * SecsPerTick), Pct);
  }
  Log("--------------------------------              ----------     -------\n");
  Log("                %16.16s              %10.2g  %10.10s  %7.1f%%\n", "Total", TotalTicks,
      SecsToStr(TotalTicks * SecsPerTick), SumPct);
}

void LogTimersAndCounters() {
  LogCounters();
  LogTimers();
}
