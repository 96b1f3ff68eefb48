// SortedInput: the records of a FASTA file (any form InputStream reads) by
// decreasing length, equal lengths in input order, for a clustering run that
// sorts its own input. The records, labels and letters are those that --sort
// or --mergesort would write and the clustering would read back, so one run
// gives the clusters of the sort-then-cluster pair of runs.
//
// An input whose text fits in one --split partition is sorted in memory
// (SeqDB); a larger one goes through the external merge sort (ExternalSort,
// partition files in a private folder under --tmpdir, removed by Close) and
// its records come straight from the merge.
#pragma once

#include "seqs/mergesort.h"
#include "seqs/seqdb.h"
#include "seqs/seqsource.h"

#include <string>
#include <utility>
#include <vector>

class SortedInput : public SeqSource {
 public:
  SortedInput() = default;
  ~SortedInput() override;

  // Reads and sorts FileName ("-" is standard input); an input larger than
  // SplitMb megabytes (--split) is merge-sorted in partitions under
  // ScratchParent (ExternalSort::Split). ByAbundance sorts in the order of
  // AbundanceOrder (sortbylength.h) instead, in memory only: a larger input
  // stops the run.
  void Open(const std::string &FileName, double SplitMb, const std::string &ScratchParent,
            bool ByAbundance = false);
  void Close() override;

  const byte *GetNextSeq() override;
  const char *GetLabel() const override { return m_Label; }
  unsigned GetSeqLength() const override { return m_SeqLength; }

  // The guess SFasta makes on the sorted file: whole records from the
  // longest one on.
  double GetNucleoShare() override;

  // Share of the records handed out.
  double GetPctDone() const override;
  bool IsSizeKnown() const override { return true; }
  uint64 GetBytesRead() const override { return 0; }

 private:
  bool m_InMemory = false;
  SeqDB m_DB;
  std::vector<unsigned> m_Order;
  ExternalSort m_Merge;
  bool m_Merging = false;       // m_Merge holds partitions
  bool m_MergeCurrent = false;  // the merge's current record was handed out
  // Records taken from the merge by IsNucleo, handed out first.
  std::vector<std::pair<std::string, std::string>> m_Ahead;
  unsigned m_AheadPos = 0;
  unsigned m_Count = 0;     // records in the input
  unsigned m_Returned = 0;  // records handed out
  const char *m_Label = nullptr;
  unsigned m_SeqLength = 0;

  // The next record of the merge (into m_Label, m_SeqLength); its letters,
  // null at the end.
  const byte *NextFromMerge();
};
