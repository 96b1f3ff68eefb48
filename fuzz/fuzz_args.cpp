// The argument walk with "file:" argument files (MyCmdLine). The data is cut
// at NUL bytes: the first part holds the arguments, one per line; the next
// three are the argument files "a", "b" and "c" in the scratch folder, which
// is the working folder. Inputs with "/" are skipped so that no path can
// leave the scratch folder (--log creates its file there), and inputs
// naming --help (or -h) or --compilerinfo are skipped because those end the
// process by design.
#include "fuzz_common.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> SplitAt(const std::string &s, char Sep) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    size_t End = s.find(Sep, Start);
    if (End == std::string::npos) {
      Parts.push_back(s.substr(Start));
      return Parts;
    }
    Parts.push_back(s.substr(Start, End - Start));
    Start = End + 1;
  }
}

void EmptyScratchDir() {
  std::error_code ec;
  for (const auto &Entry : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(Entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzInit();
  const std::string Text((const char *)Data, Size);
  if (Text.find('/') != std::string::npos || Text.find("help") != std::string::npos ||
      Text.find("compilerinfo") != std::string::npos)
    return 0;
  static bool InScratch = false;
  if (!InScratch) {
    if (chdir(ScratchDir().c_str()) != 0) HarnessFailure("chdir");
    InScratch = true;
  }

  const std::vector<std::string> Parts = SplitAt(Text, '\0');
  // "-h", alone or in a group of one-letter options, is --help.
  for (const std::string &Part : Parts)
    for (const std::string &Line : SplitAt(Part, '\n'))
      if (Line.size() >= 2 && Line[0] == '-' && Line[1] != '-' &&
          Line.find('h') != std::string::npos)
        return 0;
  const char *FileNames[] = {"a", "b", "c"};
  for (size_t k = 0; k < 3; ++k)
    WriteScratchFile(FileNames[k], k + 1 < Parts.size() ? Parts[k + 1] : std::string());

  std::vector<std::string> Args = SplitAt(Parts[0], '\n');
  Args.insert(Args.begin(), "vexlin");
  std::vector<char *> Argv;
  for (std::string &a : Args) Argv.push_back(&a[0]);
  Argv.push_back(nullptr);

  ResetOptionsForTest();
  const bool Ok = RunFatalAware([&] { MyCmdLine(int(Args.size()), Argv.data()); });
  if (Ok) {
    // The saved list starts with the command line as given.
    if (g_Argv.size() < Args.size()) HarnessFailure("arguments lost");
    for (size_t i = 0; i < Args.size(); ++i)
      if (g_Argv[i] != Args[i]) HarnessFailure("argument %zu changed", i);
    GetCmdLine();
    RunFatalAware([] { SetDerivedOptions(); });
  }
  CloseLogFile();
  EmptyScratchDir();
  return 0;
}
