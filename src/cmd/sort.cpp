// The sort-by-length command (--sort): the whole input in memory, written to
// --output by decreasing length, equal lengths in input order; with
// --abundance by decreasing size, then decreasing length, then input order.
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

  std::vector<unsigned> Order;
  SortOrder(DB, opt_abundance, Order);

  // With no sequences there is nothing to measure: the line reports zeros.
  const unsigned N = SIZE(Order);
  unsigned Min = 0, Median = 0, Max = 0;
  if (N > 0) {
    // The lengths by decreasing length, whatever the order written.
    std::vector<unsigned> ByLength;
    if (opt_abundance) StableSortDescending(DB.GetLengths(), ByLength);
    const std::vector<unsigned> &L = opt_abundance ? ByLength : Order;
    Max = DB.GetSeqLength(L[0]);
    Min = DB.GetSeqLength(L[N - 1]);
    Median = DB.GetSeqLength(L[N / 2]);
  }
  Progress("Length min %u, median %u, max %u\n", Min, Median, Max);
  Log("Length min %u, median %u, max %u\n", Min, Median, Max);

  FILE *f = CreateOutputFile(opt_output);
  WriteInOrder(DB, Order, f, "Writing output");
  Progress("Write done, closing file and exiting\n");
  CloseOutputFile(f, opt_output);
}
