/*
 * Turns a hit's path into the twelve columns of a BLAST tabular line. GetTabularRow trims the
 * terminal gap columns, walks the rest to count identities, mismatches and gap opens and to add up
 * the raw score, and turns the positions into 1-based coordinates. WriteTabularHit prints that row
 * with the e-value and bit score computed from the raw score.
 */
#include "records/tabular.h"

#include <cctype>

namespace {

// Lower- and uppercase forms of a letter count as identical.
bool SameLetter(byte a, byte b) { return toupper(a) == toupper(b); }

// Length of Label up to its first white space.
int FirstWordLength(const char *Label) {
  int n = 0;
  while (Label[n] != 0 && !isspace((unsigned char)Label[n])) ++n;
  return n;
}

}  // namespace

bool GetTabularRow(const SearchHit &Hit, const AlnParams &AP, TabularRow &Row) {
  const char *Path = Hit.Path.c_str();
  size_t Begin = 0, End = Hit.Path.size();
  unsigned QueryPos = Hit.QueryStart, TargetPos = Hit.SeedStart;
  // Leading gaps only move the start positions; they are not counted or scored.
  while (Begin < End && Path[Begin] != 'M') {
    if (Path[Begin] == 'D')
      ++QueryPos;
    else if (Path[Begin] == 'I')
      ++TargetPos;
    else
      return false;  // a reject's "?"
    ++Begin;
  }
  while (End > Begin && Path[End - 1] != 'M') --End;
  if (Begin == End) return false;

  Row = TabularRow();
  Row.QueryStart = QueryPos + 1;
  const unsigned FirstTarget = TargetPos;
  char Prev = 0;
  for (size_t Col = Begin; Col < End; ++Col) {
    const char c = Path[Col];
    if (c == 'M') {
      const byte a = Hit.QuerySeq[QueryPos++], b = Hit.TargetSeq[TargetPos++];
      Row.Score += AP.SubstMx[a][b];
      if (SameLetter(a, b))
        ++Row.Ids;
      else
        ++Row.Mismatches;
    } else if (c == 'D') {
      // A query letter against a gap in the target.
      Row.Score += (Prev == 'D' ? AP.eB : AP.gB);
      Row.GapOpens += (Prev != 'D');
      ++QueryPos;
    } else {
      Row.Score += (Prev == 'I' ? AP.eA : AP.gA);
      Row.GapOpens += (Prev != 'I');
      ++TargetPos;
    }
    Prev = c;
  }
  Row.Columns = unsigned(End - Begin);
  // The 0-based end after the walk is also the 1-based inclusive end.
  Row.QueryEnd = QueryPos;
  // TargetSeq of a minus-strand hit is the reverse complement: its
  // position p is the plus strand's TargetLength - 1 - p.
  if (Hit.Strand == '-') {
    // TargetLength 100, walk from 10 to 20: start 90, end 81.
    Row.TargetStart = Hit.TargetLength - FirstTarget;
    Row.TargetEnd = Hit.TargetLength - TargetPos + 1;
  } else {
    Row.TargetStart = FirstTarget + 1;
    Row.TargetEnd = TargetPos;
  }
  return true;
}

// 1e-200 prints "0.0", 5e-5 prints "5.00e-05", 0.05 prints "0.050", 5.5 prints "5.5".
void FormatEValue(double E, char *Buf, size_t Size) {
  if (E < 1e-180)
    snprintf(Buf, Size, "0.0");
  else if (E < 0.0009)
    snprintf(Buf, Size, "%.2e", E);
  else if (E < 0.1)
    snprintf(Buf, Size, "%.3f", E);
  else if (E < 1.0)
    snprintf(Buf, Size, "%.2f", E);
  else if (E < 10.0)
    snprintf(Buf, Size, "%.1f", E);
  else
    snprintf(Buf, Size, "%.0f", E);
}

// 123.9 prints "123", 45.67 prints "45.7".
void FormatBitScore(double Bits, char *Buf, size_t Size) {
  // Above 99.9 the whole bits, cut (not rounded).
  if (Bits > 99.9)
    snprintf(Buf, Size, "%ld", long(Bits));
  else
    snprintf(Buf, Size, "%.1f", Bits);
}

void WriteTabularHit(FILE *f, const SearchHit &Hit, const AlnParams &AP, const KarlinParams &KP) {
  if (f == nullptr) return;
  TabularRow Row;
  if (!GetTabularRow(Hit, AP, Row)) return;
  char EBuf[32], BitsBuf[32];
  // Taken in double so the product of two lengths cannot overflow.
  const double Space = double(Hit.QueryLength) * double(Hit.TargetLength);
  FormatEValue(EValue(KP, Row.Score, Space), EBuf, sizeof(EBuf));
  FormatBitScore(BitScore(KP, Row.Score), BitsBuf, sizeof(BitsBuf));
  // Each "%.*s" prints a label only up to its first white space.
  fprintf(f, "%.*s\t%.*s\t%.3f\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%s\t%s\n",
          FirstWordLength(Hit.QueryLabel), Hit.QueryLabel, FirstWordLength(Hit.TargetLabel),
          Hit.TargetLabel, Row.PctId(), Row.Columns, Row.Mismatches, Row.GapOpens, Row.QueryStart,
          Row.QueryEnd, Row.TargetStart, Row.TargetEnd, EBuf, BitsBuf);
}
