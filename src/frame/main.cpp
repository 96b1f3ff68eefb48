// The process entry: parse the command line, answer the version queries,
// then run exactly one command, chosen by a fixed order of tests.
#include <new>

#include "align/mx.h"
#include "commands.h"
#include "myutils.h"
#include "outfiles.h"

namespace {

void RunCommand() {
  if (!opt_quarn.empty())
    CmdQuarn();
  else if (!opt_tandor.empty())
    CmdTandor();
  else if (!opt_sortvx.empty())
    CmdSortVX();
  else if (!opt_vx2clstr.empty())
    CmdVX2Clstr();
  else if (!opt_clstr2vx.empty())
    CmdClstr2VX();
  else if (!opt_vx2fasta.empty())
    CmdVX2Fasta();
  else if (!opt_staralign.empty())
    CmdStarAlign();
  else if (!opt_input.empty() && !optset_test)
    CmdCluster();
  else if (!opt_test.empty())
    CmdTest();
  else if (!opt_sort.empty())
    CmdSort();
  else if (!opt_mergesort.empty())
    CmdMergeSort();
  else if (!opt_guide.empty())
    CmdGuide();
  else
    CmdLineError("No command specified");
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
  InstallCleanupOnSignals();
  std::set_new_handler(OutOfMemory);
  HoldOutputsUntilCommit();
  MyCmdLine(argc, argv);
  g_LogMemGrows = opt_logmemgrows;
  if (opt_version) {
    printf("%s\n", GetVersionLine());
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
