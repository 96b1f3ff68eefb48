// SeqSource: records handed out one at a time, as the clustering and the
// chimera search read their input. SFasta reads a file in its own order;
// SortedInput hands out a file's records by decreasing length.
#pragma once

#include "frame/myutils.h"

class SeqSource {
 public:
  virtual ~SeqSource() = default;

  // Letters of the next record (not terminated), or null at the end. They
  // and the label stay valid until the next call.
  virtual const byte *GetNextSeq() = 0;
  // Label of the record returned last (terminated), null when none.
  virtual const char *GetLabel() const = 0;
  // Number of letters of the record returned last.
  virtual unsigned GetSeqLength() const = 0;

  // Share of nucleotide letters (IsNucleoLetter) among whole records at the
  // start (more than 256 letters when there are), taken before the first
  // record is returned; 1 when no letter was seen.
  virtual double GetNucleoShare() = 0;
  // The alphabet guess: more than 90% nucleotide letters (or none at all).
  bool IsNucleo() { return GetNucleoShare() > 0.9; }

  // Percentage of the input consumed; meaningful when IsSizeKnown.
  virtual double GetPctDone() const = 0;
  // False for a pipe or standard input: progress then shows GetBytesRead.
  virtual bool IsSizeKnown() const = 0;
  virtual uint64 GetBytesRead() const = 0;

  virtual void Close() = 0;
};
