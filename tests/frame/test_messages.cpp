#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <regex>

#include "frame/myutils.h"
#include "kit/testkit.h"

namespace {

// Progress lines begin with mm:ss, the process size in five places and a space.
const std::string Prefix = "[0-9]{2}:[0-9]{2} .{5} ";

}  // namespace

TEST(Messages, DieCutsLongMessages) {
  std::string Long(70000, 'x');
  EXPECT_EXIT(Die("%s", Long.c_str()), ::testing::ExitedWithCode(1),
              "---Fatal error---\n" + std::string(63999, 'x') + "\n");
}

// A log line is a formatted message too: at most 63,999 bytes reach the log,
// and the lines after it are written whole.
TEST(Messages, LogCutsLongLinesAtTheMessageLimit) {
  const char *Path = "log_cut_test.log";
  SetLogFile(Path);
  const std::string Long(70000, 'y');
  Log(" %s", Long.c_str());
  Log("\n");
  Log("%s|\n", std::string(63997, 'z').c_str());
  CloseLogFile();
  EXPECT_EQ(ReadFile(Path), " " + std::string(63998, 'y') + "\n" + std::string(63997, 'z') + "|\n");
  remove(Path);
}

TEST(Messages, AssertFailedNamesUnitAndLine) {
  unsigned SeqIndex = 3;
  std::vector<int> m_Seqs(2);
  EXPECT_EXIT(asserta(SeqIndex < SIZE(m_Seqs), "seqdb", 35), ::testing::ExitedWithCode(1),
              "seqdb\\(35\\) assert failed: SeqIndex < SIZE\\(m_Seqs\\)");
}

TEST(Messages, LogWithoutFileWritesNothing) {
  ASSERT_EQ(GetLogFile(), nullptr);
  Log("nothing %d\n", 1);  // must not crash or write anywhere
  SUCCEED();
}

TEST(Messages, WarningGoesToStderrAndLog) {
  const char *Path = "warning_test.log";
  SetLogFile(Path);
  testing::internal::CaptureStderr();
  Warning("non-printing byte 0x%02x ignored in sequence", 1);
  std::string Err = testing::internal::GetCapturedStderr();
  CloseLogFile();
  EXPECT_EQ(Err, "\nWARNING: non-printing byte 0x01 ignored in sequence\n");
  EXPECT_EQ(ReadFile(Path), Err);
  remove(Path);
}

TEST(Progress, PadsOverLongerEarlierLine) {
  SetProgressTerminal(true);
  opt_quiet = false;
  testing::internal::CaptureStderr();
  Progress("a\rab\n");
  Progress("abcdef\r");
  Progress("x\n");
  std::string Err = testing::internal::GetCapturedStderr();
  // After "a\r" the line was (prefix + 1) long; "ab" is longer, so no padding.
  // "x" is shorter than "abcdef": five spaces blank out the rest.
  EXPECT_TRUE(std::regex_match(Err, std::regex(Prefix + "a\r" + Prefix + "ab\n" + Prefix +
                                               "abcdef\r" + Prefix + "x     \n")))
      << Err;
}

TEST(Progress, StepWithOneItemDrawsHundredPercent) {
  SetProgressTerminal(true);
  opt_quiet = false;
  testing::internal::CaptureStderr();
  ProgressStep(0, 1, "Reading");
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(Err, std::regex(Prefix + " 100.0% Reading\r\n"))) << Err;
}

TEST(Progress, StepLevelsShowCountsAndPercent) {
  SetProgressTerminal(true);
  opt_quiet = false;
  testing::internal::CaptureStderr();
  ProgressStep(0, 1000, "Reading");
  ProgressStep(999, 1000, "Reading %d", 7);
  ProgressStep(0, UINT_MAX, "Seqs");
  ProgressStep(UINT_MAX, UINT_MAX, "Seqs");
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(
      // The direct newline after a level ends leaves the previous line length
      // in force: the next line is padded up to it.
      Err, std::regex(Prefix + "   0.1% Reading\r" + Prefix + " 100.0% Reading 7\r\n" + Prefix +
                      " 0 Seqs {10}\r" + Prefix + " 100% Seqs\r\n")))
      << Err;
}

TEST(Progress, QuietWritesNothing) {
  opt_quiet = true;
  testing::internal::CaptureStderr();
  Progress("x\n");
  ProgressStep(0, 1, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  opt_quiet = false;
}

TEST(Progress, StepPastTheEndIsFatal) {
  opt_quiet = false;
  EXPECT_EXIT(ProgressStep(5, 5, "x"), ::testing::ExitedWithCode(1), "ProgressStep\\(5,5\\)");
}

TEST(Files, OpenMissingFile) {
  EXPECT_EXIT(OpenStdioFile("no/such/file"), ::testing::ExitedWithCode(1),
              "Cannot open no/such/file, errno=2 No such file or directory");
  EXPECT_EXIT(ReadAllStdioFile("no/such/file", *new uint64), ::testing::ExitedWithCode(1),
              "ReadAllStdioFile:Cannot open no/such/file");
}

// One rule for line ends: LF, CR LF and a lone CR each end one line, also
// when a CR LF is cut between two pieces of a text.
TEST(Files, OneRuleForLineEnds) {
  struct {
    std::vector<std::string> Pieces;
    const char *Text;
  } Rows[] = {
      {{"a\nb\n"}, "a\nb\n"},
      {{"a\r\nb\r\n"}, "a\nb\n"},
      {{"a\rb\r"}, "a\nb\n"},
      {{"x\r\r\ny\n\r"}, "x\n\ny\n\n"},
      {{"a\r", "\nb"}, "a\nb"},
      {{"a\r", "", "\nb"}, "a\nb"},
      {{"a\r", "\rb"}, "a\n\nb"},
      {{"a\r", "\n"}, "a\n"},
      {{"\n\r", "\n\n"}, "\n\n\n"},
  };
  for (auto &r : Rows) {
    bool AfterCR = false;
    std::string Text;
    for (std::string Piece : r.Pieces) {
      Piece.resize(NormalizeLineEnds((byte *)&Piece[0], Piece.size(), AfterCR));
      Text += Piece;
    }
    EXPECT_EQ(Text, r.Text) << r.Pieces[0];
  }
  const char *Path = "line_ends_test.txt";
  {
    std::ofstream f(Path, std::ios::binary);
    f << "a\rb\r\nc\n\rd\r";
  }
  FILE *f = OpenStdioFile(Path);
  std::string Line;
  std::vector<std::string> Lines;
  while (ReadLineStdioFile(f, Line)) Lines.push_back(Line);
  EXPECT_EQ(Lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  CloseStdioFile(f);
  remove(Path);
}

TEST(Files, ReadLinesAndWholeFile) {
  const char *Path = "lines_test.txt";
  {
    std::ofstream f(Path, std::ios::binary);
    f << "ab\r\n\ncd";
  }
  FILE *f = OpenStdioFile(Path);
  EXPECT_EQ(GetFileSize(f), 7u);
  std::string Line;
  std::vector<std::string> Lines;
  while (ReadLineStdioFile(f, Line)) Lines.push_back(Line);
  EXPECT_EQ(Lines, (std::vector<std::string>{"ab", "", "cd"}));
  EXPECT_FALSE(ReadLineStdioFile(f, Line));
  char Buf[2];
  ReadStdioFile(f, 5, Buf, 2);
  EXPECT_EQ(std::string(Buf, 2), "cd");
  CloseStdioFile(f);
  uint64 Size = 0;
  byte *All = ReadAllStdioFile(Path, Size);
  EXPECT_EQ(std::string((char *)All, Size), "ab\r\n\ncd");
  free(All);
  EXPECT_EXIT(
      {
        FILE *g = OpenStdioFile(Path);
        ReadStdioFile(g, 5, Buf, 3);
      },
      ::testing::ExitedWithCode(1), "ReadStdioFile failed, attempted 3 bytes, read 2 bytes");
  DeleteStdioFile(Path);
  EXPECT_EXIT(DeleteStdioFile(Path), ::testing::ExitedWithCode(1),
              "remove\\(lines_test.txt\\) failed, errno=2");
}

TEST(Timers, MisuseIsFatalAndNamesBothTimers) {
  EXPECT_EXIT(EndTimer(TIMER_Sort), ::testing::ExitedWithCode(1), "EndTimer\\(Sort\\)");
  EXPECT_EXIT(
      {
        StartTimer(TIMER_GetNextSeq);
        StartTimer(TIMER_Sort);
      },
      ::testing::ExitedWithCode(1), "Nested StartTimer\\(Sort\\)");
  EXPECT_STREQ(TimerToStr(0), "?");
  EXPECT_STREQ(TimerToStr(9), "ReadAllStdioFile");
  EXPECT_STREQ(TimerToStr(10), "ScanFasta");
  EXPECT_STREQ(TimerToStr(50), "Sort");
  EXPECT_STREQ(TimerToStr(90), "GetNextSeq");
  EXPECT_STREQ(TimerToStr(93), "GetNextSeq3");
  EXPECT_STREQ(TimerToStr(94), "?");
}

TEST(Timers, ReportsListOnlyCompletedTimersAndNonZeroCounters) {
  const char *Path = "timers_test.log";
  SetLogFile(Path);
  StartTimer(TIMER_Sort);
  EndTimer(TIMER_Sort);
  StartTimer(TIMER_T1);
  PauseTimer(TIMER_T1);  // paused, never ended: left out
  IncCounter(COUNTER_HotHits, 5);
  LogTimersAndCounters();
  CloseLogFile();
  std::string Text = ReadFile(Path);
  remove(Path);
  EXPECT_NE(Text.find("\n                        Counter            N\n"
                      "--------------------------------  ----------\n"
                      "                         HotHits           5\n"),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("Search "), std::string::npos);
  EXPECT_TRUE(std::regex_search(Text, std::regex("\n {28}Sort           1  .{10}  .{10}  .{7}%\n")))
      << Text;
  EXPECT_EQ(Text.find(" T1 "), std::string::npos);
  EXPECT_NE(Text.find("--------------------------------              ----------     -------\n"
                      "                           Total"),
            std::string::npos);
}

TEST(Progress, StepWithoutOpenLevelStillShows) {
  // A loop whose first position is past 0 (a percentage of a file) opens its
  // level on its first call.
  SetProgressTerminal(true);
  opt_quiet = false;
  testing::internal::CaptureStderr();
  ProgressStep(276000, 1000000, "2 clusters");
  ProgressStep(999999, 1000000, "3 clusters");
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(
      Err, std::regex(Prefix + "  27.6% 2 clusters\r" + Prefix + " 100.0% 3 clusters\r\n")))
      << Err;
}

TEST(Progress, OffTerminalOneLineAtStartAndOneAtEnd) {
  // Off a terminal no carriage return is written: a level shows the step
  // that opened it (or, opened without text, its first step with text) and
  // the step that ends it; the steps between are not shown. (Spaces may
  // blank out a longer line that an earlier test left.)
  struct Case {
    const char *Name;
    void (*Steps)();
    std::string Want;
  };
  const Case Cases[] = {
      {"one item", [] { ProgressStep(0, 1, "Reading"); }, Prefix + " 100.0% Reading *\n"},
      {"counted",
       [] {
         ProgressStep(0, 1000, "Reading");
         ProgressStep(500, 1000, "Reading %d", 3);
         ProgressStep(999, 1000, "Reading %d", 7);
       },
       Prefix + "   0.1% Reading *\n" + Prefix + " 100.0% Reading 7 *\n"},
      {"opened without text",
       [] {
         ProgressStep(0, 1000000, "%s", "");
         ProgressStep(5, 1000000, "2 clusters");
         ProgressStep(6, 1000000, "3 clusters");
         ProgressStep(999999, 1000000, "4 clusters");
       },
       Prefix + "   0.0% 2 clusters *\n" + Prefix + " 100.0% 4 clusters *\n"},
      {"nested",
       [] {
         ProgressStep(0, 2, "Outer");
         ProgressStep(0, UINT_MAX, "Seqs");
         ProgressStep(7, UINT_MAX, "Seqs");
         ProgressStep(UINT_MAX, UINT_MAX, "Seqs");
         ProgressStep(1, 2, "Outer");
       },
       Prefix + "  50.0% Outer *\n" + Prefix + "  50.0% Outer 0 Seqs *\n" + Prefix +
           "  50.0% Outer 100% Seqs *\n" + Prefix + " 100.0% Outer *\n"},
  };
  opt_quiet = false;
  SetProgressTerminal(false);
  {
    // Text drawn over by a carriage return is not written either.
    testing::internal::CaptureStderr();
    Progress("10000 seqs written\r");
    Progress("20000 seqs written\r");
    Progress("\n");
    Progress("a\rab\n");
    std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(Err, std::regex(Prefix + "ab *\n"))) << Err;
  }
  for (const Case &C : Cases) {
    testing::internal::CaptureStderr();
    C.Steps();
    std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Err.find('\r'), std::string::npos) << C.Name;
    EXPECT_TRUE(std::regex_match(Err, std::regex(C.Want))) << C.Name << ":\n" << Err;
  }
  SetProgressTerminal(true);
}
