// The progress display on standard error: every line starts with the elapsed
// time and the process size; stepped levels show a percentage.
#include <climits>
#include <cstdarg>
#include <cstring>
#include <unistd.h>

#include "myutils.h"

namespace {

unsigned g_ProgressColumn = 0;
unsigned g_PrevLineLength = 0;

struct ProgressLevel {
  std::string Message;
  unsigned Index;
  unsigned Total;
  bool StartShown;  // off a terminal: the line of the step that opened it
};
std::vector<ProgressLevel> g_Levels;
unsigned g_StepInterval = 1;
time_t g_LastStepTime = 0;

std::string FormatToString(const char *Format, va_list ArgList) {
  char Buffer[64000];
  vsnprintf(Buffer, sizeof(Buffer), Format, ArgList);
  return Buffer;
}

void AppendLinePrefix(std::string &Out) {
  char Prefix[64];
  int Secs = int(time(nullptr) - g_StartTime);
  int h = Secs / 3600, m = (Secs % 3600) / 60, s = Secs % 60;
  if (h > 0)
    snprintf(Prefix, sizeof(Prefix), "%02d:%02d:%02d", h, m, s);
  else
    snprintf(Prefix, sizeof(Prefix), "%02d:%02d", m, s);
  Out += Prefix;
  g_ProgressColumn += unsigned(strlen(Prefix));
  double Mem = GetMemUseBytes();
  if (Mem > 0) {
    snprintf(Prefix, sizeof(Prefix), " %5.5s", MemBytesToStr(Mem));
    Out += Prefix;
    g_ProgressColumn += unsigned(strlen(Prefix));
  }
  Out += ' ';
  ++g_ProgressColumn;
}

void WriteProgressText(const std::string &Text) {
  std::string Out;
  for (char ch : Text) {
    if (g_ProgressColumn == 0) AppendLinePrefix(Out);
    if (ch == '\n' || ch == '\r') {
      // Blank out what is left of a longer line written before.
      if (g_ProgressColumn < g_PrevLineLength) Out.append(g_PrevLineLength - g_ProgressColumn, ' ');
      g_PrevLineLength = (ch == '\n' ? 0 : g_ProgressColumn);
      g_ProgressColumn = 0;
      Out += ch;
    } else {
      Out += ch;
      ++g_ProgressColumn;
    }
  }
  fwrite(Out.data(), 1, Out.size(), stderr);
}

int g_ProgressTerminal = -1;  // unknown until the first step

bool StderrIsTerminal() {
  if (g_ProgressTerminal < 0) g_ProgressTerminal = (isatty(fileno(stderr)) == 1 ? 1 : 0);
  return g_ProgressTerminal == 1;
}

// Off a terminal, text that a carriage return would draw over is not written
// (so "a\rab\n" writes "ab\n"); a text that is all such an update writes
// nothing, and the line break that would have ended it is dropped with it.
std::string DropInPlaceUpdates(const std::string &Text) {
  static bool Dropped = false;
  const size_t CR = Text.rfind('\r');
  std::string Out = (CR == std::string::npos ? Text : Text.substr(CR + 1));
  if (CR != std::string::npos && Out.empty()) {
    Dropped = true;
    return Out;
  }
  if (Dropped && !Out.empty() && Out[0] == '\n') Out.erase(0, 1);
  if (!Out.empty()) Dropped = false;
  return Out;
}

void CountText(char *Str, size_t Size, unsigned Index, unsigned Total) {
  if (Total == UINT_MAX) {
    if (Index == UINT_MAX)
      snprintf(Str, Size, "100%%");
    else
      snprintf(Str, Size, "%u", Index);
  } else if (Total == 0)
    snprintf(Str, Size, Index + 1 == 0 ? "100%%" : "inf%%");
  else
    snprintf(Str, Size, "%5.1f%%", double(unsigned(Index + 1)) * 100.0 / Total);
}

}  // namespace

void SetProgressTerminal(bool IsTerminal) { g_ProgressTerminal = IsTerminal ? 1 : 0; }

namespace {
unsigned g_Silences = 0;  // ProgressSilence objects alive
}  // namespace

ProgressSilence::ProgressSilence() { ++g_Silences; }
ProgressSilence::~ProgressSilence() { --g_Silences; }

void Progress(const char *Format, ...) {
  if (opt_quiet || g_Silences > 0) return;
  va_list ArgList;
  va_start(ArgList, Format);
  std::string Text = FormatToString(Format, ArgList);
  va_end(ArgList);
  if (!StderrIsTerminal()) Text = DropInPlaceUpdates(Text);
  WriteProgressText(Text);
}

void ProgressStep(unsigned i, unsigned N, const char *Format, ...) {
  if (opt_quiet || g_Silences > 0) return;
  // Index 0 opens a level; so does any call while none is open (a loop that
  // starts counting past 0), so that it still shows.
  if (i == 0 || g_Levels.empty()) {
    va_list ArgList;
    va_start(ArgList, Format);
    g_Levels.push_back(ProgressLevel{FormatToString(Format, ArgList), 0, N, false});
    va_end(ArgList);
    g_StepInterval = 1;
    g_LastStepTime = 0;
    if (g_ProgressColumn != 0) Progress("\n");
  }
  if (i >= N && i != UINT_MAX) Die("ProgressStep(%u,%u)", i, N);

  bool Finished = (i == UINT_MAX || i + 1 == N);
  const bool Terminal = StderrIsTerminal();
  if (!Terminal) {
    // A level opened with an empty message (a loop that names its work
    // from its first step on) starts with its first step that has a text.
    ProgressLevel &Level = g_Levels.back();
    if (!Finished && Level.StartShown) return;
    if (!Finished && i != 0) {
      va_list ArgList;
      va_start(ArgList, Format);
      Level.Message = FormatToString(Format, ArgList);
      va_end(ArgList);
    }
    if (!Finished && Level.Message.empty()) return;
    Level.StartShown = true;
  } else if (!Finished) {
    if (i % g_StepInterval != 0) return;
    time_t Now = time(nullptr);
    if (Now == g_LastStepTime) {
      if (g_StepInterval <= 127) g_StepInterval *= 2;
      return;
    }
    if (Now - g_LastStepTime >= 2) {
      g_StepInterval = unsigned(g_StepInterval / (2 * uint64(Now - g_LastStepTime)));
      if (g_StepInterval == 0) g_StepInterval = 1;
    }
    g_LastStepTime = Now;
  }

  ProgressLevel &Inner = g_Levels.back();
  Inner.Index = i;
  if (i != 0) {
    // Reformatted so that a message showing counts is refreshed.
    va_list ArgList;
    va_start(ArgList, Format);
    Inner.Message = FormatToString(Format, ArgList);
    va_end(ArgList);
  }
  std::string Line;
  for (const ProgressLevel &Level : g_Levels) {
    char Count[32];
    CountText(Count, sizeof(Count), Level.Index, Level.Total);
    Line += ' ';
    Line += Count;
    Line += ' ';
    Line += Level.Message;
  }
  Progress(Terminal ? "%s\r" : "%s\n", Line.c_str());

  if (Finished) {
    g_Levels.pop_back();
    g_StepInterval = 1;
    if (Terminal) fputc('\n', stderr);
  }
}
