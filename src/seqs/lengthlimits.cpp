/*
 * Writes one line to standard error with the total of records skipped for length; the counts for
 * each limit are shown only when --maxlen sets an upper limit.
 */
#include "seqs/lengthlimits.h"

#include <cstdio>

void LengthLimits::ReportSkipped(unsigned Shorter, unsigned Longer) const {
  if (Shorter == 0 && Longer == 0) return;
  // Summed as double so the total cannot overflow unsigned.
  const double Total = double(Shorter) + double(Longer);
  if (MaxLen == 0) {
    fprintf(stderr, "%.0f sequence%s skipped for length: shorter than --minlen %u (no --maxlen)\n",
            Total, Total == 1 ? "" : "s", MinLen);
    return;
  }
  fprintf(stderr,
          "%.0f sequence%s skipped for length: %u shorter than --minlen %u, %u longer than "
          "--maxlen %u\n",
          Total, Total == 1 ? "" : "s", Shorter, MinLen, Longer, MaxLen);
}
