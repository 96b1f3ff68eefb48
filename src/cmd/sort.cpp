// The sort-by-length command (--sort): the whole input in memory, written to
// --output by decreasing length, equal lengths in input order.
#include <vector>

#include "cmd/commands.h"
#include "frame/outfiles.h"
#include "seqs/seqdb.h"
#include "seqs/sortbylength.h"

void CmdSort() {
  if (opt_sort.empty()) Die("Missing --sort");
  if (opt_output.empty()) Die("Missing --output");

  SeqDB DB;
  DB.FromFasta(opt_sort);

  Progress("Sorting by length\n");
  std::vector<unsigned> Order;
  StableSortDescending(DB.GetLengths(), Order);

  // With no sequences there is nothing to measure: the line reports zeros.
  const unsigned N = SIZE(Order);
  unsigned Min = 0, Median = 0, Max = 0;
  if (N > 0) {
    Max = DB.GetSeqLength(Order[0]);
    Min = DB.GetSeqLength(Order[N - 1]);
    Median = DB.GetSeqLength(Order[N / 2]);
  }
  Progress("Length min %u, median %u, max %u\n", Min, Median, Max);
  Log("Length min %u, median %u, max %u\n", Min, Median, Max);

  FILE *f = CreateOutputFile(opt_output);
  WriteInOrder(DB, Order, f, "Writing output");
  Progress("Write done, closing file and exiting\n");
  CloseOutputFile(f, opt_output);
}
