#include "seqs/sortbylength.h"
#include "frame/outfiles.h"

#include "frame/commands.h"
#include "seqs/seqdb.h"

#include <algorithm>

void SortDescending(const unsigned *Keys, unsigned Count, unsigned *Order) {
  StartTimer(TIMER_Sort);
  for (unsigned i = 0; i < Count; ++i)
    Order[i] = i;
  std::sort(Order, Order + Count, [Keys](unsigned a, unsigned b) { return Keys[a] > Keys[b]; });
  EndTimer(TIMER_Sort);
}

void SortDescending(const unsigned *Keys, unsigned Count, std::vector<unsigned> &Order) {
  Order.resize(Count);
  SortDescending(Keys, Count, Order.data());
}

void SortDescending(const std::vector<unsigned> &Keys, std::vector<unsigned> &Order) {
  SortDescending(Keys.data(), SIZE(Keys), Order);
}

void StableSortDescending(const std::vector<unsigned> &Keys, std::vector<unsigned> &Order) {
  StartTimer(TIMER_Sort);
  const unsigned Count = SIZE(Keys);
  Order.resize(Count);
  for (unsigned i = 0; i < Count; ++i)
    Order[i] = i;
  const unsigned *K = Keys.data();
  std::sort(Order.begin(), Order.end(),
            [K](unsigned a, unsigned b) { return K[a] > K[b] || (K[a] == K[b] && a < b); });
  EndTimer(TIMER_Sort);
}

namespace {

// Writes the records of DB to f in the given order, one step of the progress
// display per record.
void WriteInOrder(const SeqDB &DB, const std::vector<unsigned> &Order, FILE *f, const char *StepText) {
  const unsigned N = SIZE(Order);
  for (unsigned i = 0; i < N; ++i) {
    ProgressStep(i, N, "%s", StepText);
    DB.SeqToFasta(f, Order[i]);
  }
}

} // namespace

unsigned SortFastaFile(const std::string &InputFileName, const std::string &OutputFileName) {
  SeqDB DB;
  DB.FromFasta(InputFileName);
  Progress("Sorting %s\n", InputFileName.c_str());
  std::vector<unsigned> Order;
  StableSortDescending(DB.GetLengths(), Order);
  const std::string StepText = "Writing " + OutputFileName;
  FILE *f = CreateStdioFile(OutputFileName);
  WriteInOrder(DB, Order, f, StepText.c_str());
  CloseOutputFile(f, OutputFileName);
  return SIZE(Order);
}

void CmdSort() {
  if (opt_sort.empty())
    Die("Missing --sort");
  if (opt_output.empty())
    Die("Missing --output");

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
