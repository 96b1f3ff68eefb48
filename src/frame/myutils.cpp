// Stops and messages, the log, Stdio file wrappers, memory accounting,
// formatters and Split.
#include "myutils.h"
#include "outfiles.h"
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned MESSAGE_BYTES = 64000;
char g_Message[MESSAGE_BYTES];

FILE *g_LogFile = nullptr;
std::string g_LogFileName;
// Log and Warning may be called from any thread: one writes at a time.
std::mutex g_MessageMutex;
// Per thread: a Log call made while this thread is logging writes nothing,
// and a Die made while this thread is dying ends the process at once.
__thread bool g_LogBusy = false;
__thread bool g_Dying = false;
// Set by the first Die of any thread; a Die in another thread then waits
// for that one to end the process.
std::atomic<bool> g_AnyDying{false};
// Die's own message buffer, written only by the first thread to die.
char g_FatalMessage[MESSAGE_BYTES];

const unsigned STDIO_BUFFER_BYTES = 32000;
const int MAX_BUFFERED_FD = 256;
char *g_FileBuffers[MAX_BUFFERED_FD];
// Name each stream of OpenStdioFile was opened under, by descriptor.
std::string g_FileNames[MAX_BUFFERED_FD];

double g_PeakMemUseBytes = 0;

// Formats into the message buffer; longer messages are cut.
void FormatMessage(const char *Format, va_list ArgList) {
  vsnprintf(g_Message, MESSAGE_BYTES, Format, ArgList);
  g_Message[MESSAGE_BYTES - 1] = 0;
}

void AttachBuffer(FILE *f) {
  int fd = fileno(f);
  char *Buffer = (char *)mymalloc(STDIO_BUFFER_BYTES);
  setvbuf(f, Buffer, _IOFBF, STDIO_BUFFER_BYTES);
  if (fd < 0 || fd >= MAX_BUFFERED_FD) {
    // Beyond the table: the stream keeps the library's own buffer.
    setvbuf(f, nullptr, _IOFBF, STDIO_BUFFER_BYTES);
    free(Buffer);
    return;
  }
  free(g_FileBuffers[fd]);
  g_FileBuffers[fd] = Buffer;
}

// Ends the process with status 1. While a parallel loop runs, other
// threads may still be using process-wide objects, so the process ends
// without running destructors; standard error and the log are unbuffered
// by then, and the result temporaries are already gone.
[[noreturn]] void ExitProcess() {
  if (InParallelLoop()) {
    fflush(stdout);
    fflush(stderr);
    _exit(1);
  }
  exit(1);
}

// Ends the process after a fatal message; a fuzzing build may hand the
// message to its hook instead.
[[noreturn]] void ExitFatal(const char *Message) {
  RemoveTemporaryFiles();
#ifdef VEXLIN_FUZZ_HOOKS
  if (g_FatalHook != nullptr) {
    g_Dying = false;
    g_AnyDying = false;
    g_FatalHook(Message);
  }
#else
  (void)Message;
#endif
  ExitProcess();
}

}  // namespace

#ifdef VEXLIN_FUZZ_HOOKS
void (*g_FatalHook)(const char *Message) = nullptr;
#endif

// ------------------------------------------------------------------ stops

void Die(const char *Format, ...) {
  if (g_Dying) {
    RemoveTemporaryFiles();
    ExitProcess();
  }
  g_Dying = true;
  // Only the first fatal error of the run is reported; a thread failing
  // meanwhile waits for the reporting thread to end the process.
  if (g_AnyDying.exchange(true))
    for (;;) pause();
  if (g_LogFile != nullptr) setbuf(g_LogFile, nullptr);

  va_list ArgList;
  va_start(ArgList, Format);
  vsnprintf(g_FatalMessage, MESSAGE_BYTES, Format, ArgList);
  va_end(ArgList);
  g_FatalMessage[MESSAGE_BYTES - 1] = 0;

  fprintf(stderr, "\n---Fatal error---\n%s\n", g_FatalMessage);
  if (g_LogFile != nullptr) {
    fprintf(g_LogFile, "\n---Fatal error---\n%s\n", g_FatalMessage);
    fprintf(g_LogFile, "\n%s", GetTimeStr(time(nullptr)));
  }
  for (unsigned i = 0; i < SIZE(g_Argv); ++i) {
    const char *Fmt = (i == 0 ? "%s" : " %s");
    fprintf(stderr, Fmt, g_Argv[i].c_str());
    if (g_LogFile != nullptr) fprintf(g_LogFile, Fmt, g_Argv[i].c_str());
  }
  fprintf(stderr, "\n");
  if (g_LogFile != nullptr) fprintf(g_LogFile, "\n");

  const char *Elapsed = SecsToStr(double(time(nullptr) - g_StartTime));
  fprintf(stderr, "Elapsed time: %s\n", Elapsed);
  if (g_LogFile != nullptr) fprintf(g_LogFile, "Elapsed time: %s\n", Elapsed);
  ExitFatal(g_FatalMessage);
}

void CmdLineError(const char *Format, ...) {
  va_list ArgList;
  va_start(ArgList, Format);
  FormatMessage(Format, ArgList);
  va_end(ArgList);
  fprintf(stderr, "\nInvalid command line\n%s\nFor list of command-line options use --help.\n\n",
          g_Message);
  ExitFatal(g_Message);
}

void AssertFailed(const char *Exp, const char *Unit, unsigned Line) {
  Die("%s(%u) assert failed: %s", Unit, Line, Exp);
}

void Warning(const char *Format, ...) {
  std::lock_guard<std::mutex> Lock(g_MessageMutex);
  va_list ArgList;
  va_start(ArgList, Format);
  FormatMessage(Format, ArgList);
  va_end(ArgList);
  fprintf(stderr, "\nWARNING: %s\n", g_Message);
  if (g_LogFile != nullptr) {
    fprintf(g_LogFile, "\nWARNING: %s\n", g_Message);
    fflush(g_LogFile);
  }
}

void Log(const char *Format, ...) {
  if (g_LogFile == nullptr || g_LogBusy) return;
  g_LogBusy = true;
  bool Failed = false;
  int e = 0;
  {
    std::lock_guard<std::mutex> Lock(g_MessageMutex);
    // Log lines are messages like any other: formatted in the message
    // buffer, so a longer one is cut at the same limit.
    va_list ArgList;
    va_start(ArgList, Format);
    const int n = vsnprintf(g_Message, MESSAGE_BYTES, Format, ArgList);
    va_end(ArgList);
    g_Message[MESSAGE_BYTES - 1] = 0;
    const size_t Bytes = (n < 0 ? 0 : n >= int(MESSAGE_BYTES) ? MESSAGE_BYTES - 1 : size_t(n));
    errno = 0;
    fwrite(g_Message, 1, Bytes, g_LogFile);
    Failed = (fflush(g_LogFile) != 0 || ferror(g_LogFile));
    e = errno;
  }
  g_LogBusy = false;
  // A log that lost lines (a full disk) must not end in exit status 0.
  if (Failed) {
    g_LogFile = nullptr;
    Die("Error writing %s, errno=%d %s", g_LogFileName.c_str(), e, strerror(e));
  }
}

FILE *GetLogFile() { return g_LogFile; }

void SetLogFile(const std::string &FileName) {
  CloseLogFile();
  g_LogFile = CreateDirectFile(FileName);
  g_LogFileName = FileName;
}

void CloseLogFile() {
  FILE *f = g_LogFile;
  g_LogFile = nullptr;
  CloseStdioFile(f);
}

const char *GetTimeStr(time_t t) {
  static thread_local char Str[64];
  struct tm Local;
  localtime_r(&t, &Local);
  strftime(Str, sizeof(Str), "%a %b %e %H:%M:%S %Y\n", &Local);
  return Str;
}

// ------------------------------------------------------------------ files

FILE *OpenStdioFile(const std::string &FileName) {
  FILE *f = fopen(FileName.c_str(), "rb");
  if (f == nullptr) {
    int e = errno;
    if (e == EFBIG) Die("Cannot open '%s', file too big (off_t=%u bits)", FileName.c_str(), 64u);
    Die("Cannot open %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  }
  // The system opens a directory for reading as if it were a file; every
  // later read would fail with a message that hides the cause.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    Die("Cannot open %s, errno=%d %s", FileName.c_str(), EISDIR, strerror(EISDIR));
  }
  AttachBuffer(f);
  const int fd = fileno(f);
  if (fd >= 0 && fd < MAX_BUFFERED_FD) g_FileNames[fd] = FileName;
  return f;
}

FILE *CreateStdioFile(const std::string &FileName) {
  FILE *f = fopen(FileName.c_str(), "wb+");
  if (f == nullptr) {
    int e = errno;
    Die("Cannot create %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  }
  AttachBuffer(f);
  return f;
}

void AttachFileBuffer(FILE *f) { AttachBuffer(f); }

void CloseStdioFile(FILE *f) {
  if (f == nullptr) return;
  int fd = fileno(f);
  char StreamId[32];  // the stream's identity, for the message
  snprintf(StreamId, sizeof(StreamId), "%p", (void *)f);
  int rc = fclose(f);
  if (rc != 0) Die("fclose(%s)=%d", StreamId, rc);
  if (fd >= 0 && fd < MAX_BUFFERED_FD) {
    free(g_FileBuffers[fd]);
    g_FileBuffers[fd] = nullptr;
    g_FileNames[fd].clear();
  }
}

void CloseOutputFile(FILE *f, const std::string &FileName) {
  if (f == nullptr) return;
  errno = 0;
  bool Failed = (fflush(f) != 0);
  int e = errno;
  // The stream keeps the error of a write that failed while its buffer was
  // emptied earlier; fclose alone does not report it.
  if (ferror(f)) Failed = true;
  if (Failed) Die("Error writing %s, errno=%d %s", FileName.c_str(), e, strerror(e));
  const uintptr_t Stream = uintptr_t(f);
  CloseStdioFile(f);
  OutputFileClosed(Stream);
}

void DeleteStdioFile(const std::string &FileName) {
  if (remove(FileName.c_str()) != 0) {
    int e = errno;
    Die("remove(%s) failed, errno=%d %s", FileName.c_str(), e, strerror(e));
  }
}

void SetStdioFilePos(FILE *f, uint64 Pos) {
  if (f == nullptr) Die("SetStdioFilePos failed, f=NULL");
  int Ok = fseeko(f, off_t(Pos), SEEK_SET);
  off_t NewPos = ftello(f);
  if (Ok != 0 || uint64(NewPos) != Pos) {
    LogStdioFileState(f);
    Die("SetStdioFilePos(%d) failed, Ok=%d NewPos=%d", (int)Pos, Ok, (int)NewPos);
  }
}

namespace {
// A pipe, a terminal or a socket cannot be read twice or measured.
[[noreturn]] void DieNotSeekable(const std::string &FileName) {
  Die("Cannot read %s: it is a pipe, a device or other stream that cannot be searched (seek); "
      "give a regular file",
      FileName.c_str());
}

// The name a stream was opened under, for messages.
std::string StreamName(FILE *f) {
  const int fd = fileno(f);
  if (fd >= 0 && fd < MAX_BUFFERED_FD && !g_FileNames[fd].empty()) return g_FileNames[fd];
  char Link[64];
  snprintf(Link, sizeof(Link), "/proc/self/fd/%d", fileno(f));
  char Target[4096];
  const ssize_t n = readlink(Link, Target, sizeof(Target) - 1);
  if (n <= 0) return "the input";
  return std::string(Target, size_t(n));
}
}  // namespace

uint64 GetFileSize(FILE *f) {
  // A device such as /dev/zero seeks but has no size: its length would read
  // as 0 and the file as empty.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && !S_ISREG(st.st_mode)) DieNotSeekable(StreamName(f));
  off_t CurrPos = ftello(f);
  if (CurrPos < 0 && errno == ESPIPE) DieNotSeekable(StreamName(f));
  if (CurrPos < 0) Die("ftello=%d", (int)CurrPos);
  if (fseeko(f, 0, SEEK_END) != 0) Die("fseek in GetFileSize");
  off_t Size = ftello(f);
  if (Size < 0) Die("ftell in GetFileSize");
  SetStdioFilePos(f, uint64(CurrPos));
  return uint64(Size);
}

void ReadStdioFile(FILE *f, uint64 Pos, void *Buffer, unsigned Bytes) {
  if (f == nullptr) Die("ReadStdioFile failed, f=NULL");
  SetStdioFilePos(f, Pos);
  size_t BytesRead = fread(Buffer, 1, Bytes, f);
  if (BytesRead != Bytes) {
    int e = errno;
    LogStdioFileState(f);
    Die("ReadStdioFile failed, attempted %d bytes, read %d bytes, errno=%d", (int)Bytes,
        (int)BytesRead, e);
  }
}

void WriteStdioFile(FILE *f, const void *Buffer, unsigned Bytes) {
  if (f == nullptr) Die("WriteStdioFile failed, f=NULL");
  size_t BytesWritten = fwrite(Buffer, 1, Bytes, f);
  if (BytesWritten != Bytes) {
    int e = errno;
    LogStdioFileState(f);
    Die("WriteStdioFile failed, attempted %d bytes, wrote %d bytes, errno=%d", (int)Bytes,
        (int)BytesWritten, e);
  }
}

bool ReadLineStdioFile(FILE *f, std::string &Line) {
  Line.clear();
  for (;;) {
    int c = getc_unlocked(f);
    if (c == EOF) {
      if (ferror(f)) Die("ReadLineStdioFile, errno=%d", errno);
      return !Line.empty();
    }
    if (c == '\r') {
      c = getc_unlocked(f);
      if (c != '\n' && c != EOF) ungetc(c, f);
      return true;
    }
    if (c == '\n') return true;
    Line.push_back(char(c));
  }
}

size_t NormalizeLineEnds(byte *Data, size_t Bytes, bool &AfterCR) {
  if (Bytes == 0) return 0;
  size_t Start = 0;
  if (AfterCR) {
    AfterCR = false;
    if (Bytes > 0 && Data[0] == '\n') Start = 1;
  }
  // Most text holds no carriage return: one search, nothing moved.
  const byte *CR = (const byte *)memchr(Data + Start, '\r', Bytes - Start);
  if (CR == nullptr) {
    if (Start > 0) memmove(Data, Data + Start, Bytes - Start);
    return Bytes - Start;
  }
  byte *w = Data;
  for (size_t r = Start; r < Bytes; ++r) {
    const byte c = Data[r];
    if (c == '\r') {
      *w++ = '\n';
      if (r + 1 == Bytes)
        AfterCR = true;
      else if (Data[r + 1] == '\n')
        ++r;
      continue;
    }
    *w++ = c;
  }
  return size_t(w - Data);
}

byte *ReadAllStdioFile(const std::string &FileName, uint64 &FileSize) {
  int fd = open(FileName.c_str(), O_RDONLY);
  if (fd < 0) Die("ReadAllStdioFile:Cannot open %s", FileName.c_str());
  off_t End = lseek(fd, 0, SEEK_END);
  if (End < 0 && errno == ESPIPE) DieNotSeekable(FileName);
  if (End < 0) Die("ReadAllStdioFile:Error seeking %s", FileName.c_str());
  FileSize = uint64(End);
  byte *Buffer = (byte *)malloc(FileSize == 0 ? 1 : FileSize);
  if (Buffer == nullptr)
    Die("ReadAllStdioFile: failed to allocate %s", MemBytesToStr(double(FileSize)));
  if (lseek(fd, 0, SEEK_SET) != 0) Die("ReadAllStdioFile:Error seeking %s", FileName.c_str());
  // The kernel hands out at most about 2 GB per read; ask again until done.
  uint64 BytesRead = 0;
  while (BytesRead < FileSize) {
    ssize_t n = read(fd, Buffer + BytesRead, FileSize - BytesRead);
    if (n <= 0) break;
    BytesRead += uint64(n);
  }
  if (BytesRead != FileSize)
    Die("ReadAllStdioFile, Error reading %s, attempted %g got %g", FileName.c_str(),
        double(FileSize), double(BytesRead));
  close(fd);
  return Buffer;
}

void LogStdioFileState(FILE *f) {
  Log("FILE *     %p\n", (void *)f);
  Log("fileno     %d\n", fileno(f));
  Log("feof       %d\n", feof(f));
  Log("ferror     %d\n", ferror(f));
  Log("ftell      %ld\n", (long)ftello(f));
  Log("fseek      %ld\n", (long)fseeko(f, 0, SEEK_CUR));
}

// ----------------------------------------------------------------- memory

void *mymalloc(unsigned Bytes) {
  void *p = malloc(Bytes == 0 ? 1 : Bytes);
  if (p == nullptr) {
    double Curr = GetMemUseBytes();
    fprintf(stderr, "\nOut of memory mymalloc(%u), curr %.3g bytes", Bytes, Curr);
    Die("Out of memory, mymalloc(%u), curr %.3g bytes\n", Bytes, Curr);
  }
  return p;
}

double GetMemUseBytes() {
  static long PageSize = 0;
  static char StatmPath[64];
  if (PageSize == 0) {
    PageSize = sysconf(_SC_PAGESIZE);
    snprintf(StatmPath, sizeof(StatmPath), "/proc/%d/statm", (int)getpid());
  }
  int fd = open(StatmPath, O_RDONLY);
  if (fd < 0) return 1000000;
  char Buf[64];
  ssize_t n = read(fd, Buf, 63);
  close(fd);
  if (n <= 0) return 1000000;
  Buf[n] = 0;
  double Bytes = double(strtoull(Buf, nullptr, 10)) * double(PageSize);
  if (Bytes > g_PeakMemUseBytes) g_PeakMemUseBytes = Bytes;
  return Bytes;
}

double GetPeakMemUseBytes() { return g_PeakMemUseBytes; }

// ------------------------------------------------------------- formatters

const char *IntToStr(unsigned n) {
  static thread_local char Str[32];
  double d = double(n);
  if (n < 10000)
    snprintf(Str, sizeof(Str), "%u", n);
  else if (n < 1000000)
    snprintf(Str, sizeof(Str), "%.1fk", d / 1e3);
  else if (n < 10000000)
    snprintf(Str, sizeof(Str), "%.1fM", d / 1e6);
  else if (n < 1000000000)
    snprintf(Str, sizeof(Str), "%.0fM", d / 1e6);
  else
    snprintf(Str, sizeof(Str), "%.1fG", d / 1e9);
  return Str;
}

namespace {
// The ladder shared by MemBytesToStr and FloatToStr: a picks the form, x is
// what is printed; Suffix is appended to the last "%.3g" form too.
void LadderToStr(char *Str, size_t Size, double a, double x, const char *k, const char *M,
                 const char *G, const char *Raw) {
  if (a < 1e6)
    snprintf(Str, Size, "%.1f%s", x / 1e3, k);
  else if (a < 1e7)
    snprintf(Str, Size, "%.1f%s", x / 1e6, M);
  else if (a < 1e9)
    snprintf(Str, Size, "%.0f%s", x / 1e6, M);
  else if (a < 1e10)
    snprintf(Str, Size, "%.1f%s", x / 1e9, G);
  else if (a < 1e11)
    snprintf(Str, Size, "%.0f%s", x / 1e9, G);
  else
    snprintf(Str, Size, "%.3g%s", x, Raw);
}
}  // namespace

const char *MemBytesToStr(double Bytes) {
  static thread_local char Str[64];
  LadderToStr(Str, sizeof(Str), Bytes, Bytes, "kb", "Mb", "Gb", "b");
  return Str;
}

const char *FloatToStr(double x) {
  static thread_local char Str[64];
  double a = fabs(x);
  if (a >= 1 && a <= 10) {
    double Fract = x - trunc(x);
    snprintf(Str, sizeof(Str), Fract >= 0.05 ? "%.1f" : "%.0f", x);
  } else if (a > 10 && a < 10000)
    snprintf(Str, sizeof(Str), "%.0f", x);
  else
    LadderToStr(Str, sizeof(Str), a, x, "k", "M", "G", "");
  return Str;
}

const char *SecsToHHMMSS(int Secs) {
  static thread_local char Str[64];
  int h = Secs / 3600;
  int m = (Secs % 3600) / 60;
  int s = Secs % 60;
  if (h != 0)
    snprintf(Str, sizeof(Str), "%02d:%02d:%02d", h, m, s);
  else
    snprintf(Str, sizeof(Str), "%02d:%02d", m, s);
  return Str;
}

const char *SecsToStr(double Secs) {
  static thread_local char Str[64];
  if (Secs >= 10) return SecsToHHMMSS(int(Secs));
  if (Secs < 0.000001)
    snprintf(Str, sizeof(Str), "%.2g", Secs);
  else if (Secs < 0.001)
    snprintf(Str, sizeof(Str), "%.2fms", Secs * 1000);
  else
    snprintf(Str, sizeof(Str), "%.3fs", Secs);
  return Str;
}

std::string ShowText(const std::string &Text, size_t MaxBytes) {
  std::string Shown;
  const size_t n = std::min(Text.size(), MaxBytes);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)Text[i];
    if (c >= 32 && c < 127) {
      Shown.push_back(char(c));
    } else {
      char Hex[8];
      snprintf(Hex, sizeof(Hex), "\\x%02x", c);
      Shown += Hex;
    }
  }
  if (Text.size() > MaxBytes) Shown += "...";
  return Shown;
}

double GetPct(double x, double y) { return y == 0 ? 0 : x * 100 / y; }

void Split(const std::string &s, std::vector<std::string> &Fields, char Sep) {
  Fields.clear();
  std::string Field;
  if (Sep == 0) {
    for (char c : s) {
      if (isspace((unsigned char)c)) {
        if (!Field.empty()) Fields.push_back(Field);
        Field.clear();
      } else
        Field.push_back(c);
    }
    if (!Field.empty()) Fields.push_back(Field);
    return;
  }
  for (char c : s) {
    if (c == Sep) {
      Fields.push_back(Field);
      Field.clear();
    } else
      Field.push_back(c);
  }
  if (!Field.empty()) Fields.push_back(Field);
}
