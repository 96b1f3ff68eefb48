/*
 * Turns a SeqDB into an order of record indexes and writes the records in that order. Each sort
 * fills Order with 0..Count-1 and ranks those indexes by keys held elsewhere, so neither keys nor
 * records are moved. SortFastaFile loads a file whole, ranks its records by decreasing length and
 * writes them to a new FASTA file.
 */
#include "seqs/sortbylength.h"
#include "frame/outfiles.h"

#include "seqs/abundance.h"
#include "seqs/seqdb.h"

#include <algorithm>

void SortDescending(const unsigned *Keys, unsigned Count, unsigned *Order) {
  StartTimer(TIMER_Sort);
  for (unsigned i = 0; i < Count; ++i) Order[i] = i;
  // std::sort is not stable, so records with equal keys come out in no set order. Order must have
  // room for Count indexes.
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
  for (unsigned i = 0; i < Count; ++i) Order[i] = i;
  const unsigned *K = Keys.data();
  std::sort(Order.begin(), Order.end(),
            [K](unsigned a, unsigned b) { return K[a] > K[b] || (K[a] == K[b] && a < b); });
  EndTimer(TIMER_Sort);
}

void AbundanceOrder(const SeqDB &DB, std::vector<unsigned> &Order) {
  const unsigned Count = DB.GetSeqCount();
  std::vector<uint64> Sizes(Count);
  for (unsigned i = 0; i < Count; ++i) Sizes[i] = GetAbundance(DB.GetLabel(i));
  StartTimer(TIMER_Sort);
  Order.resize(Count);
  for (unsigned i = 0; i < Count; ++i) Order[i] = i;
  const std::vector<unsigned> &L = DB.GetLengths();
  // Higher abundance comes first, then the longer record, then the one earlier in the file. Each
  // label's abundance is read once above, not inside the comparator.
  std::sort(Order.begin(), Order.end(), [&Sizes, &L](unsigned a, unsigned b) {
    if (Sizes[a] != Sizes[b]) return Sizes[a] > Sizes[b];
    if (L[a] != L[b]) return L[a] > L[b];
    return a < b;
  });
  EndTimer(TIMER_Sort);
}

void SortOrder(const SeqDB &DB, bool ByAbundance, std::vector<unsigned> &Order) {
  if (ByAbundance) {
    Progress("Sorting by abundance\n");
    AbundanceOrder(DB, Order);
  } else {
    Progress("Sorting by length\n");
    StableSortDescending(DB.GetLengths(), Order);
  }
}

void WriteInOrder(const SeqDB &DB, const std::vector<unsigned> &Order, FILE *f,
                  const char *StepText) {
  const unsigned N = SIZE(Order);
  for (unsigned i = 0; i < N; ++i) {
    ProgressStep(i, N, "%s", StepText);
    DB.SeqToFasta(f, Order[i]);
  }
}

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
  // This is the number of records written, which is 0 for an empty input file.
  return SIZE(Order);
}
