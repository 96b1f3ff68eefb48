// The star-alignment command (--staralign): every cluster of the annotated
// FASTA is checked, then aligned to its seed and written to --output.
#include "cmd/commands.h"
#include "frame/outfiles.h"
#include "frame/threads.h"
#include "msa/staralign.h"
#include "seqs/seqdb.h"

void CmdStarAlign() {
  if (opt_staralign.empty()) Die("Missing --staralign");
  if (opt_output.empty()) Die("Missing --output");

  SeqDB DB;
  DB.FromFasta(opt_staralign);
  const unsigned SeqCount = DB.GetSeqCount();
  Progress("%u sequences\n", SeqCount);

  // Every cluster is checked before the output is created, so that a bad
  // cluster late in the file leaves no output that looks complete.
  CheckStarClusters(DB);

  FILE *f = CreateOutputFile(opt_output);
  if (SeqCount > 0) ProgressStep(0, SeqCount, "Aligning");
  unsigned SkippedClusters = 0;
  unsigned SkippedSeqs = 0;
  StarAlignClusters(f, DB, opt_maxinsert, GetThreadCount(), SkippedClusters, SkippedSeqs);
  CloseOutputFile(f, opt_output);
  // Said even with --quiet: the output lacks these records.
  if (SkippedClusters > 0)
    Warning("%u clusters with %u sequences skipped: more than %u insertion columns",
            SkippedClusters, SkippedSeqs, opt_maxinsert);
}
