/*
 * Writes one --reportx block for a chimera hit. Make3Way aligns the query with both parents, and
 * the rows are trimmed to the columns from the first to the last query letter. The rows are then
 * shown in blocks of ROW_WIDTH columns, each with a vote line and a model line, and the scores
 * close the block. The vote and model of each column come from comparing the column's query
 * position with Hit.CrossLo and Hit.CrossHi; the scores are copied from Hit, not recomputed.
 */
#include "chimera/tandorx.h"

#include <algorithm>
#include <cctype>
#include "chimera/make3way.h"

namespace {

const unsigned ROW_WIDTH = 80;

// Per-thread buffers reused from call to call, so threads writing reports at once never share
// them; their contents last only until the same thread's next call.
thread_local std::string g_Q3;
thread_local std::string g_A3;
thread_local std::string g_B3;
thread_local std::string g_Qs;
thread_local std::string g_As;
thread_local std::string g_Bs;
thread_local std::string g_Snps;
thread_local std::string g_Model;

// Only upper-case A, C, G and T count; a column with a gap or any other letter in one row gets no
// vote.
inline bool IsVoteLetter(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

unsigned CountLetters(const std::string &Row, unsigned From, unsigned To) {
  unsigned n = 0;
  for (unsigned Col = From; Col < To; ++Col)
    n += (Row[Col] != '-');
  return n;
}

// One line of a parent: "A %5u ", its letters (lower case where they equal the
// query's), " %u". Count is the letters shown so far.
void WriteParentLine(FILE *f, char Name, const std::string &Row, const std::string &QRow,
                     unsigned From, unsigned To, unsigned &Count) {
  // Count + 1 is the position of the line's first letter, so a line of gaps only shows a start one
  // past its end.
  fprintf(f, "%c %5u ", Name, Count + 1);
  for (unsigned Col = From; Col < To; ++Col) {
    char c = Row[Col];
    // Letters equal to the query's are lower case so the differences stand out; gaps stay '-'.
    fputc(c == QRow[Col] ? tolower((unsigned char)c) : c, f);
    Count += (c != '-');
  }
  fprintf(f, " %u\n", Count);
}

void WriteQueryLine(FILE *f, const std::string &Row, unsigned From, unsigned To,
                    unsigned &Count) {
  fprintf(f, "Q %5u ", Count + 1);
  for (unsigned Col = From; Col < To; ++Col) {
    char c = Row[Col];
    fputc(tolower((unsigned char)c), f);
    Count += (c != '-');
  }
  fprintf(f, " %u\n", Count);
}

double PctOf(unsigned n, unsigned Total) { return Total == 0 ? 0.0 : 100.0 * n / Total; }

}  // namespace

void WriteChimeReportX(FILE *f, const ChimeraHit &Hit, const byte *Q, unsigned QL,
                       const std::string &P1Label, const byte *P1, unsigned P1L,
                       const char *PathQP1, const std::string &P2Label, const byte *P2,
                       unsigned P2L, const char *PathQP2) {
  fprintf(f, "\n");
  fprintf(f, "%s\n", std::string(72, '-').c_str());
  fprintf(f, "Query   (%5u nt) %s\n", QL, Hit.QLabel.c_str());
  fprintf(f, "ParentA (%5u nt) %s\n", P1L, P1Label.c_str());
  fprintf(f, "ParentB (%5u nt) %s\n", P2L, P2Label.c_str());

  Make3Way(Q, QL, P1, P1L, PathQP1, P2, P2L, PathQP2, g_Q3, g_A3, g_B3);
  const std::string &Q3 = g_Q3;
  const std::string &A3 = g_A3;
  const std::string &B3 = g_B3;
  const unsigned L = SIZE(Q3);
  asserta(SIZE(A3) == L, "tandorx", __LINE__);
  asserta(SIZE(B3) == L, "tandorx", __LINE__);

  // Only the columns from the first to the last query letter are shown.
  unsigned First = 0;
  while (First < L && Q3[First] == '-') ++First;
  unsigned End = L;
  while (End > First && Q3[End - 1] == '-') --End;
  std::string &Qs = g_Qs;
  std::string &As = g_As;
  std::string &Bs = g_Bs;
  Qs.assign(Q3, First, End - First);
  As.assign(A3, First, End - First);
  Bs.assign(B3, First, End - First);
  const unsigned ColCount = SIZE(Qs);
  asserta(SIZE(As) == ColCount, "tandorx", __LINE__);
  asserta(SIZE(Bs) == ColCount, "tandorx", __LINE__);

  // The vote of each column, relative to the cross-over range.
  std::string &Snps = g_Snps;
  Snps.clear();
  unsigned FirstA = UINT_MAX, LastB = UINT_MAX;
  // QPos counts the query letters left of column i; the trimmed rows start at a query letter, so
  // it is the 0-based query position that CrossLo and CrossHi refer to.
  unsigned QPos = 0;
  for (unsigned i = 0; i < ColCount; ++i) {
    const char q = Qs[i], a = As[i], b = Bs[i];
    char s = ' ';
    if (IsVoteLetter(q) && IsVoteLetter(a) && IsVoteLetter(b)) {
      // Upper case is a vote for the parent on its own side, lower case one on the wrong side, N a
      // column where both parents agree against the query, ? one where all three differ. With
      // CrossLo 100 and CrossHi 120, a letter at query position 100 matching only A is 'A', at 110
      // 'a'; one at 121 matching only B is 'B', at 120 'b'.
      if (q == a && q != b)
        s = (QPos <= Hit.CrossLo) ? 'A' : 'a';
      else if (q == b && q != a)
        s = (QPos > Hit.CrossHi) ? 'B' : 'b';
      else if (a == b && q != a)
        s = 'N';
      else if (q != a && q != b && a != b)
        s = '?';
    }
    if (s == 'A' && FirstA == UINT_MAX) FirstA = i;
    if (s == 'B') LastB = i;
    Snps.push_back(s);
    QPos += (q != '-');
  }

  // The chimeric model: A from the first left vote to the cross-over, x over
  // the cross-over range, B from there to the last right vote.
  std::string &Model = g_Model;
  Model.clear();
  QPos = 0;
  // A query gap column takes the position of the next query letter, so it falls in the same region
  // as that letter.
  for (unsigned i = 0; i < ColCount; ++i) {
    char m;
    if (QPos <= Hit.CrossLo)
      m = (i < FirstA) ? '.' : 'A';
    else if (QPos <= Hit.CrossHi)
      m = 'x';
    else
      m = (i <= LastB) ? 'B' : '.';
    Model.push_back(m);
    QPos += (Qs[i] != '-');
  }

  unsigned QCount = 0;
  // Parent counts start with the parent letters left of the trimmed window, so each parent's
  // coordinates are its own; the query has no letters there.
  unsigned ACount = CountLetters(A3, 0, First);
  unsigned BCount = CountLetters(B3, 0, First);
  // Ceiling division: 170 columns give rows of 80, 80 and 10.
  const unsigned RowCount = (ColCount + ROW_WIDTH - 1) / ROW_WIDTH;
  for (unsigned RowIndex = 0; RowIndex < RowCount; ++RowIndex) {
    const unsigned From = RowIndex * ROW_WIDTH;
    const unsigned Width = std::min(ROW_WIDTH, ColCount - From);
    if (Width < ROW_WIDTH) asserta(RowIndex + 1 == RowCount, "tandorx", __LINE__);
    const unsigned To = From + Width;
    fprintf(f, "\n");
    WriteParentLine(f, 'A', As, Qs, From, To, ACount);
    WriteQueryLine(f, Qs, From, To, QCount);
    WriteParentLine(f, 'B', Bs, Qs, From, To, BCount);
    fprintf(f, "SNPs    %.*s\n", int(Width), Snps.c_str() + From);
    fprintf(f, "Model   %.*s\n", int(Width), Model.c_str() + From);
  }

  // Div. is the query-model identity relative to the better parent, in percent: QModel 99% against
  // 97% gives +2.1%.
  const double IdP = std::max(Hit.PctIdQA, Hit.PctIdQB);
  // Vote totals per side; PctOf shows 0% for a side with no votes.
  const unsigned LeftSum = Hit.LeftYes + Hit.LeftNo + Hit.LeftAgainst + Hit.LeftAbstain;
  const unsigned RightSum = Hit.RightYes + Hit.RightNo + Hit.RightAgainst + Hit.RightAbstain;
  fprintf(f, "\n");
  fprintf(f, "Score   %.3f\n", Hit.H);
  fprintf(f, "Ids.    QA %.1f%%, QB %.1f%%, AB %.1f%%, QModel %.1f%%, Div. %+.1f%%\n", Hit.PctIdQA,
          Hit.PctIdQB, Hit.PctIdAB, Hit.PctIdQM, (Hit.PctIdQM - IdP) * 100.0 / IdP);
  fprintf(f,
          "SNPs    Left A=%u(%.0f%%)/b=%u/N=%u/?=%u, Right B=%u(%.0f%%)/a=%u/N=%u/?=%u\n",
          Hit.LeftYes, PctOf(Hit.LeftYes, LeftSum), Hit.LeftNo, Hit.LeftAgainst, Hit.LeftAbstain,
          Hit.RightYes, PctOf(Hit.RightYes, RightSum), Hit.RightNo, Hit.RightAgainst,
          Hit.RightAbstain);
}
