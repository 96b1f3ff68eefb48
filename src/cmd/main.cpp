// The process entry: parse the command line, answer the version queries,
// then run exactly one command: the first of the command table whose option
// is given.
#include <new>

#include "align/mx.h"
#include "cmd/commands.h"
#include "frame/myutils.h"
#include "frame/outfiles.h"

namespace {

void RunCommand() {
  const CommandDef *Chosen = GetChosenCommand();
  if (Chosen == nullptr) CmdLineError("No command specified");
  Chosen->Run();
}

// An allocation that fails ends the run like every other failure, so its
// temporaries go too.
void OutOfMemory() { Die("Out of memory"); }

void LogRunSummary() {
  Log("\n");
  Log("Finished %s", GetTimeStr(time(nullptr)));
  Log("Elapsed time %s\n", SecsToHHMMSS(int(time(nullptr) - g_StartTime)));
  GetMemUseBytes();  // under --quiet no progress line has sampled it
  Log("Max memory %s\n", MemBytesToStr(GetPeakMemUseBytes()));
}

}  // namespace

int main(int argc, char **argv) {
  GuardStandardDescriptors();
  InstallCleanupOnSignals();
  std::set_new_handler(OutOfMemory);
  HoldOutputsUntilCommit();
  SetCommandTable(g_Commands, g_CommandCount, g_CommonOptions);
  MyCmdLine(argc, argv);
  g_LogMemGrows = opt_logmemgrows;
  if (opt_version) {
    printf("vexlin v%s\n", g_Version);
    return 0;
  }
  if (opt_svnmods) {
    printf("Revision %s\n", g_Revision);
    printf("export\n");
    return 0;
  }
  if (!opt_quiet) fprintf(stderr, "%s\n", GetVersionLine());
  if (argc < 2) Usage();
  // A value that is not a number would pass a plain range test and poison
  // every identity decision downstream.
  if (!(opt_id >= 0.0 && opt_id <= 1.0)) Die("--id must be in range 0.0 to 1.0");
  RunCommand();
  CommitOutputFiles();
  LogRunSummary();
  return 0;
}
