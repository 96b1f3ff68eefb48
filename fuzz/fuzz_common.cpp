#include "fuzz_common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowFatal(const char *Message) { throw FatalError{Message}; }

std::string g_ScratchDir;

void MakeScratchDir() {
  struct stat st;
  const char *Base = (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  g_ScratchDir = std::string(Base) + "/vexlin-fuzz-" + std::to_string(getpid()) + "/";
  mkdir(g_ScratchDir.c_str(), 0700);
}

}  // namespace

void FuzzInit() {
  static bool Done = false;
  if (!Done) {
    Done = true;
    MakeScratchDir();
  }
  g_FatalHook = ThrowFatal;
  g_CurrTimer = 0;
  opt_quiet = true;
}

const std::string &ScratchDir() { return g_ScratchDir; }

std::string WriteScratchFile(const std::string &Name, const uint8_t *Data, size_t Size) {
  const std::string Path = g_ScratchDir + Name;
  FILE *f = fopen(Path.c_str(), "wb");
  if (f == nullptr) HarnessFailure("cannot write %s", Path.c_str());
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

void HarnessFailure(const char *Format, ...) {
  va_list ArgList;
  va_start(ArgList, Format);
  fprintf(stderr, "\nHARNESS FAILURE: ");
  vfprintf(stderr, Format, ArgList);
  fprintf(stderr, "\n");
  va_end(ArgList);
  abort();
}
