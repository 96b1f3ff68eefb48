/*
 * Tests the writer and reader of a tab-separated cluster record file through a VXFile object.
 * Writing goes through Create, which takes the identity cut-off and the command line that heads
 * the file, then Write calls that each add one record line, then Close. Reading goes through
 * FromFile, which parses each line into a VXRecord, ends the process with the file name and line
 * number when a field is bad, and leaves a record order that GetOrder returns. ToFile writes the
 * loaded records back under a new header. Each test starts from reset options with quiet output,
 * and any log is closed after it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/testkit.h"
#include "records/vxfile.h"

namespace {

// The command line a writer is given for its header.
const char *const CMD_LINE = "vexlin --input seqs.fa --vx out.vx";

// Everything the header holds after its first line, which carries the command line; the round-trip
// tests expect ToFile to write this text unchanged.
const char *const HEADER_TAIL =
    "# version=1.1.579\n"
    "# Tab-separated fields:\n"
    "# 1=Type, 2=ClusterNr, 3=SeqLength or ClusterSize, 4=PctId, 5=Strand, 6=QueryStart, "
    "7=SeedStart, 8=Alignment, 9=QueryLabel, 10=TargetLabel\n"
    "# Record types (field 1): L=LibSeed, S=NewSeed, H=Hit, R=Reject, D=LibCluster, "
    "C=NewCluster, N=NoHit\n"
    "# For C and D types, PctId is average id with seed.\n"
    "# QueryStart and SeedStart are zero-based relative to start of sequence.\n"
    "# If minus strand, SeedStart is relative to reverse-complemented seed.\n";

// Splits Text at line feeds and sorts the lines, so two texts compare equal when they hold the
// same lines the same number of times in any order; a final line feed adds no empty line.
std::vector<std::string> SortedLines(const std::string &Text) {
  std::vector<std::string> Lines;
  std::istringstream ss(Text);
  for (std::string Line; std::getline(ss, Line);) Lines.push_back(Line);
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

// Fixture for the tests below: SetUp starts each test from default options with quiet output, and
// TearDown closes any log a test opened with SetLogFile so it does not carry over into the next
// test.
class VXFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptionsForTest();
    opt_quiet = true;
  }
  void TearDown() override { CloseLogFile(); }
  // A file of the test's scratch folder, which is the working folder: the
  // messages show the name as given.
  std::string TempPath(const std::string &Name) { return Name; }
};

// A hit of query q1 (length 98) against lib1 on the minus strand with seed index 3, which the
// writer prints as the cluster number; only the identity and the expanded path vary between calls.
SearchHit MakeHit(double FractId, const char *Path) {
  SearchHit Hit;
  Hit.QueryLabel = "q1";
  Hit.QueryLength = 98;
  Hit.TargetLabel = "lib1";
  Hit.Strand = '-';
  Hit.SeedIndex = 3;
  Hit.FractId = FractId;
  Hit.Path = Path;
  return Hit;
}

}  // namespace

// ------------------------------------------------------------------ writing

TEST_F(VXFileTest, WritesHeaderAndEveryRecordLayout) {
  std::string Path = TempPath("layouts.vx");
  VXFile VX;
  // 0.9 is the identity cut-off for WriteHit: a hit at or above it is written as H, and one below
  // it as R.
  VX.Create(Path, 0.9, CMD_LINE);
  VX.WriteLibSeed(3, 100, "lib1");
  VX.WriteHit(MakeHit(0.974, "MMMMMDDIMMM"));
  VX.WriteHit(MakeHit(0.9, "MMMM"));  // exactly --id: a hit
  VX.WriteHit(MakeHit(0.5, "MMMM"));  // below --id: a reject, path kept
  // Both a "?" path and the empty path on the next line are written as "?".
  VX.WriteHit(MakeHit(0.0, "?"));
  VX.WriteHit(MakeHit(0.0, ""));
  VX.WriteNewSeed(4, 120, "s1 with spaces");
  VX.WriteNoHit(50, "n1");
  // A new cluster of size 1 given identity 0.0 prints '*' in the identity field, while the cluster
  // of three below prints 0.95 as 95.0.
  VX.WriteNewCluster(4, 1, "s1 with spaces", 0.0);
  VX.WriteNewCluster(5, 3, "s2", 0.95);
  VX.WriteLibCluster(6, 1, "lib2", 1.0);  // a library seed hit once: no D line
  VX.WriteLibCluster(3, 2, "lib1", 0.974);
  VX.Close();

  std::string Expected = std::string("# vexlin --input seqs.fa --vx out.vx\n") + HEADER_TAIL +
                         "L\t3\t100\t*\t*\t*\t*\t*\tlib1\t*\n"
                         "H\t3\t98\t97.4\t-\t0\t0\t5M2DI3M\tq1\tlib1\n"
                         "H\t3\t98\t90.0\t-\t0\t0\t4M\tq1\tlib1\n"
                         "R\t3\t98\t50.0\t-\t0\t0\t4M\tq1\tlib1\n"
                         "R\t3\t98\t0.0\t-\t0\t0\t?\tq1\tlib1\n"
                         "R\t3\t98\t0.0\t-\t0\t0\t?\tq1\tlib1\n"
                         "S\t4\t120\t*\t*\t*\t*\t*\ts1 with spaces\t*\n"
                         "N\t*\t50\t*\t*\t*\t*\t*\tn1\t*\n"
                         "C\t4\t1\t*\t*\t*\t*\t*\ts1 with spaces\t*\n"
                         "C\t5\t3\t95.0\t*\t*\t*\t*\ts2\t*\n"
                         "D\t3\t2\t97.4\t*\t*\t*\t*\tlib1\t*\n";
  EXPECT_EQ(ReadFile(Path), Expected);
}

TEST_F(VXFileTest, HitDecisionFollowsId) {
  std::string Path = TempPath("decision.vx");
  VXFile VX;
  // With the cut-off at 0.97, 0.974 is written as H and 0.969 as R; each search starts at a line
  // feed, so it must match the start of a record line.
  VX.Create(Path, 0.97, CMD_LINE);
  VX.WriteHit(MakeHit(0.974, "MMMM"));
  VX.WriteHit(MakeHit(0.969, "MMMM"));
  VX.Close();
  std::string Text = ReadFile(Path);
  EXPECT_NE(Text.find("\nH\t3\t98\t97.4\t"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\nR\t3\t98\t96.9\t"), std::string::npos) << Text;
}

TEST_F(VXFileTest, WritesNothingWhileClosed) {
  // Create is never called, so every Write call and the Close below must do nothing, and the
  // object must stay closed.
  VXFile VX;
  VX.WriteLibSeed(0, 1, "a");
  VX.WriteNewSeed(0, 1, "a");
  VX.WriteNoHit(1, "a");
  VX.WriteHit(MakeHit(1.0, "M"));
  VX.WriteNewCluster(0, 2, "a", 1.0);
  VX.WriteLibCluster(0, 2, "a", 1.0);
  VX.Close();
  EXPECT_FALSE(VX.IsOpen());
}

TEST_F(VXFileTest, FailedWriteIsFatal) {
  // Writes to /dev/full fail with ENOSPC, errno 28. Ten thousand lines are written, so the
  // buffered output is flushed during the loop or at Close, and either way the failure must end
  // the process with code 1.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EXIT(
      {
        VXFile VX;
        VX.Create("/dev/full", 0.9, CMD_LINE);
        for (unsigned i = 0; i < 10000; ++i) VX.WriteNewSeed(i, 100, "a label of some length");
        VX.Close();
      },
      ::testing::ExitedWithCode(1), "Error writing /dev/full, errno=28");
}

// ------------------------------------------------------------------ reading

TEST_F(VXFileTest, ReadsEveryField) {
  std::string Path = TempPath("fields.vx");
  // The first line starts with '#' and is skipped, so only the two record lines count; labels keep
  // their inner spaces because only tabs separate fields.
  WriteFile(Path, std::string("# any header\n") +
                      "H\t7\t98\t97.4\t-\t2\t5\t5M2DI3M\tq 1\tlib 1\n"
                      "N\t*\t50\t*\t*\t*\t*\t*\tn1\t*\n");
  VXFile VX;
  VX.FromFile(Path);
  ASSERT_EQ(VX.GetRecordCount(), 2u);
  VXRecord H = VX.GetRecord(0);
  EXPECT_EQ(H.Type, 'H');
  EXPECT_EQ(H.ClusterNr, 7u);
  EXPECT_EQ(H.SeqLength, 98u);
  EXPECT_FLOAT_EQ(H.PctId, 97.4f);
  EXPECT_EQ(H.Strand, '-');
  EXPECT_EQ(H.QueryStart, 2u);
  EXPECT_EQ(H.SeedStart, 5u);
  EXPECT_STREQ(H.Alignment, "5M2DI3M");
  EXPECT_STREQ(H.QueryLabel, "q 1");
  EXPECT_STREQ(H.TargetLabel, "lib 1");
  VXRecord N = VX.GetRecord(1);
  EXPECT_EQ(N.Type, 'N');
  EXPECT_EQ(N.ClusterNr, 0u);  // "*" reads as 0
  // "*" in the identity field reads as 0, while in the strand field it is kept as the character
  // '*'.
  EXPECT_EQ(N.PctId, 0.0f);
  EXPECT_EQ(N.Strand, '*');
  EXPECT_STREQ(N.QueryLabel, "n1");
}

// The target label runs to the end of the line whatever ends it.
TEST_F(VXFileTest, TargetLabelRunsToLineEnd) {
  struct Row {
    const char *Name;
    const char *Text;
    const char *Target;
  } Rows[] = {
      {"line feed", "H\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt1\n", "t1"},
      {"carriage return and line feed", "H\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt1\r\n", "t1"},
      {"no line end", "H\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt1", "t1"},
      {"carriage return only at the end", "H\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt1\r", "t1"},
      {"further tabs", "H\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt1\tx\ty\n", "t1\tx\ty"},
  };
  // Each case rewrites the same file and reads it into a fresh object. A trailing carriage return
  // is dropped whether or not a line feed follows it, while tabs after the tenth field stay in the
  // target label.
  for (const Row &r : Rows) {
    std::string Path = TempPath("target.vx");
    WriteFile(Path, r.Text);
    VXFile VX;
    VX.FromFile(Path);
    ASSERT_EQ(VX.GetRecordCount(), 1u) << r.Name;
    EXPECT_STREQ(VX.GetRecord(0).TargetLabel, r.Target) << r.Name;
    EXPECT_STREQ(VX.GetRecord(0).QueryLabel, "q") << r.Name;
  }
}

TEST_F(VXFileTest, BadLinesAreFatalWithTheirLineNumber) {
  struct Row {
    const char *Name;
    const char *Line;
    const char *Message;
  } Rows[] = {
      {"empty line", "\n", "Error in 'bad.vx', line 3: not enough fields"},
      {"nine fields", "H\t0\t9\t99.0\t+\t0\t0\t9M\tq\n",
       "Error in 'bad.vx', line 3: not enough fields"},
      {"two-letter type", "HH\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt\n",
       "Error in 'bad.vx', line 3: type 'HH'"},
      {"empty type", "\t0\t9\t99.0\t+\t0\t0\t9M\tq\tt\n", "Error in 'bad.vx', line 3: type ''"},
      {"empty strand", "H\t0\t9\t99.0\t\t0\t0\t9M\tq\tt\n", "Error in 'bad.vx', line 3: strand ''"},
      {"two-letter strand", "H\t0\t9\t99.0\t+-\t0\t0\t9M\tq\tt\n",
       "Error in 'bad.vx', line 3: strand '\\+-'"},
      {"unknown strand", "H\t0\t9\t99.0\tx\t0\t0\t9M\tq\tt\n",
       "Error in 'bad.vx', line 3: strand 'x'"},
      {"unknown type", "X\t0\t9\t*\t*\t*\t*\t*\tq\t*\n", "Error in 'bad.vx', line 3: type 'X'"},
      {"cluster number not a number", "H\tabc\t9\t99.0\t+\t0\t0\t9M\tq\tt\n",
       "line 3: cluster number 'abc'"},
      {"cluster number beyond 32 bits", "S\t4294967296\t9\t*\t*\t*\t*\t*\tq\t*\n",
       "line 3: cluster number '4294967296'"},
      {"negative length", "S\t0\t-1\t*\t*\t*\t*\t*\tq\t*\n", "line 3: length '-1'"},
      {"empty length", "S\t0\t\t*\t*\t*\t*\t*\tq\t*\n", "line 3: length ''"},
      {"length with trailing text", "S\t0\t9x\t*\t*\t*\t*\t*\tq\t*\n", "line 3: length '9x'"},
      {"identity nan", "H\t0\t9\tnan\t+\t0\t0\t9M\tq\tt\n", "line 3: identity 'nan'"},
      {"identity above 100", "H\t0\t9\t100.1\t+\t0\t0\t9M\tq\tt\n", "line 3: identity '100.1'"},
      {"identity negative", "H\t0\t9\t-1\t+\t0\t0\t9M\tq\tt\n", "line 3: identity '-1'"},
      {"query start", "H\t0\t9\t99.0\t+\t0x1\t0\t9M\tq\tt\n", "line 3: query start '0x1'"},
      {"seed start", "H\t0\t9\t99.0\t+\t0\t 1\t9M\tq\tt\n", "line 3: seed start ' 1'"},
  };
  // Each bad line is the third line of its file, after a header and a good S line and before
  // another good line, so the reported number counts the header line. The messages are regular
  // expressions, which is why the '+' in the strand case is escaped.
  for (const Row &r : Rows) {
    std::string Path = TempPath("bad.vx");
    WriteFile(Path, std::string("# header\nS\t0\t9\t*\t*\t*\t*\t*\tq\t*\n") + r.Line +
                        "S\t1\t9\t*\t*\t*\t*\t*\tr\t*\n");
    EXPECT_EXIT(
        {
          VXFile VX;
          VX.FromFile(Path);
        },
        ::testing::ExitedWithCode(1), r.Message)
        << r.Name;
  }
}

TEST_F(VXFileTest, BadLineIsDumpedToTheLog) {
  std::string Path = TempPath("dump.vx");
  std::string LogPath = TempPath("dump.log");
  // The second line has only three fields and ends in a carriage return; the dump below lists them
  // as 'H', '1' and 'x', without the carriage return.
  WriteFile(Path, "S\t0\t9\t*\t*\t*\t*\t*\tq\t*\nH\t1\tx\r\n");
  EXPECT_EXIT(
      {
        SetLogFile(LogPath);
        VXFile VX;
        VX.FromFile(Path);
      },
      ::testing::ExitedWithCode(1), "line 2: not enough fields");
  // SetLogFile ran inside the death-test child, so the parent reads the dump from the file; only
  // the text before the fatal marker is compared.
  std::string Log = ReadFile(LogPath);
  EXPECT_EQ(Log.substr(0, Log.find("\n---Fatal")),
            "\nLine=<0>H<1> 1<2> x<3> \nFields:\n[0]='H'\n[1]='1'\n[2]='x'\n");
}

TEST_F(VXFileTest, HugeFileIsRefusedBeforeItIsRead) {
  std::string Path = TempPath("huge.vx");
  WriteFile(Path, "");
  // A sparse file: no disk space is used.
  ASSERT_EQ(truncate(Path.c_str(), (off_t(1) << 32) + 10), 0);
  // The size is 2^32 + 10 bytes, beyond 32 bits, and FromFile must fail on that size alone, before
  // it reads any of the file.
  EXPECT_EXIT(
      {
        VXFile VX;
        VX.FromFile(Path);
      },
      ::testing::ExitedWithCode(1), "VXFile::FromFile, off_t overflow");
}

TEST_F(VXFileTest, EmptyFileHasNoRecords) {
  std::string Path = TempPath("empty.vx");
  // An empty file gives no records and an empty order rather than an error.
  WriteFile(Path, "");
  VXFile VX;
  VX.FromFile(Path);
  EXPECT_EQ(VX.GetRecordCount(), 0u);
  EXPECT_TRUE(VX.GetOrder().empty());
}

TEST_F(VXFileTest, SortsByClusterThenTypeThenIdentity) {
  std::string Path = TempPath("sort.vx");
  WriteFile(Path,
            "C\t1\t3\t97.0\t*\t*\t*\t*\ts1\t*\n"
            "H\t1\t9\t99.0\t+\t0\t0\t9M\th99\ts1\n"
            "N\t*\t9\t*\t*\t*\t*\t*\tn\t*\n"
            "H\t0\t9\t95.0\t+\t0\t0\t9M\th95\tl0\n"
            "D\t0\t2\t95.0\t*\t*\t*\t*\tl0\t*\n"
            "H\t1\t9\t95.0\t+\t0\t0\t9M\th95b\ts1\n"
            "S\t1\t9\t*\t*\t*\t*\t*\ts1\t*\n"
            "R\t1\t9\t80.0\t+\t0\t0\t9M\tr80\ts1\n"
            "L\t0\t9\t*\t*\t*\t*\t*\tl0\t*\n");
  VXFile VX;
  VX.FromFile(Path);
  std::vector<std::string> Got;
  for (unsigned RecIndex : VX.GetOrder()) Got.push_back(VX.GetRecord(RecIndex).QueryLabel);
  // The N line's '*' cluster reads as 0, so cluster 0 comes first in the order N, L, H, D. In
  // cluster 1 the S line leads, the C line closes, and the R and H lines between run by rising
  // identity: r80, h95b, h99.
  std::vector<std::string> Expected = {"n", "l0", "h95", "l0", "s1", "r80", "h95b", "h99", "s1"};
  EXPECT_EQ(Got, Expected);
}

TEST_F(VXFileTest, ToFileReproducesEveryLine) {
  std::string Records =
      "L\t0\t100\t*\t*\t*\t*\t*\tlib1\t*\n"
      "H\t0\t98\t97.4\t-\t0\t0\t5M2DI3M\tq1\tlib1\n"
      "H\t0\t99\t100.0\t+\t0\t0\t99M\tq2\tlib1\n"
      "R\t0\t99\t0.0\t+\t0\t0\t?\tq3\tlib1\n"
      "N\t*\t50\t*\t*\t*\t*\t*\tn1\t*\n"
      "S\t1\t120\t*\t*\t*\t*\t*\ts1\t*\n"
      "C\t1\t1\t*\t*\t*\t*\t*\ts1\t*\n"
      "S\t2\t110\t*\t*\t*\t*\t*\ts2\t*\n"
      "H\t2\t108\t96.3\t+\t3\t1\tDI108M\tq4\ts2\n"
      "C\t2\t2\t96.3\t*\t*\t*\t*\ts2\t*\n"
      "D\t0\t3\t98.7\t*\t*\t*\t*\tlib1\t*\n";
  std::string In = TempPath("roundtrip_in.vx");
  std::string Out = TempPath("roundtrip_out.vx");
  // The input's header carries an older command line; ToFile must replace it with CMD_LINE and
  // keep the rest of the header.
  WriteFile(In, std::string("# an older command line\n") + HEADER_TAIL + Records);
  VXFile VX;
  VX.FromFile(In);
  VX.ToFile(Out, CMD_LINE);
  std::string Expected = std::string("# vexlin --input seqs.fa --vx out.vx\n") + HEADER_TAIL;
  std::string Text = ReadFile(Out);
  ASSERT_EQ(Text.substr(0, Expected.size()), Expected);
  // The records are compared as sorted lines, so ToFile may write them in any order but must
  // reproduce each line exactly, including the '?' path, the DI108M path and 100.0.
  EXPECT_EQ(SortedLines(Text.substr(Expected.size())), SortedLines(Records));
}

TEST_F(VXFileTest, ToFileDropsLibraryClustersOfOne) {
  std::string In = TempPath("d1_in.vx");
  std::string Out = TempPath("d1_out.vx");
  // A D line for a library cluster of size 1 is read but not written back, which matches
  // WriteLibCluster writing no D line for such a cluster.
  WriteFile(In, "D\t0\t1\t100.0\t*\t*\t*\t*\tlib1\t*\nC\t1\t1\t*\t*\t*\t*\t*\ts1\t*\n");
  VXFile VX;
  VX.FromFile(In);
  VX.ToFile(Out, CMD_LINE);
  EXPECT_EQ(ReadFile(Out), std::string("# vexlin --input seqs.fa --vx out.vx\n") + HEADER_TAIL +
                               "C\t1\t1\t*\t*\t*\t*\t*\ts1\t*\n");
}

TEST_F(VXFileTest, UnknownTypeIsFatalWhileReading) {
  std::string In = TempPath("x_in.vx");
  std::string Out = TempPath("x_out.vx");
  WriteFile(In, "S\t0\t9\t*\t*\t*\t*\t*\tq\t*\nX\t0\t9\t*\t*\t*\t*\t*\tq\t*\n");
  EXPECT_EXIT(
      {
        VXFile VX;
        VX.FromFile(In);
        VX.ToFile(Out, CMD_LINE);
      },
      ::testing::ExitedWithCode(1), "line 2: type 'X'");
  EXPECT_NE(access(Out.c_str(), F_OK), 0);
}

TEST_F(VXFileTest, AppendedRecordsOwnTheirTexts) {
  VXFile VX;
  {
    std::string Label = "temporary label";
    VXRecord Rec;
    Rec.Type = 'H';
    Rec.QueryLabel = Label.c_str();
    Rec.Alignment = "3M";
    VX.AppendRecord(Rec);
    VX.SetTargetLabel(0, Label.c_str());
    // The label is overwritten and then goes out of scope, so the checks below pass only if
    // AppendRecord and SetTargetLabel keep their own copies of the texts.
    Label.assign(Label.size(), 'x');
  }
  EXPECT_STREQ(VX.GetRecord(0).QueryLabel, "temporary label");
  EXPECT_STREQ(VX.GetRecord(0).TargetLabel, "temporary label");
  EXPECT_STREQ(VX.GetRecord(0).Alignment, "3M");
}

TEST_F(VXFileTest, LogMeListsRecordsInOrder) {
  std::string In = TempPath("logme.vx");
  std::string LogPath = TempPath("logme.log");
  WriteFile(In,
            "H\t0\t98\t97.4\t-\t0\t0\t5M2DI3M\tq1\tlib1\n"
            "S\t0\t100\t*\t*\t*\t*\t*\ts1\t*\n");
  SetLogFile(LogPath);
  VXFile VX;
  VX.FromFile(In);
  VX.LogMe();
  CloseLogFile();
  // The file holds the H line first, yet the log shows the S line first, so LogMe follows the
  // order FromFile set up. Size is the length field, a missing identity prints '*', and a hit's
  // label is followed by its path in parentheses.
  EXPECT_EQ(ReadFile(LogPath),
            "\n"
            "Type  Cluster     Size    PctId   Label (Path)\n"
            "----  -------  -------  -------  ------------\n"
            "   S        0        100      *  s1\n"
            "   H        0         98   97.4  q1 (5M2DI3M)\n");
}
