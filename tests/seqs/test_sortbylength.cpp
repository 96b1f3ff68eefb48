/*
 * Checks that SortDescending, in its vector, array and mixed forms, gives one permutation of key
 * indices by non-increasing key; that SortFastaFile rewrites FASTA longest record first in
 * 80-letter lines; and that CmdSort logs min, median and max length and exits when an option is
 * missing. CmdSort reads the globals opt_sort and opt_output, so each case sets them first.
 */
#include "seqs/sortbylength.h"

#include "cmd/commands.h"
#include "seqs_test_util.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

class SortTest : public SeqsTest {};

TEST_F(SortTest, SortDescendingGivesAPermutationByDecreasingKey) {
  std::mt19937 Rng(7);
  std::vector<unsigned> Many(1000);
  // Keys below 50 over 1000 entries force many ties, and the checks below accept any order among
  // equal keys.
  for (unsigned &k : Many) k = Rng() % 50;  // many ties
  struct Row {
    const char *What;
    std::vector<unsigned> Keys;
  };
  // The unsigned extremes check that keys are compared directly: keys 0, 4294967295, 1, 4294967294
  // must give order 1, 3, 2, 0.
  const std::vector<Row> Rows = {
      {"empty", {}},
      {"one", {5}},
      {"increasing", {1, 2, 3, 4}},
      {"all equal", {3, 3, 3}},
      {"largest keys", {0, 4294967295u, 1, 4294967294u}},
      {"random with ties", Many},
  };
  for (const Row &r : Rows) {
    const unsigned N = SIZE(r.Keys);
    // The size check then catches any of the 99 stale entries left behind.
    std::vector<unsigned> Order(99, 12345);  // refilled, not appended to
    SortDescending(r.Keys, Order);
    ASSERT_EQ(Order.size(), r.Keys.size()) << r.What;

    // Sorting the order and matching it against 0..N-1 shows each index appears exactly once.
    std::vector<unsigned> Sorted = Order;
    std::sort(Sorted.begin(), Sorted.end());
    std::vector<unsigned> Identity(N);
    std::iota(Identity.begin(), Identity.end(), 0u);
    EXPECT_EQ(Sorted, Identity) << r.What << ": not a permutation";
    for (unsigned i = 1; i < N; ++i)
      EXPECT_GE(r.Keys[Order[i - 1]], r.Keys[Order[i]]) << r.What << " at " << i;

    // The array forms give the same order: one sort, whatever the container.
    std::vector<unsigned> ArrayOrder(N + 1, 777);
    // The array form gets N+1 slots set to 777, so the last slot shows any write past N.
    SortDescending(r.Keys.data(), N, ArrayOrder.data());
    EXPECT_TRUE(std::equal(Order.begin(), Order.end(), ArrayOrder.begin())) << r.What;
    EXPECT_EQ(ArrayOrder[N], 777u) << r.What << ": wrote past the order";
    std::vector<unsigned> MixedOrder;
    SortDescending(r.Keys.data(), N, MixedOrder);
    EXPECT_EQ(MixedOrder, Order) << r.What;
  }
}

// Lengths 3, 1, 200 and 5 come out as 200, 5, 3, 1: AC and GTA join into ACGTA, the 200 letters
// split 80+80+40, and the tab in "one\tx" becomes a space.
TEST_F(SortTest, SortFastaFileWritesByDecreasingLengthIn80LetterLines) {
  const std::string Long(200, 'g');
  const std::string In =
      WriteFile("in.fa", ">three\nACG\n>one\tx\nT\n>long\n" + Long + "\n>five\nAC\nGTA\n");
  const std::string Out = Path("out.fa");
  SortFastaFile(In, Out);
  EXPECT_EQ(ReadFile(Out), ">long\n" + Long.substr(0, 80) + "\n" + Long.substr(80, 80) + "\n" +
                               Long.substr(160) + "\n>five\nACGTA\n>three\nACG\n>one x\nT\n");
}

TEST_F(SortTest, SortFastaFileOfAnEmptyFileCreatesAnEmptyOutput) {
  // The output already holds text, so an empty result shows it is truncated.
  const std::string Out = WriteFile("out.fa", "old contents");
  SortFastaFile(WriteFile("in.fa", ""), Out);
  EXPECT_EQ(ReadFile(Out), "");
}

TEST_F(SortTest, CmdSortStatisticsLine) {
  struct Row {
    const char *What;
    std::string Input;
    const char *Line;
  };
  // Lengths 10 and 30 report median 10, the lower middle value; lengths 1, 3, 2 report 2.
  const std::vector<Row> Rows = {
      {"one sequence", ">a\nACGTA\n", "Length min 5, median 5, max 5\n"},
      {"two: the median is the shorter", ">a\nAAAAAAAAAA\n>b\n" + std::string(30, 'C') + "\n",
       "Length min 10, median 10, max 30\n"},
      {"three", ">a\nA\n>b\nCCC\n>c\nGG\n", "Length min 1, median 2, max 3\n"},
      {"empty input", "", "Length min 0, median 0, max 0\n"},
  };
  for (const Row &r : Rows) {
    const std::string LogName = Path("sort.log");
    // A fresh log per row keeps each read to that row's single line.
    SetLogFile(LogName);
    opt_sort = WriteFile("in.fa", r.Input);
    opt_output = Path("out.fa");
    CmdSort();
    CloseLogFile();
    EXPECT_EQ(ReadFile(LogName), r.Line) << r.What;
  }
}

TEST_F(SortTest, CmdSortNeedsInputAndOutput) {
  opt_output = Path("out.fa");
  EXPECT_EXIT(CmdSort(), ::testing::ExitedWithCode(1), "Missing --sort");
  opt_sort = Path("missing.fa");
  opt_output = "";
  // The output is checked before the input is read.
  EXPECT_EXIT(CmdSort(), ::testing::ExitedWithCode(1), "Missing --output");
}
