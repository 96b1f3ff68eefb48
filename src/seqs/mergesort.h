// External merge sort of a FASTA file by decreasing length (--mergesort).
//
// The input is cut at record boundaries into partitions of at most --split
// megabytes, written to a private folder made for the run under the folder
// the command names (--tmpdir, default $TMPDIR, else the current folder),
// each sorted in memory
// (SortFastaFile) and then merged by always taking the longest pending
// record; equal lengths come from the lower-numbered partition first. The
// output has each sequence on one line. Every partition file is deleted as
// soon as it is used up, and the folder with whatever is left in it when the
// run ends in any way (a fatal error, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ).
#pragma once

#include "seqs/sfasta.h"

#include <memory>
#include <string>
#include <vector>

class InputStream;

// Partition size in bytes for a --split value in megabytes (x 1,000,000,
// truncated toward zero). Fatal when the byte count does not fit in 32 bits
// (negative, not a number, or 4,294,967,296 bytes and above).
unsigned GetSplitBytes(double SplitMb);

// Temporary file of partition j: "<folder>/<Prefix>.<j>.tmp", the folder
// being the run's private one ("." before it is made). The unsorted
// partition has the prefix "split", the sorted one "split_sorted".
std::string GetSplitFileName(unsigned j, const char *Prefix);

// Offset of the '>' where a full partition buffer is cut: the last '>' at a
// position above 0 that begins a line (follows a newline or a carriage
// return, which both end a label). 0 when there is none.
unsigned FindLastRecordStart(const unsigned char *Buffer, unsigned Bytes);

// One record as ">label\n" and the letters on one line.
void WriteOneLineRecord(FILE *f, const char *Label, const byte *Seq, unsigned Length);

// The partitions of one external sort, from the cut to the merge; used by
// --mergesort and by the sort inside a clustering run. The calls come in
// this order: Split, SortPartitions, StartMerge, then Best and Advance in
// turn until Best answers false.
class ExternalSort {
 public:
  ExternalSort() = default;
  ~ExternalSort();
  ExternalSort(const ExternalSort &) = delete;
  ExternalSort &operator=(const ExternalSort &) = delete;

  // Cuts In into partition files ("Reading split", "Writing" and "%u splits
  // done" on the progress display).
  //   @param Buffer         PartBytes bytes, owned by the caller
  //   @param PartBytes      partition size
  //   @param Filled         bytes at the start of Buffer already read from In
  //   @param ScratchParent  the folder in which the run's private folder of
  //                         partitions is made (--tmpdir)
  void Split(InputStream &In, byte *Buffer, unsigned PartBytes, unsigned Filled,
             const std::string &ScratchParent);

  // Sorts each partition in memory (SortFastaFile) and deletes the unsorted
  // one; then "Sorting done".
  void SortPartitions();

  // Opens one reader per sorted partition; then "Merging".
  void StartMerge();

  // Removes what is left of the partitions and the run's private folder
  // (after the merge, or to give up).
  void Finish();

  // Makes the longest pending record (the lowest partition on equal lengths)
  // the current one; false when every partition is used up. The current
  // record stays valid until Advance.
  bool Best();
  const char *GetLabel() const { return m_Label; }
  const byte *GetSeq() const { return m_Seq; }
  unsigned GetSeqLength() const { return m_Length; }

  // Moves past the current record; a partition used up is deleted ("Delete
  // <file>").
  void Advance();

  unsigned GetSplitCount() const { return m_SplitCount; }
  // Records in all partitions, known after SortPartitions.
  unsigned GetRecordCount() const { return m_RecordCount; }

 private:
  // One sorted partition during the merge: its reader and current record.
  // Length 0 marks a partition that is used up.
  struct MergeSource {
    SFasta Reader;
    std::string FileName;
    const char *Label = nullptr;
    const byte *Seq = nullptr;
    unsigned Length = 0;
    bool Next();
  };
  std::vector<std::unique_ptr<MergeSource>> m_Sources;
  unsigned m_SplitCount = 0;
  unsigned m_RecordCount = 0;
  unsigned m_Best = 0;
  const char *m_Label = nullptr;
  const byte *m_Seq = nullptr;
  unsigned m_Length = 0;
};
