// The program frame: option table, stops and messages, the log and the
// progress display, file and memory helpers, formatters, timers and counters.
// Nothing here knows about sequences.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

typedef unsigned char byte;
typedef uint64_t uint64;
typedef unsigned uint;

#define SIZE(x) (unsigned((x).size()))

// Largest finite single-precision value, held as a double ("max float").
#define MAX_FLOAT_OPT 3.4028234663852886e38

// ---------------------------------------------------------------- run state

// The program version ("1.1.579", from the project line of the build) and
// its last number, the build revision ("579").
extern const char *const g_Version;
extern const char *const g_Revision;

// The run's alphabet: true for nucleotides. Set by a command before it reads
// any alphabet-dependent setting.
extern bool IsNucleoAlphabet;

// Every argument including the program name, followed by the tokens read from
// "file:" argument files.
extern std::vector<std::string> g_Argv;

// Wall-clock second at process start; elapsed times are measured from it.
extern time_t g_StartTime;

// An argument list joined by single spaces, program name first, without
// --threads and its value (the line that result files record).
std::string CmdLineText(const std::vector<std::string> &Argv);

// CmdLineText of this process's own argument list.
std::string GetCmdLine();

// Alphabet-dependent defaults of --w and --k, then --exact and --optimal.
void SetDerivedOptions();

// ------------------------------------------------------------------ options
// Each option NAME has its value in opt_NAME and its "given" marker in
// optset_NAME (set by the parser when it assigns a value; never by flags).

#define FLAG(Name, Short, Help) extern bool opt_##Name; extern bool optset_##Name;
#define ONOFF(Name, Short, Default, Help) extern bool opt_##Name; extern bool optset_##Name;
#define UNS(Name, Short, Default, Min, Max, Help) extern unsigned opt_##Name; extern bool optset_##Name;
#define STR(Name, Short, Default, Help) extern std::string opt_##Name; extern bool optset_##Name;
#define FLT(Name, Short, Default, Min, Max, Help) extern double opt_##Name; extern bool optset_##Name;
#include "myopts.h"

// Registers every option, walks the arguments (with "file:" argument files),
// then handles --help and --compilerinfo, refuses misuse (CheckCommandChoice,
// CheckFileOptions in outfiles.h) unless a version was asked for, opens the
// log, writes the log header and --logopts.
// Values: "--name value" or "--name=value"; a value may begin with "-"
// but may not be another option; numbers must be whole, finite and within
// the table's minimum and maximum.
void MyCmdLine(int argc, char **argv);

// The long names of the options given on the command line (and in argument
// files), in the order of their first appearance; an option given twice
// with different values was refused by the parser.
std::vector<std::string> GetGivenOptions();
bool IsOptionGiven(const std::string &Name);

// The long name of every option of the table, in name order.
std::vector<std::string> GetOptionNames();

// One command of the program. The command layer lists every command in one
// table, in dispatch order, and hands it to SetCommandTable before MyCmdLine.
struct CommandDef {
  const char *Name;          // the option that chooses it, without "--"
  const std::string *Value;  // chosen when this option's value is not empty
  void (*Run)();             // the handler
  bool ReadsInput;           // takes --input as one of its files
  const char *Options;       // the other options it takes, space-separated
};

// Commands: the table; CommonOptions: the options every command takes
// (space-separated).
void SetCommandTable(const CommandDef *Commands, unsigned Count, const char *CommonOptions);

// The first command of the table whose option is given; the clustering
// command (chosen by --input) only when --test was not given at all. Null
// when none is.
const CommandDef *GetChosenCommand();

// Command-line error unless at most one command option is given (--input
// counts as the clustering command unless the command given reads it), or
// when --libonly comes without --lib. "No command specified" is left to the
// dispatch.
void CheckCommandChoice();

// Command-line error when a command option is given an empty value, or when
// the chosen command takes an option that was given neither as its own,
// nor among its Options, nor among the common options.
void CheckCommandOptions();

// Whether the options List (space-separated) hold Name.
bool ListHoldsOption(const char *List, const std::string &Name);

// "vexlin v1.1.579q": the start banner (--version writes the version alone).
const char *GetVersionLine();

// Restores every option to its default and empties the argument list (tests).
void ResetOptionsForTest();

// The usage text to standard output, then exit status 0.
[[noreturn]] void Usage();

// ------------------------------------------------------------ stops, messages

#define PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))

// Fatal error: message to standard error and the log, exit status 1.
[[noreturn]] void Die(const char *Format, ...) PRINTF_LIKE(1, 2);

// Command-line error: "Invalid command line" block on standard error, status 1.
[[noreturn]] void CmdLineError(const char *Format, ...) PRINTF_LIKE(1, 2);

#ifdef VEXLIN_FUZZ_HOOKS
// Fuzzing builds only (never the program): when set, Die and CmdLineError
// call it with their message once it is written, instead of ending the
// process. It must not return (it throws); were it to return, the process
// still ends with status 1.
extern void (*g_FatalHook)(const char *Message);
#endif

// Dies with "%s(%u) assert failed: %s" (unit, line, expression).
[[noreturn]] void AssertFailed(const char *Exp, const char *Unit, unsigned Line);

// Checks Exp; the failure names the expression as written, with the unit and
// line given by the caller (the program's own notation, e.g. "seqdb", 35).
#define asserta(Exp, Unit, Line) ((Exp) ? (void)0 : AssertFailed(#Exp, Unit, Line))

void Warning(const char *Format, ...) PRINTF_LIKE(1, 2);
void Log(const char *Format, ...) PRINTF_LIKE(1, 2);
void Progress(const char *Format, ...) PRINTF_LIKE(1, 2);

// Stepped progress with a percentage; i = 0 opens a level, i + 1 = N or
// i = UINT_MAX closes it.
void ProgressStep(unsigned i, unsigned N, const char *Format, ...) PRINTF_LIKE(3, 4);

// How ProgressStep draws: for a terminal, one line per level redrawn in place
// with carriage returns; otherwise (a log file, a pipe) one line when a level
// starts and one when it ends. Taken from standard error when first needed;
// tests set it.
void SetProgressTerminal(bool IsTerminal);

// While one lives, Progress and ProgressStep write nothing, as under --quiet:
// for work whose own progress lines would clutter the report of the work
// around it.
class ProgressSilence {
 public:
  ProgressSilence();
  ~ProgressSilence();
  ProgressSilence(const ProgressSilence &) = delete;
  ProgressSilence &operator=(const ProgressSilence &) = delete;
};

// Log file opened by the option parser; null when none.
FILE *GetLogFile();
void SetLogFile(const std::string &FileName);
void CloseLogFile();

// The local time in the 25-character calendar form, ending with a newline.
const char *GetTimeStr(time_t t);

// ----------------------------------------------------------------- files
// All fatal on failure.

FILE *OpenStdioFile(const std::string &FileName);
FILE *CreateStdioFile(const std::string &FileName);
void CloseStdioFile(FILE *f);
// Gives a stream opened elsewhere the same 32,000-byte buffer.
void AttachFileBuffer(FILE *f);
void DeleteStdioFile(const std::string &FileName);
void SetStdioFilePos(FILE *f, uint64 Pos);
uint64 GetFileSize(FILE *f);
void ReadStdioFile(FILE *f, uint64 Pos, void *Buffer, unsigned Bytes);
void WriteStdioFile(FILE *f, const void *Buffer, unsigned Bytes);
// Next line without its line end (see NormalizeLineEnds). False at end.
bool ReadLineStdioFile(FILE *f, std::string &Line);

// The one rule for the end of a line in every text the program reads: a
// line feed, a carriage return, or a carriage return and a line feed
// together. Rewrites Bytes bytes of text in place so that every line ends
// in one line feed and returns the new count (never more). Text read in
// pieces passes AfterCR from one piece to the next (false at its start): a
// piece that ends in a carriage return sets it, so that a line feed that
// begins the next piece is dropped.
size_t NormalizeLineEnds(byte *Data, size_t Bytes, bool &AfterCR);
// Whole file in one new buffer of exactly its size (not terminated); the
// caller frees it with free().
byte *ReadAllStdioFile(const std::string &FileName, uint64 &FileSize);
void LogStdioFileState(FILE *f);

// Closes a result file so that a failed write is never taken for success:
// fatal "Error writing %s, errno=%d %s" when the final flush fails or any
// earlier write to f failed (a full disk would otherwise leave a cut file
// behind exit status 0). Does nothing for a null f. An output made by
// CreateOutputFile (outfiles.h) is then ready to be renamed over its target.
void CloseOutputFile(FILE *f, const std::string &FileName);

// ----------------------------------------------------------------- memory

// Fatal on failure; release with free().
void *mymalloc(unsigned Bytes);
double GetMemUseBytes();
double GetPeakMemUseBytes();

// --------------------------------------------------------------- formatters
// Each returns a buffer of its own, valid until its next call.

const char *IntToStr(unsigned n);
const char *MemBytesToStr(double Bytes);
const char *FloatToStr(double x);
const char *SecsToStr(double Secs);
const char *SecsToHHMMSS(int Secs);
double GetPct(double x, double y);

// Text from a file made fit for a message: each byte outside printable
// ASCII shown as \xNN, and more than MaxBytes cut and ended by "...".
std::string ShowText(const std::string &Text, size_t MaxBytes = 200);

// Sep = 0: fields separated by white space, empty fields dropped. Otherwise
// every Sep ends a field; nothing is added after a trailing Sep.
void Split(const std::string &s, std::vector<std::string> &Fields, char Sep);

// ------------------------------------------------------ timers and counters

enum TIMER {
  TIMER_None = 0,
#define T(x) TIMER_##x,
#include "timers.h"
#undef T
  TIMER_Count
};

enum COUNTER {
#define C(x) COUNTER_##x,
#include "counters.h"
#undef C
  COUNTER_Count
};

const char *TimerToStr(unsigned Id);
const char *CounterToStr(unsigned Index);

// Timer state is per thread: a worker's timings never touch another
// thread's, and the report shows the main thread's.
extern __thread uint64 g_TimerStartTicks[TIMER_Count];
extern __thread double g_TimerTotalTicks[TIMER_Count];
extern __thread double g_TimerCounts[TIMER_Count];
extern __thread unsigned g_CurrTimer;

// The global counter table (the main thread's sink), and the calling
// thread's current sink (threads.h: CounterRedirect).
extern double g_Counters[COUNTER_Count];
extern __thread double *g_CounterSink;

[[noreturn]] void TimerMisuse(const char *What, unsigned Id);

inline uint64 GetClockTicks() { return __builtin_ia32_rdtsc(); }

inline void StartTimer(TIMER Id) {
  if (g_CurrTimer != 0) TimerMisuse("Nested StartTimer", Id);
  g_TimerStartTicks[Id] = GetClockTicks();
  g_CurrTimer = Id;
}

inline void PauseTimer(TIMER Id) {
  if (g_CurrTimer != unsigned(Id)) TimerMisuse("PauseTimer", Id);
  uint64 Now = GetClockTicks();
  g_TimerTotalTicks[Id] += double(Now - g_TimerStartTicks[Id]);
  g_TimerStartTicks[Id] = Now;
  g_CurrTimer = 0;
}

inline void EndTimer(TIMER Id) {
  if (g_CurrTimer != unsigned(Id)) TimerMisuse("EndTimer", Id);
  g_TimerTotalTicks[Id] += double(GetClockTicks() - g_TimerStartTicks[Id]);
  g_TimerCounts[Id] += 1;
  g_CurrTimer = 0;
}

inline void IncCounter(COUNTER c, double Amount = 1) { g_CounterSink[c] += Amount; }

void LogCounters();
void LogTimers();
void LogTimersAndCounters();
