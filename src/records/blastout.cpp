/*
 * Formats the alignment behind one search hit as text. Both writers walk Hit.Path, where 'M' takes
 * one query and one target letter, 'D' a query letter only and 'I' a target letter only, reading
 * Hit.QuerySeq from QueryStart and Hit.TargetSeq from SeedStart. WriteBlastHit can trim terminal
 * gaps, cuts the columns into rows with coordinates and a match line drawn by MatchChar, then
 * prints identity and gap counts. WriteFastaPair prints the untrimmed path as two gapped records.
 */
#include "records/blastout.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// A '.' counts as a gap as well as '-', so MatchChar leaves a blank under either.
bool IsGapChar(char c) { return c == '-' || c == '.'; }

bool EqualIgnoringCase(char a, char b) {
  return toupper((unsigned char)a) == toupper((unsigned char)b);
}

// Examples: 0 and 9 give 1 digit, 10 gives 2. This digit count sets the width of the coordinate
// column.
unsigned DecimalDigits(uint64 n) {
  unsigned Digits = 1;
  while (n >= 10) {
    n /= 10;
    ++Digits;
  }
  return Digits;
}

// For nucleotides, only identity matters: IdChar or DiffChar. For amino acids, an identical pair
// shows its upper-case letter. Otherwise the score of the pair in SubstMx decides: above 0.2 gives
// '+', above -0.5 gives a blank, anything lower gives '?'. Gap columns are always blank.
char MatchChar(char a, char b, char IdChar, char DiffChar, float *const *SubstMx) {
  if (IsGapChar(a) || IsGapChar(b)) return ' ';
  if (IsNucleoAlphabet) return EqualIgnoringCase(a, b) ? IdChar : DiffChar;
  if (EqualIgnoringCase(a, b)) return char(toupper((unsigned char)a));
  float s = SubstMx[(byte)a][(byte)b];
  if (s > 0.2f) return '+';
  if (s > -0.5f) return ' ';
  return '?';
}

}  // namespace

void WriteBlastHeader(FILE *f, const std::string &CmdLine) {
  fprintf(f, "# %s\n", CmdLine.c_str());
  fprintf(f, "# version=%s\n", g_Version);
}

void WriteBlastHit(FILE *f, const SearchHit &Hit, const AlnParams &AP, const BlastSettings &S) {
  if (f == nullptr) return;

  const char *Path = Hit.Path.c_str();
  unsigned ColCount = SIZE(Hit.Path);
  unsigned QueryStart = Hit.QueryStart;
  unsigned SeedStart = Hit.SeedStart;
  if (!S.TermGaps) {
    // A leading 'D' uses up a query letter and a leading 'I' a target letter, so dropping it moves
    // that start by one. Trailing gap columns only shorten ColCount.
    while (ColCount > 0 && (*Path == 'D' || *Path == 'I')) {
      if (*Path == 'D')
        ++QueryStart;
      else
        ++SeedStart;
      ++Path;
      --ColCount;
    }
    while (ColCount > 0 && (Path[ColCount - 1] == 'D' || Path[ColCount - 1] == 'I')) --ColCount;
    // A path made only of gap columns leaves nothing after trimming, and no block is written.
    if (ColCount == 0) return;
  }

  fprintf(f, "\n");
  fprintf(f, "Query  >%s\n", Hit.QueryLabel);
  fprintf(f, "Target >%s\n", Hit.TargetLabel);

  unsigned QueryLetters = 0, TargetLetters = 0;
  for (unsigned Col = 0; Col < ColCount; ++Col) {
    if (Path[Col] == 'M' || Path[Col] == 'D') ++QueryLetters;
    if (Path[Col] == 'M' || Path[Col] == 'I') ++TargetLetters;
  }
  // Ends are zero-based; a sequence without letters here has no end and
  // counts as 0 for the width.
  int64_t QueryEnd = int64_t(QueryStart) + QueryLetters - 1;
  int64_t TargetEnd = int64_t(SeedStart) + TargetLetters - 1;
  int64_t MaxEnd = std::max<int64_t>(0, std::max(QueryEnd, TargetEnd));
  // W is the digit count of the larger zero-based end, clamped at 0. Example: QueryStart 5 with
  // 100 query letters gives QueryEnd 104 and W = 3.
  const int W = int(DecimalDigits(uint64(MaxEnd)));

  const bool Minus = (Hit.Strand == '-');
  const char *QueryStrand = IsNucleoAlphabet ? "+ " : "";
  const char *TargetStrand = IsNucleoAlphabet ? (Minus ? "- " : "+ ") : "";
  const char *MatchIndent = IsNucleoAlphabet ? "  " : "";
  const int64_t TargetStep = Minus ? -1 : 1;

  unsigned QueryPos = QueryStart;  // next query letter
  // On the minus strand, the shown coordinate counts down from the far end while TargetPos still
  // reads the stored entry forward. Example: TargetLength 500 and SeedStart 10 give a first shown
  // position of 490 (489 + 1).
  int64_t TargetCoord = Minus ? int64_t(Hit.TargetLength) - 1 - SeedStart : int64_t(SeedStart);
  unsigned TargetPos = SeedStart;  // next target letter, in the stored entry
  unsigned Ids = 0, AlignedCols = 0, GapCols = 0;

  // A row length of 0 cuts nothing: the whole alignment is one row.
  const uint64 RowLength = (S.RowLength == 0 ? ColCount : S.RowLength);
  static std::string RowA, RowB, RowM;
  for (uint64 RowStart = 0; RowStart < ColCount; RowStart += RowLength) {
    const unsigned RowEnd = unsigned(std::min<uint64>(ColCount, RowStart + RowLength));
    RowA.clear();
    RowB.clear();
    RowM.clear();
    // In a row with no letter of one sequence, the first and last positions both show the next
    // letter of that sequence.
    unsigned FirstQuery = QueryPos;
    int64_t FirstTarget = TargetCoord;
    unsigned LastQuery = QueryPos;
    int64_t LastTarget = TargetCoord;
    for (unsigned Col = unsigned(RowStart); Col < RowEnd; ++Col) {
      char c = Path[Col];
      char a = '-', b = '-';
      if (c == 'M' || c == 'D') {
        a = (char)Hit.QuerySeq[QueryPos];
        LastQuery = QueryPos++;
      }
      if (c == 'M' || c == 'I') {
        b = (char)Hit.TargetSeq[TargetPos++];
        LastTarget = TargetCoord;
        TargetCoord += TargetStep;
      }
      RowA.push_back(a);
      RowB.push_back(b);
      RowM.push_back(MatchChar(a, b, S.IdChar, S.DiffChar, AP.SubstMx));
      if (c == 'M') {
        ++AlignedCols;
        if (EqualIgnoringCase(a, b)) ++Ids;
      } else
        ++GapCols;
    }
    fprintf(f, "\n");
    fprintf(f, "%*u %s%s %u\n", W, FirstQuery + 1, QueryStrand, RowA.c_str(), LastQuery + 1);
    fprintf(f, "%*.*s %s%s\n", W, W, "", MatchIndent, RowM.c_str());
    fprintf(f, "%*u %s%s %u\n", W, unsigned(FirstTarget + 1), TargetStrand, RowB.c_str(),
            unsigned(LastTarget + 1));
  }

  // The last figure divides the identities by the shorter sequence length, not by the aligned
  // columns.
  unsigned MinLength = std::min(Hit.QueryLength, Hit.TargetLength);
  fprintf(f, "\n");
  fprintf(f, "Identities %u/%u (%.1f%%)", Ids, AlignedCols, GetPct(Ids, AlignedCols));
  fprintf(f, ", gaps %u/%u (%.1f%%)", GapCols, ColCount, GetPct(GapCols, ColCount));
  fprintf(f, ", Id %u/%u (%.1f%%)", Ids, MinLength, GetPct(Ids, MinLength));
  fprintf(f, "\n");
}

void WriteFastaPair(FILE *f, const SearchHit &Hit) {
  if (f == nullptr) return;
  static std::string RowA, RowB;
  RowA.clear();
  RowB.clear();
  // No terminal gaps are trimmed here: the records cover every column of the path.
  unsigned QueryPos = Hit.QueryStart, TargetPos = Hit.SeedStart;
  for (char c : Hit.Path) {
    RowA.push_back(c == 'M' || c == 'D' ? (char)Hit.QuerySeq[QueryPos++] : '-');
    RowB.push_back(c == 'M' || c == 'I' ? (char)Hit.TargetSeq[TargetPos++] : '-');
  }
  fprintf(f, ">%s\n", Hit.QueryLabel);
  fprintf(f, "%s\n", RowA.c_str());
  if (Hit.Strand == '+' || Hit.Strand == '-')
    fprintf(f, ">%s%c\n", Hit.TargetLabel, Hit.Strand);
  else
    fprintf(f, ">%s\n", Hit.TargetLabel);
  fprintf(f, "%s\n\n", RowB.c_str());
}
