/*
 * Maps a reader's progress onto a line of Total steps, and loads a seed file through the caller's
 * callback, closing the reader and then starting the next line.
 */
#include "cmd/readprogress.h"

unsigned ProgressTotal(const SeqSource &SF) { return SF.IsSizeKnown() ? PROGRESS_TOTAL : UINT_MAX; }

unsigned ProgressPos(const SeqSource &SF, unsigned Count, unsigned Total) {
  // Capped below UINT_MAX, which LastPos keeps for the final call.
  if (Total == UINT_MAX) return Count < UINT_MAX - 1 ? Count : UINT_MAX - 1;
  const double Pos = SF.GetPctDone() * Total / 100;
  // Written negated so that a NaN percentage also gives 1; for example, 50% of 1000000 steps gives
  // 500000.
  if (!(Pos >= 1)) return 1;
  if (Pos > Total - 2) return Total - 2;
  return unsigned(Pos);
}

unsigned LoadSeeds(SFasta &Reader, unsigned Total, const char *Name, unsigned NextTotal,
                   const std::function<void(const char *Label, const byte *Seq, unsigned L)> &Add) {
  unsigned Count = 0;
  ProgressStep(0, Total, "Reading %.32s, %u seeds", Name, Count);
  while (const byte *Seq = Reader.GetNextSeq()) {
    Add(Reader.GetLabel(), Seq, Reader.GetSeqLength());
    ++Count;
    ProgressStep(ProgressPos(Reader, Count, Total), Total, "Reading lib, %u seeds", Count);
  }
  ProgressStep(LastPos(Total), Total, "Reading %.32s, %u seeds", Name, Count);
  Reader.Close();
  // Starts the following stage's line at zero.
  ProgressStep(0, NextTotal, "%s", "");
  return Count;
}
