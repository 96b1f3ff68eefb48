/*
 * Checks the merge sort that cuts a FASTA file into partitions of a set byte size, sorts them, and
 * merges them into output with one line per sequence and the longest first. It covers turning
 * --split into bytes and its range check, how partition files are named, where a partition may be
 * cut, and the exits when options are absent. It also runs random round trips through small
 * partitions and checks that --sort, --mergesort and the sort inside a run keep ties in the same
 * order. The opt_ values are set before each command is called.
 */
#include "seqs/mergesort.h"

#include "cmd/commands.h"
#include "seqs/seqdb.h"
#include "seqs/sortedinput.h"
#include "seqs_test_util.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

class MergeSortTest : public SeqsTest {};

TEST_F(MergeSortTest, SplitBytes) {
  struct Row {
    double Mb;
    unsigned Bytes;
  };
  const std::vector<Row> Rows = {
      {1000.0, 1000000000u}, {0.001, 1000u},        {1.5, 1500000u},       {0.0, 0u},
      {0.0000005, 0u},       {2500.0, 2500000000u}, {4294.0, 4294000000u}, {-0.0000001, 0u}};
  for (const Row &r : Rows) EXPECT_EQ(GetSplitBytes(r.Mb), r.Bytes) << "--split " << r.Mb;

  // 4294.967296 Mb is 2^32 bytes, one past the largest unsigned value. It, any larger size, -1,
  // NaN and infinity must all end the process with exit code 1.
  for (double Mb : {4294.967296, 5000.0, 1e300, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EXIT(GetSplitBytes(Mb), ::testing::ExitedWithCode(1),
                "--split .* out of range, partition size must be 0 to 4294.967295 Mb")
        << Mb;
}

TEST_F(MergeSortTest, SplitFileNames) {
  // Before the run's folder is made the names fall in the current folder.
  EXPECT_EQ(GetSplitFileName(0, "split"), "./split.0.tmp");
  EXPECT_EQ(GetSplitFileName(12, "split_sorted"), "./split_sorted.12.tmp");
}

// Each row gives the offset of the last '>' that begins a line after LF, CR LF or a lone CR. For
// ">a\nAC\n>b\nGT" that is 6, where ">b" begins. 0 means no such start after the first byte, so a
// '>' inside a label or a letter line never counts.
TEST_F(MergeSortTest, PartitionsAreCutOnlyWhereARecordBegins) {
  struct Row {
    const char *What;
    std::string Buffer;
    unsigned Expected;
  };
  const std::vector<Row> Rows = {
      {"last of two records", ">a\nAC\n>b\nGT", 6},
      {"a partial header at the end", ">a\nAC\n>b\nGT\n>c", 12},
      {"'>' inside a label", ">a>b\nAC", 0},
      {"'>' inside the last label", ">a\nAC\n>b>c\nG", 6},
      {"'>' in the middle of a letter line", ">a\nAC>b\nGT", 0},
      {"after a carriage return", ">a\r\nAC\r\n>b\r\nGT", 8},
      {"after a lone carriage return", ">a\rAC\r>b", 6},
      {"only one record", ">a\nACGT\n", 0},
      {"empty", "", 0},
  };
  for (const Row &r : Rows)
    EXPECT_EQ(FindLastRecordStart((const byte *)r.Buffer.data(), SIZE(r.Buffer)), r.Expected)
        << r.What;
}

// The input check comes first, so the output check is only reached once opt_mergesort names a
// file.
TEST_F(MergeSortTest, NeedsInputAndOutput) {
  EXPECT_EXIT(CmdMergeSort(), ::testing::ExitedWithCode(1), "Missing --mergesort");
  opt_mergesort = WriteFile("in.fa", ">a\nAC\n");
  EXPECT_EXIT(CmdMergeSort(), ::testing::ExitedWithCode(1), "Missing --output");
}

namespace {

typedef std::vector<std::pair<std::string, std::string>> Records;

// Records of a one-line-per-sequence file; fails the test on any other shape.
Records ParseOneLineRecords(const std::string &Text) {
  Records r;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    const size_t LabelEnd = Text.find('\n', Pos);
    const size_t SeqEnd =
        LabelEnd == std::string::npos ? std::string::npos : Text.find('\n', LabelEnd + 1);
    // A record that does not start with '>', or a label line with no letter line after it, reports
    // its offset and returns the records read so far.
    if (Text[Pos] != '>' || SeqEnd == std::string::npos) {
      ADD_FAILURE() << "not one line per sequence at offset " << Pos;
      return r;
    }
    r.emplace_back(Text.substr(Pos + 1, LabelEnd - Pos - 1),
                   Text.substr(LabelEnd + 1, SeqEnd - LabelEnd - 1));
    Pos = SeqEnd + 1;
  }
  return r;
}

}  // namespace

// Random inputs with labels that hold '>' cut into many small partitions:
// the output holds exactly the input's records, longest first, one line each,
// and no temporary file is left.
TEST_F(MergeSortTest, RandomInputsThroughSmallPartitions) {
  // The fixed seed builds the same twelve inputs on every run, so a failing file index and
  // partition size can be reproduced.
  std::mt19937 Rng(99);
  auto Pick = [&Rng](unsigned n) { return unsigned(Rng() % n); };
  const std::string TmpDir = Path("tmp");
  std::filesystem::create_directory(TmpDir);

  for (unsigned FileIndex = 0; FileIndex < 12; ++FileIndex) {
    std::string Input;
    Records Expected;
    unsigned MaxRecordBytes = 0;
    const unsigned RecordCount = 1 + Pick(60);
    for (unsigned i = 0; i < RecordCount; ++i) {
      const size_t Start = Input.size();
      // About half the labels hold " a>b" and a third end in '>'. A partition cut at any '>'
      // rather than at a record start would split these labels.
      const std::string Label =
          "s" + std::to_string(i) + (Pick(2) ? " a>b" : "") + (Pick(3) ? "" : ">");
      const std::string Seq(1 + Pick(120), "ACGTacgt"[Pick(8)]);
      // Each record gets LF or CR LF line ends, and its letters wrap at 60 per line. The output
      // must still hold each record on one line.
      const std::string LineEnd = Pick(2) ? "\n" : "\r\n";
      Input += ">" + Label + LineEnd;
      for (size_t p = 0; p < Seq.size(); p += 60) Input += Seq.substr(p, 60) + LineEnd;
      Expected.emplace_back(Label, Seq);
      // MaxRecordBytes is the largest record as written, with its line ends. Every partition size
      // below is larger than it.
      MaxRecordBytes = std::max(MaxRecordBytes, unsigned(Input.size() - Start));
    }
    const std::string In = WriteFile("in.fa", Input);

    // The sizes run from one byte over the largest record up to the whole input plus one, which
    // yields a single partition.
    for (unsigned PartBytes :
         {MaxRecordBytes + 1, MaxRecordBytes + 50, 3 * MaxRecordBytes, SIZE(Input) + 1}) {
      opt_mergesort = In;
      opt_output = Path("out.fa");
      opt_tmpdir = TmpDir;
      // The tiny 1e-12 is added so rounding in the division cannot turn PartBytes back into one
      // byte fewer.
      opt_split = PartBytes / 1e6 + 1e-12;
      CmdMergeSort();

      const Records Got = ParseOneLineRecords(ReadFile(opt_output));
      for (size_t i = 1; i < Got.size(); ++i)
        EXPECT_GE(Got[i - 1].second.size(), Got[i].second.size())
            << "file " << FileIndex << " at " << i;
      // The order of equal lengths is not checked here, so both sides are sorted before the record
      // sets are compared.
      Records SortedGot = Got, SortedExpected = Expected;
      std::sort(SortedGot.begin(), SortedGot.end());
      std::sort(SortedExpected.begin(), SortedExpected.end());
      EXPECT_EQ(SortedGot, SortedExpected) << "file " << FileIndex << " partition " << PartBytes;
      // The folder is checked after every partition size, so each run must remove its own
      // temporary files.
      EXPECT_TRUE(std::filesystem::is_empty(TmpDir)) << "temporary files left";
    }
  }
}

// --sort, --mergesort (many partitions) and the sort inside a clustering run
// (in memory and by merge) all keep equal lengths in input order.
TEST_F(MergeSortTest, TheThreeSortsAgreeOnTies) {
  std::string Input;
  std::vector<std::pair<unsigned, std::string>> Want;  // (length, label)
  for (unsigned i = 0; i < 600; ++i) {
    // (i * 7) % 3 cycles 0, 1, 2, so lengths run 20, 30, 40 with 200 records each, giving many
    // ties.
    const unsigned L = 20 + 10 * ((i * 7) % 3);
    const std::string Label = "s" + std::to_string(i);
    Input += ">" + Label + "\n" + std::string(L, "ACGT"[i % 4]) + "\n";
    Want.emplace_back(L, Label);
  }
  // A stable sort by descending length keeps input order among equal lengths. This is the order
  // all three sorts must reproduce.
  std::stable_sort(Want.begin(), Want.end(),
                   [](const auto &a, const auto &b) { return a.first > b.first; });
  std::vector<std::string> WantLabels;
  for (const auto &w : Want) WantLabels.push_back(w.second);

  auto Labels = [](const std::string &FileName) {
    SeqDB DB;
    DB.FromFasta(FileName);
    std::vector<std::string> v;
    for (unsigned i = 0; i < DB.GetSeqCount(); ++i) v.push_back(DB.GetLabel(i));
    return v;
  };
  const std::string In = WriteFile("ties.fa", Input);
  // Temporary files go to the test folder, whose contents are checked at the end to be only the
  // .fa files written here.
  opt_tmpdir = m_Dir;

  opt_sort = In;
  opt_output = Path("sort.fa");
  CmdSort();
  EXPECT_EQ(Labels(opt_output), WantLabels) << "--sort";
  opt_sort.clear();

  opt_mergesort = In;
  opt_output = Path("merge.fa");
  // 0.002 Mb is 2000 bytes, far less than the input, so the merge runs over many partitions.
  opt_split = 0.002;
  CmdMergeSort();
  EXPECT_EQ(Labels(opt_output), WantLabels) << "--mergesort";

  // 0.002 Mb forces the sort inside the run to merge partitions, while 1000 Mb keeps the whole
  // file in memory.
  for (double Split : {0.002, 1000.0}) {
    SortedInput SI;
    SI.Open(In, Split, m_Dir);
    // The alphabet guess reads ahead in the merge; those records still come.
    EXPECT_TRUE(SI.IsNucleo());
    std::vector<std::string> Got;
    while (SI.GetNextSeq() != nullptr) Got.push_back(SI.GetLabel());
    EXPECT_EQ(Got, WantLabels) << "sort inside the run, --split " << Split;
  }
  // No temporary file is left behind.
  for (const auto &e : std::filesystem::directory_iterator(m_Dir))
    EXPECT_EQ(e.path().extension(), ".fa") << e.path();
}
