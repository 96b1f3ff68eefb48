/*
 * Tests of Dereplicator. Records go in through Add. GetOrder lists the uniques whose size reaches
 * MinSize, and GetSeq, GetLabel and GetSize describe each one. The table checks case folding, U
 * read as T, summing of ;size= fields, ordering by size and then first appearance, and that packed
 * and unpacked keys never collide. A second test grows the table to 200000 uniques.
 */
#include "seqs/derep.h"

#include "seqs_test_util.h"

#include <string>
#include <vector>

namespace {

struct Rec {
  const char *Label;
  const char *Seq;
};

// The uniques in output order as "label size letters", one per line.
std::string Dereplicate(const std::vector<Rec> &Recs, uint64 MinSize) {
  Dereplicator D;
  for (const Rec &r : Recs)
    D.Add((const byte *)r.Seq, unsigned(strlen(r.Seq)), r.Label);
  std::vector<unsigned> Order;
  // Order holds unique indices in output order. As the rows show, each unique keeps the letters
  // and label of its first record.
  D.GetOrder(MinSize, Order);
  std::string Out, Seq;
  for (unsigned u : Order) {
    D.GetSeq(u, Seq);
    Out += std::string(D.GetLabel(u)) + " " + std::to_string(D.GetSize(u)) + " " + Seq + "\n";
  }
  return Out;
}

}  // namespace

class DerepTest : public SeqsTest {};

TEST_F(DerepTest, UniquesTable) {
  struct Row {
    const char *What;
    std::vector<Rec> Recs;
    uint64 MinSize;
    const char *Expected;
  };
  // A record without ;size= counts 1, so "a;size=5" plus "b" gives 6. The 37-letter rows run past
  // one packed word and differ only in the last letter.
  const std::vector<Row> Rows = {
      {"empty input", {}, 1, ""},
      {"case ignored, first letters and label kept",
       {{"a", "acgt"}, {"b", "ACGT"}, {"c", "AcGt"}},
       1,
       "a 3 acgt\n"},
      {"U equals T", {{"a", "ACGU"}, {"b", "ACGT"}, {"c", "acgu"}}, 1, "a 3 ACGU\n"},
      {"decreasing size, ties by first appearance",
       {{"x", "AAAA"}, {"y", "CCCC"}, {"z", "GGGG"}, {"w", "GGGG"}, {"v", "CCCC"}},
       1,
       "y 2 CCCC\nz 2 GGGG\nx 1 AAAA\n"},
      {"sizes of labels summed",
       {{"a;size=5", "AC"}, {"b", "AC"}, {"c;size=2;", "GG"}},
       1,
       "a;size=5 6 AC\nc;size=2; 2 GG\n"},
      {"minsize drops the rarer", {{"a", "AC"}, {"b", "AC"}, {"c", "GG"}}, 2, "a 2 AC\n"},
      {"prefix is not identical", {{"a", "ACGTA"}, {"b", "ACGT"}, {"c", "ACGTAA"}}, 1,
       "a 1 ACGTA\nb 1 ACGT\nc 1 ACGTAA\n"},
      {"letters other than ACGT compared folded",
       {{"a", "ACNNt"}, {"b", "acnnT"}, {"c", "ACNNA"}, {"d", "ACGTN"}},
       1,
       "a 2 ACNNt\nc 1 ACNNA\nd 1 ACGTN\n"},
      // GTAC packs into the byte 'N'.
      {"packed and unpacked keys never equal", {{"a", "NNNNNNNN"}, {"b", "GTACGTAC"}}, 1,
       "a 1 NNNNNNNN\nb 1 GTACGTAC\n"},
      {"empty sequences are one unique", {{"a", ""}, {"b", ""}}, 1, "a 2 \n"},
      {"lengths past one packed word",
       {{"a", "ACGTACGTACGTACGTACGTACGTACGTACGTACGTA"},
        {"b", "ACGTACGTACGTACGTACGTACGTACGTACGTACGTC"},
        {"c", "acgtacgtacgtacgtacgtacgtacgtacgtacgta"}},
       1,
       "a 2 ACGTACGTACGTACGTACGTACGTACGTACGTACGTA\nb 1 ACGTACGTACGTACGTACGTACGTACGTACGTACGTC\n"},
  };
  for (const Row &r : Rows) EXPECT_EQ(Dereplicate(r.Recs, r.MinSize), r.Expected) << r.What;
}

// Many uniques make the table grow several times; every record still finds
// its unique and the counts add up.
TEST_F(DerepTest, TableGrowthKeepsEveryUnique) {
  Dereplicator D;
  const unsigned N = 200000;
  std::string s;
  for (unsigned i = 0; i < 2 * N; ++i) {
    // Each k below N maps to its own 12-letter string at two bits per letter, since 4^12 is far
    // above N. The second pass repeats every string once.
    const unsigned k = i % N;
    s.clear();
    for (unsigned b = 0; b < 12; ++b) s += "ACGT"[(k >> (2 * b)) & 3];
    // Add returns the unique's index. New uniques are numbered in order of first appearance, so
    // the first pass gets k and the repeat finds the same k again.
    EXPECT_EQ(D.Add(Bytes(s), SIZE(s), "r"), k) << i;
    // Stops at the first failure instead of reporting up to 400000 of them.
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(D.GetUniqueCount(), N);
  EXPECT_EQ(D.GetRecordCount(), 2u * N);
  // Every 9973rd unique is sampled; each was added twice.
  for (unsigned u = 0; u < N; u += 9973) EXPECT_EQ(D.GetSize(u), 2u) << u;
}
