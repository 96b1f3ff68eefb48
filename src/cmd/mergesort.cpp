// The external merge sort command (--mergesort): the input is cut into
// partitions, each sorted in memory, then merged into --output with one line
// per sequence.
#include <cstdlib>

#include "cmd/commands.h"
#include "cmd/settings.h"
#include "frame/outfiles.h"
#include "seqs/inputcheck.h"
#include "seqs/inputstream.h"
#include "seqs/mergesort.h"

void CmdMergeSort() {
  if (opt_mergesort.empty()) Die("Missing --mergesort");
  if (opt_output.empty()) Die("Missing --output");

  unsigned PartBytes = GetSplitBytes(opt_split);
  if (opt_split > 2000)
    Warning("--mem %s, may fail on some computers", MemBytesToStr(opt_split * 1e6));

  DieIfDirectory(opt_mergesort);
  InputStream In;
  In.Open(opt_mergesort);
  Log("File size %.3g bytes\n", double(In.GetRawSize()));
  // The buffer holds one partition, and no more than a plain file holds: a
  // partition one byte larger than the file keeps the file whole.
  if (In.IsPlainFile() && In.GetRawSize() < PartBytes) PartBytes = unsigned(In.GetRawSize() + 1);
  byte *Buffer = (byte *)mymalloc(PartBytes);
  // Text that is not FASTA is reported under the input's name, not under the
  // name of the partition that would otherwise meet it first.
  unsigned Filled = 0;
  if (PartBytes > 0 && In.Read(Buffer, 1) == 1) {
    Filled = 1;
    if (Buffer[0] != '>' && Buffer[0] != '<')
      Die("File '%s' is not FASTA or DFA format", opt_mergesort.c_str());
  }
  FILE *fOut = CreateOutputFile(opt_output);

  ExternalSort XS;
  XS.Split(In, Buffer, PartBytes, Filled, ScratchParentFromOptions());
  In.Close();
  free(Buffer);
  XS.SortPartitions();
  XS.StartMerge();

  unsigned WrittenCount = 0;
  while (XS.Best()) {
    WriteOneLineRecord(fOut, XS.GetLabel(), XS.GetSeq(), XS.GetSeqLength());
    XS.Advance();
    ++WrittenCount;
    if (WrittenCount % 10000 == 0) Progress("%u seqs written\r", WrittenCount);
  }
  XS.Finish();
  CloseOutputFile(fOut, opt_output);
  Progress("\n");
  Progress("Merge done, %u seqs written\n", WrittenCount);
}
