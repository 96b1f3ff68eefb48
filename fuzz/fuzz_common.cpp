/*
 * Supports the fuzz harnesses with a scratch folder and descriptor limit set up once per process,
 * a fatal hook that throws FatalError for RunFatalAware to catch, and scratch-file writing and
 * reading. The wrapped fopen and fclose keep a registry that gives each open stream a running open
 * number. CloseStreamsOpenedAfter closes those numbered above a saved count and remembers them, so
 * a later fclose by their owner returns 0 without closing again. HarnessFailure prints its message
 * and aborts.
 */
#include "fuzz_common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowFatal(const char *Message) { throw FatalError{Message}; }

std::string g_ScratchDir;

void MakeScratchDir() {
  struct stat st;
  const char *Base = (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  // The process id gives parallel fuzzer processes separate folders. A failed mkdir, as when the
  // folder already exists, is ignored.
  g_ScratchDir = std::string(Base) + "/vexlin-fuzz-" + std::to_string(getpid()) + "/";
  mkdir(g_ScratchDir.c_str(), 0700);
}

}  // namespace

void FuzzInit() {
  static bool Done = false;
  if (!Done) {
    Done = true;
    MakeScratchDir();
    struct rlimit Limit;
    // Asks for 1,048,576 descriptors. If that is refused, it raises the soft limit to the existing
    // hard limit instead.
    Limit.rlim_cur = Limit.rlim_max = 1u << 20;
    if (setrlimit(RLIMIT_NOFILE, &Limit) != 0 && getrlimit(RLIMIT_NOFILE, &Limit) == 0) {
      Limit.rlim_cur = Limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &Limit);
    }
  }
  // These run on every call, outside the once-only block, so whatever changed them since the last
  // input is undone.
  g_FatalHook = ThrowFatal;
  g_CurrTimer = 0;
  opt_quiet = true;
}

const std::string &ScratchDir() { return g_ScratchDir; }

std::string WriteScratchFile(const std::string &Name, const uint8_t *Data, size_t Size) {
  const std::string Path = g_ScratchDir + Name;
  FILE *f = fopen(Path.c_str(), "wb");
  if (f == nullptr) HarnessFailure("cannot write %s", Path.c_str());
  // A zero Size skips the write and leaves an empty file.
  if (Size > 0 && fwrite(Data, 1, Size, f) != Size) HarnessFailure("short write %s", Path.c_str());
  fclose(f);
  return Path;
}

std::string WriteScratchFile(const std::string &Name, const std::string &Text) {
  return WriteScratchFile(Name, (const uint8_t *)Text.data(), Text.size());
}

std::string ReadScratchFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

void ResetOptions() {
  ResetOptionsForTest();
  opt_quiet = true;
}

// ------------------------------------------------------------ stream registry
// Every fopen and fclose of the harness and the program goes through these
// (-Wl,--wrap=fopen,--wrap=fclose), so that streams abandoned by a fatal
// error can be found and closed.

extern "C" FILE *__real_fopen(const char *Name, const char *Mode);
extern "C" int __real_fclose(FILE *f);

namespace {

std::map<FILE *, unsigned long> &OpenStreams() {
  static std::map<FILE *, unsigned long> Streams;  // stream -> its open number
  return Streams;
}

std::set<FILE *> &ClosedByHarness() {
  static std::set<FILE *> Closed;
  return Closed;
}

unsigned long g_FopenCount = 0;

}  // namespace

extern "C" FILE *__wrap_fopen(const char *Name, const char *Mode) {
  FILE *f = __real_fopen(Name, Mode);
  if (f != nullptr) {
    // A new stream can reuse the address of one the harness closed, so it is dropped from the
    // closed set and its owner's fclose really closes it.
    ClosedByHarness().erase(f);
    OpenStreams()[f] = ++g_FopenCount;
  }
  return f;
}

extern "C" int __wrap_fclose(FILE *f) {
  // For a stream the harness already closed, fclose returns 0 without calling the real fclose on a
  // freed FILE.
  if (ClosedByHarness().erase(f) > 0) return 0;
  OpenStreams().erase(f);
  return __real_fclose(f);
}

unsigned long GetFopenCount() { return g_FopenCount; }

void CloseStreamsOpenedAfter(unsigned long Count) {
  std::vector<FILE *> Late;
  for (const auto &Entry : OpenStreams())
    if (Entry.second > Count) Late.push_back(Entry.first);
  for (FILE *f : Late) {
    OpenStreams().erase(f);
    ClosedByHarness().insert(f);
    __real_fclose(f);
  }
}

void HarnessFailure(const char *Format, ...) {
  va_list ArgList;
  va_start(ArgList, Format);
  fprintf(stderr, "\nHARNESS FAILURE: ");
  vfprintf(stderr, Format, ArgList);
  fprintf(stderr, "\n");
  va_end(ArgList);
  // abort, rather than exit, makes the fuzzer record the input as a crash.
  abort();
}
