// Which records a run searches, by their length (--minlen, --maxlen as
// values). Every path that skips records for their length asks this one
// filter, so a plain run, a threaded one, a sharded one and the chimera
// search skip the same records.
#pragma once

struct LengthLimits {
  unsigned MinLen = 0;  // shorter records are skipped
  unsigned MaxLen = 0;  // longer records are skipped; 0: no upper limit

  enum Verdict { Kept, TooShort, TooLong };

  // A record of L letters is kept when MinLen <= L and, with an upper
  // limit, L <= MaxLen: both limits are lengths a record may have.
  Verdict Judge(unsigned L) const {
    if (L < MinLen) return TooShort;
    if (MaxLen != 0 && L > MaxLen) return TooLong;
    return Kept;
  }
  bool Keeps(unsigned L) const { return Judge(L) == Kept; }

  // Judges L and counts it in Shorter or Longer when it is skipped; true
  // when it is kept.
  bool Count(unsigned L, unsigned &Shorter, unsigned &Longer) const {
    const Verdict v = Judge(L);
    if (v == TooShort) ++Shorter;
    if (v == TooLong) ++Longer;
    return v == Kept;
  }

  // The line on standard error that counts the records skipped (none when
  // nothing was).
  void ReportSkipped(unsigned Shorter, unsigned Longer) const;
};
