// The columns of --tabular on pairs checked by hand.
#include <cstdio>

#include "align/scorepath.h"
#include "records/tabular.h"
#include "search/searchtest.h"

namespace {

struct Pair {
  const char *Name;
  const char *Query;
  const char *Target;  // as stored: the reverse complement for a minus-strand hit
  const char *Path;
  char Strand;
  // Expected columns 3 .. 10 and the raw score.
  double PctId;
  unsigned Columns, Mismatches, GapOpens, QStart, QEnd, TStart, TEnd;
  double Score;
};

SearchHit HitOf(const Pair &p) {
  SearchHit h;
  h.QueryLabel = "q";
  h.QuerySeq = (const byte *)p.Query;
  h.QueryLength = unsigned(strlen(p.Query));
  h.TargetLabel = "t";
  h.TargetSeq = (const byte *)p.Target;
  h.TargetLength = unsigned(strlen(p.Target));
  h.Strand = p.Strand;
  h.FractId = 1.0;
  h.Path = p.Path;
  return h;
}

void CheckRows(const Pair *Pairs, size_t n, const AlnParams &AP) {
  for (size_t i = 0; i < n; ++i) {
    const Pair &p = Pairs[i];
    const SearchHit h = HitOf(p);
    TabularRow Row;
    ASSERT_TRUE(GetTabularRow(h, AP, Row)) << p.Name;
    EXPECT_NEAR(Row.PctId(), p.PctId, 0.0005) << p.Name;
    EXPECT_EQ(Row.Columns, p.Columns) << p.Name;
    EXPECT_EQ(Row.Mismatches, p.Mismatches) << p.Name;
    EXPECT_EQ(Row.GapOpens, p.GapOpens) << p.Name;
    EXPECT_EQ(Row.QueryStart, p.QStart) << p.Name;
    EXPECT_EQ(Row.QueryEnd, p.QEnd) << p.Name;
    EXPECT_EQ(Row.TargetStart, p.TStart) << p.Name;
    EXPECT_EQ(Row.TargetEnd, p.TEnd) << p.Name;
    EXPECT_FLOAT_EQ(float(Row.Score), float(p.Score)) << p.Name;
    // The score is that of the aligned segments alone, which hold no
    // terminal gap.
    std::string Path = p.Path;
    const size_t b = Path.find('M'), e = Path.rfind('M');
    const std::string Inner = Path.substr(b, e - b + 1);
    const unsigned QFirst = p.Strand == '-' ? p.QStart - 1 : p.QStart - 1;
    const unsigned TFirst =
        p.Strand == '-' ? unsigned(strlen(p.Target)) - p.TStart : p.TStart - 1;
    const unsigned QLen = p.QEnd - p.QStart + 1;
    const unsigned TLen = p.Strand == '-' ? p.TStart - p.TEnd + 1 : p.TEnd - p.TStart + 1;
    EXPECT_FLOAT_EQ(ScorePath((const byte *)p.Query + QFirst, QLen,
                              (const byte *)p.Target + TFirst, TLen, AP, Inner.c_str()),
                    float(Row.Score))
        << p.Name;
  }
}

TEST(Tabular, NucleotideColumns) {
  const AlnParams AP = SetUpAlphabet(true);  // match 2, mismatch -1, gaps 10 and 1
  const Pair Pairs[] = {
      {"inside the target", "ACGTACGTAC", "GGACGTACGTACGG", "IIMMMMMMMMMMII", '+',  //
       100.0, 10, 0, 0, 1, 10, 3, 12, 20},
      // ACGTTAC-GTA over ACGT-ACCTA: one mismatch (G/C), one gap.
      {"a mismatch and a gap", "ACGTTACGTA", "ACGTACCTA", "MMMMDMMMMM", '+',  //
       80.0, 10, 1, 1, 1, 10, 1, 9, 8 * 2 - 1 - 10},
      // Terminal D and I columns left out; a D run next to an I run opens
      // two gaps: 6 of 9 columns identical.
      {"terminal gaps out, two gap opens", "TACGGTACG", "ACGTACGGG", "DMMMDDIMMMII", '+',  //
       66.667, 9, 0, 2, 2, 9, 1, 7, 6 * 2 - 10 - 1 - 10},
      // The stored minus entry's letters 3 .. 12 of 12 are the plus
      // strand's 10 .. 1.
      {"minus strand", "ACGTACGTAC", "CCACGTACGTAC", "IIMMMMMMMMMM", '-',  //
       100.0, 10, 0, 0, 1, 10, 10, 1, 20},
      {"lower case is the same letter", "acgtaCGTAC", "ACGTAcgtac", "MMMMMMMMMM", '+',  //
       100.0, 10, 0, 0, 1, 10, 1, 10, 20},
  };
  CheckRows(Pairs, sizeof(Pairs) / sizeof(Pairs[0]), AP);
}

TEST(Tabular, AminoColumns) {
  const AlnParams AP = SetUpAlphabet(false);  // BLOSUM62, gaps 17 and 1
  const Pair Pairs[] = {
      // M/M 5, K/R 2, V/V 4.
      {"a positive mismatch", "MKV", "MRV", "MMM", '.', 66.667, 3, 1, 0, 1, 3, 1, 3, 11},
      // W/W 11, two gap columns (-17, -1), C/C 9.
      {"a gap of two", "WGGC", "WC", "MDDM", '.', 50.0, 4, 0, 1, 1, 4, 1, 2, 11 - 18 + 9},
  };
  CheckRows(Pairs, sizeof(Pairs) / sizeof(Pairs[0]), AP);
}

TEST(Tabular, RejectsAndPathsWithoutMatchHaveNoRow) {
  const AlnParams AP = SetUpAlphabet(true);
  Pair p = {"reject", "ACGT", "ACGT", "?", '+', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  TabularRow Row;
  EXPECT_FALSE(GetTabularRow(HitOf(p), AP, Row));
  p.Path = "DDDDIIII";
  EXPECT_FALSE(GetTabularRow(HitOf(p), AP, Row));
}

TEST(Tabular, NumbersPrintedAsBlastPrintsThem) {
  struct Row {
    double E;
    const char *Want;
  } ERows[] = {{1e-200, "0.0"},     {1.74e-180, "1.74e-180"}, {1.284e-20, "1.28e-20"},
               {0.00089, "8.90e-04"}, {0.059, "0.059"},       {0.63, "0.63"},
               {2.6, "2.6"},         {10.2, "10"},            {41.3, "41"}};
  char Buf[32];
  for (const Row &r : ERows) {
    FormatEValue(r.E, Buf, sizeof(Buf));
    EXPECT_STREQ(Buf, r.Want) << r.E;
  }
  struct BitsRow {
    double Bits;
    const char *Want;
  } BRows[] = {{222.72, "222"}, {11081.2, "11081"}, {79.84, "79.8"}, {14.4, "14.4"}, {-2.04, "-2.0"}};
  for (const BitsRow &r : BRows) {
    FormatBitScore(r.Bits, Buf, sizeof(Buf));
    EXPECT_STREQ(Buf, r.Want) << r.Bits;
  }
}

TEST(Tabular, LineOfAHit) {
  const AlnParams AP = SetUpAlphabet(true);
  const KarlinParams KP = KarlinForScoring(AP, true);
  Pair p = {"line", "ACGTACGTAC", "GGACGTACGTACGG", "IIMMMMMMMMMMII", '+', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  SearchHit h = HitOf(p);
  h.QueryLabel = "q1;size=3 first read";
  h.TargetLabel = "t7\tsecond";
  const std::string Name = ScratchPath("line.tsv");
  FILE *f = fopen(Name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  WriteTabularHit(f, h, AP, KP);
  h.Path = "?";
  WriteTabularHit(f, h, AP, KP);  // a reject writes nothing
  fclose(f);
  // Raw score 20 at lambda 0.2645, K 0.05322: 11.86 bits; 10 x 14 letter
  // pairs: e-value 140 / 2^11.86 = 0.0376.
  EXPECT_EQ(ReadFile(Name), "q1;size=3\tt7\t100.000\t10\t0\t0\t1\t10\t3\t12\t0.038\t11.9\n");
}

}  // namespace
