/*
 * Checks StarAlignCluster, which writes one cluster's rows with insertion columns widened to fit
 * every member. Align writes the FASTA text to a file, loads it into a SeqDB, aligns all its
 * records as one cluster and returns the written text. The expected outputs put the members in
 * input order and the seed last. They fill insertion columns a row lacks with '.', and lower-case
 * seed letters where a member has a different letter.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "kit/testkit.h"
#include "msa/staralign.h"

namespace {

class StarAlignTest : public ::testing::Test {
 protected:
  // Relative names, so each test's files land in its own scratch folder.
  const std::string m_In = "staralign_test_in.fa";
  const std::string m_Out = "staralign_test_out.fa";
  const std::string m_Log = "staralign_test.log";

  void SetUp() override {
    ResetOptionsForTest();
    opt_quiet = true;
  }
  void TearDown() override { CloseLogFile(); }
  // Aligns the records of Fasta as one cluster and returns what was written.
  std::string Align(const std::string &Fasta) {
    WriteFile(m_In, Fasta);
    SeqDB DB;
    DB.FromFasta(m_In);
    FILE *f = CreateStdioFile(m_Out);
    // Every record of the file is aligned as cluster 7, from index 0 to the last one.
    StarAlignCluster(f, DB, 7, 0, DB.GetSeqCount() - 1, opt_maxinsert);
    CloseStdioFile(f);
    return ReadFile(m_Out);
  }
};

}  // namespace

TEST_F(StarAlignTest, WorkedExample) {
  // Trace: m1's g after the seed's C adds one insertion column and m2's trailing tt adds two, so
  // the rows widen from four to seven columns; '.' fills the insertion columns a row lacks, and
  // the seed, written last, shows only dots there.
  EXPECT_EQ(Align(">7|*|s\nACGT\n>7|90.0%|m1\nACgGT\n>7|80.0%|m2\nA-GTtt\n"),
            ">7|90.0%|m1\nACgGT..\n>7|80.0%|m2\nA-.GTtt\n>7|*|s\nAC.GT..\n");
}

TEST_F(StarAlignTest, ShapesOfClusters) {
  struct Row {
    const char *Name;
    const char *Fasta;
    const char *Expected;
  } Rows[] = {
      {"seed alone", ">7|*|s\nACGT\n", ">7|*|s\nACGT\n"},
      {"no insertions: rows unchanged, differing seed letters in lower case",
       ">7|*|s\nACGTA\n>7|99.0%|m1\nAC-TA\n>7|98.0%|m2\nTCGTC\n",
       ">7|99.0%|m1\nAC-TA\n>7|98.0%|m2\nTCGTC\n>7|*|s\naCGTa\n"},
      {"blocks as wide as the widest insertion",
       ">7|*|s\nACGT\n>7|1%|m1\nACgGT\n>7|2%|m2\nACtttGT\n",
       ">7|1%|m1\nACg..GT\n>7|2%|m2\nACtttGT\n>7|*|s\nAC...GT\n"},
      {"leading and trailing insertions", ">7|*|s\nACGT\n>7|1%|m1\naaACGTccc\n>7|2%|m2\ntACGTc\n",
       ">7|1%|m1\naaACGTccc\n>7|2%|m2\nt.ACGTc..\n>7|*|s\n..ACGT...\n"},
      {"seed in the middle of its cluster", ">7|1%|m1\nAcCGT\n>7|*|s\nACGT\n>7|2%|m2\nACGA\n",
       ">7|1%|m1\nAcCGT\n>7|2%|m2\nA.CGA\n>7|*|s\nA.CGt\n"},
  };
  for (const Row &r : Rows) EXPECT_EQ(Align(r.Fasta), r.Expected) << r.Name;
}

TEST_F(StarAlignTest, InsertionWidthLimit) {
  const std::string Seed = ">7|*|s\nACGT\n";
  // 1,024 insertion columns are written; one more skips the cluster.
  std::string Fasta = Seed + ">7|1%|m\nA" + std::string(1023, 'c') + "CGTg\n";
  std::string Out = Align(Fasta);
  EXPECT_EQ(Out, ">7|1%|m\nA" + std::string(1023, 'c') + "CGTg\n>7|*|s\nA" +
                     std::string(1023, '.') + "CGT.\n");

  SetLogFile(m_Log);
  testing::internal::CaptureStderr();
  // With 1,024 c's the total is 1,025, so the cluster is skipped with only a log line: nothing
  // goes to standard error or to the output.
  Out = Align(Seed + ">7|1%|m\nA" + std::string(1024, 'c') + "CGTg\n");
  std::string Err = testing::internal::GetCapturedStderr();
  CloseLogFile();
  EXPECT_EQ(Out, "");
  EXPECT_EQ(Err, "");
  EXPECT_EQ(ReadFile(m_Log), "Cluster 7 skipped, TotIL 1025\n");
}

TEST_F(StarAlignTest, BadClustersAreFatal) {
  struct Row {
    const char *Name;
    const char *Fasta;
    const char *Message;
  } Rows[] = {
      {"two seeds", ">7|1%|m\nACGT\n>7|*|s1\nACGT\n>7|*|s2\nACGT\n",
       "> 1 seed found in cluster 7 1, 2 \\(0-2\\)"},
      {"no seed", ">7|1%|m\nACGT\n", "No seed found in cluster 7"},
      {"member too long", ">7|*|s\nACGT\n>7|1%|m\nACGTA\n",
       "staralign\\([0-9]+\\) assert failed: SeedPos == SeedL"},
      {"member too short", ">7|*|s\nACGT\n>7|1%|m\nACG\n",
       "staralign\\([0-9]+\\) assert failed: SeedPos == SeedL"},
      {"insertion after too many seed letters", ">7|*|s\nACGT\n>7|1%|m\nACGTAc\n",
       "staralign\\([0-9]+\\) assert failed: SeedPos <= SeedL"},
      {"dot in a member", ">7|*|s\nACGT\n>7|1%|m\nAC.GT\n",
       "Invalid character '\\.' in '7\\|1%\\|m' \\(expected letters or '-'\\)"},
      {"stop in the seed", ">7|*|s\nACGT*\n>7|1%|m\nACGT\n",
       "Invalid character '\\*' in '7\\|\\*\\|s'"},
  };
  for (const Row &r : Rows) {
    // Align runs in a child process; the parent then reads the output file the child left behind.
    EXPECT_EXIT(Align(r.Fasta), ::testing::ExitedWithCode(1), r.Message) << r.Name;
    EXPECT_EQ(ReadFile(m_Out), "") << r.Name;  // nothing written for the cluster
  }
}
