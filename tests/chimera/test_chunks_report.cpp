// Chunks of a query, and the --report table with its summary line.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "chimera/searchchime.h"
#include "cmd/commands.h"
#include "kit/testkit.h"

namespace {

class ChunksTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetOptionsForTest(); }
};

// Joins the chunks as Pos+Width with single spaces, so an empty vector gives the empty string that
// the table uses for "nothing searched". For example, {0,32},{32,31} becomes "0+32 32+31".
std::string ChunksToStr(const std::vector<ChunkRange> &Chunks) {
  std::string s;
  for (const ChunkRange &c : Chunks) {
    if (!s.empty()) s += " ";
    s += std::to_string(c.Pos) + "+" + std::to_string(c.Width);
  }
  return s;
}

// Builds Count chunks of the same Width, starting at From and spaced Step apart. For example,
// Series(0, 50, 19, 50) runs "0+50 50+50 … 900+50".
std::string Series(unsigned From, unsigned Step, unsigned Count, unsigned Width) {
  std::vector<ChunkRange> v;
  for (unsigned i = 0; i < Count; ++i) v.push_back({From + i * Step, Width});
  return ChunksToStr(v);
}

// QL is the query length. Chunks, MinChunk and Overlap are copied into ChimeSettings. Expected is
// the ChunksToStr text.
struct ChunkRow {
  const char *Name;
  unsigned QL, Chunks, MinChunk;
  bool Overlap;
  std::string Expected;
};

TEST_F(ChunksTest, Table) {
  const ChunkRow Rows[] = {
      {"1000 letters, defaults: 20 chunks of 50, the last stops one letter early", 1000, 20, 32,
       false, Series(0, 50, 19, 50) + " 950+49"},
      {"20 letters: one chunk of 19 is too short, nothing is searched", 20, 20, 32, false, ""},
      {"24 letters: chunk of 23 is too short", 24, 20, 32, false, ""},
      {"25 letters: one chunk of 24", 25, 20, 32, false, "0+24"},
      {"64 letters: the second chunk reaches the end", 64, 20, 32, false, "0+32 32+31"},
      {"65 letters: a last chunk of 0 letters ends the series", 65, 20, 32, false, "0+32 32+32"},
      {"overlapping, 1000 letters: chunks of 100 every 50, up to the first reaching the end", 1000,
       20, 32, true, Series(0, 50, 18, 100) + " 900+99"},
      {"overlapping, 101 letters: a short last chunk ends the series", 101, 20, 32, true,
       Series(0, 16, 5, 32)},
      {"overlapping, odd chunk length: starts at half multiples, truncated", 100, 20, 33, true,
       "0+33 16+33 33+33 49+33 66+33"},
      {"overlapping, 20 letters: nothing is searched", 20, 20, 32, true, ""},
      {"overlapping, 25 letters: one chunk of 24", 25, 20, 32, true, "0+24"},
      {"no letters", 0, 20, 32, false, ""},
      {"no letters, overlapping", 0, 20, 32, true, ""},
      {"one letter, smallest chunk", 1, 2, 2, false, "0+0"},
      {"one letter, smallest chunk, overlapping", 1, 2, 2, true, "0+0"},
      {"--minchunk 0, fewer letters than chunks: chunks of one letter", 5, 20, 0, false,
       "0+1 1+1 2+1 3+1 4+0"},
      {"--minchunk 0, overlapping: one-letter chunks every half letter", 3, 20, 0, true,
       "0+1 0+1 1+1 1+1 2+0"},
      {"--minchunk 1, one chunk per letter", 4, 20, 1, false, "0+1 1+1 2+1 3+0"},
  };
  // One vector is passed for every row, so a row's text matches only if GetChunkRanges replaces
  // what the previous row left in it.
  std::vector<ChunkRange> Chunks;
  for (const ChunkRow &r : Rows) {
    ChimeSettings S;
    S.Chunks = r.Chunks;
    S.MinChunk = r.MinChunk;
    S.OvChunks = r.Overlap;
    GetChunkRanges(r.QL, S, Chunks);
    EXPECT_EQ(ChunksToStr(Chunks), r.Expected) << r.Name;
  }
}

// Every chunk lies inside the query, stops before its last letter, has the
// full length unless it is the last, and the chunks cover the query up to
// the last one.
TEST_F(ChunksTest, ChunksStayInsideTheQuery) {
  // Sweeps 2 × 5 × 7 × 700 = 49000 settings and query lengths against the invariants below, rather
  // than exact positions.
  std::vector<ChunkRange> Chunks;
  for (bool Overlap : {false, true})
    for (unsigned ChunkCount : {2u, 3u, 7u, 20u, 1000u})
      for (unsigned MinChunk : {0u, 1u, 2u, 9u, 32u, 33u, 200u})
        for (unsigned QL = 0; QL < 700; ++QL) {
          ChimeSettings S;
          S.Chunks = ChunkCount;
          S.MinChunk = MinChunk;
          S.OvChunks = Overlap;
          GetChunkRanges(QL, S, Chunks);
          const std::string Row =
              "QL=" + std::to_string(QL) + " chunks=" + std::to_string(ChunkCount) +
              " minchunk=" + std::to_string(MinChunk) + (Overlap ? " overlap" : "");
          unsigned Covered = 0;
          for (unsigned i = 0; i < Chunks.size(); ++i) {
            const ChunkRange &c = Chunks[i];
            // With QL = 0 no Pos can be below 0, so this assertion passes only when no chunks are
            // produced.
            ASSERT_LT(c.Pos, QL) << Row;
            ASSERT_LE(c.Pos + c.Width, QL - 1) << Row;
            // Covered is the furthest chunk end seen so far. A chunk starting beyond it would
            // leave letters in no chunk.
            ASSERT_LE(c.Pos, Covered) << Row << ": gap before chunk " << i;
            Covered = std::max(Covered, c.Pos + c.Width);
            // Every chunk but the last has the first chunk's width and ends inside the query.
            if (i + 1 < Chunks.size()) {
              ASSERT_EQ(c.Width, Chunks[0].Width) << Row << ": chunk " << i << " is short";
              ASSERT_LT(c.Pos + c.Width, QL) << Row;
            } else if (c.Pos + c.Width < QL - 1) {
              ASSERT_EQ(c.Width, Chunks[0].Width) << Row;
            }
            // A chunk may fall up to 8 letters short of MinChunk. With MinChunk 32, 25 letters
            // give 0+24 (24 + 8 = 32), while 24 letters give nothing (23 + 8 = 31).
            ASSERT_GE(c.Width + 8, MinChunk) << Row;
          }
        }
}

// SetUp sends the log to a scratch file, so that LogText can read back what the report and log
// calls wrote. TearDown closes it.
class ChimeReportTest : public ::testing::Test {
 protected:
  std::string m_LogName;
  void SetUp() override {
    ResetOptionsForTest();
    m_LogName = ScratchPath("chime_report.log");
    SetLogFile(m_LogName);
  }
  void TearDown() override { CloseLogFile(); }
  std::string LogText() { return ReadFile(m_LogName); }
};

// Hits[0] keeps its default values apart from its label. The expected table shows those defaults
// as H -1.000, Div 1.000 and -1.0% for each identity.
std::vector<ChimeraHit> ReportHits() {
  std::vector<ChimeraHit> Hits(3);
  // A query without a result: cleared, with its label.
  Hits[0].QLabel = "q2";

  Hits[1].QLabel = "q1";
  Hits[1].ALabel = "pa";
  Hits[1].BLabel = "pb";
  // The top candidate is a parent here, so it is marked "+pb" in the labels. For q3 the top
  // candidate z is neither parent and appears as a third label, "+z".
  Hits[1].TopLabel = "pb";
  Hits[1].LeftYes = 3;
  Hits[1].RightYes = 4;
  Hits[1].PctIdQA = 60;
  Hits[1].PctIdQB = 70;
  Hits[1].PctIdQT = 70;
  Hits[1].PctIdQM = 100;
  Hits[1].PctIdAB = 30;
  Hits[1].Div = 100.0 / 70;
  // Printed with three decimals (6.675) in the table and four (6.6754) in the log line. Div of
  // 100/70 prints as 1.429.
  Hits[1].H = 6.6753870284120165;

  // Scored 0, the top candidate neither parent; a vote text longer than its
  // twelve columns is written whole, widening its line.
  Hits[2].QLabel = "q3";
  Hits[2].ALabel = "x";
  Hits[2].BLabel = "y";
  Hits[2].TopLabel = "z";
  Hits[2].LeftYes = 12;
  Hits[2].LeftNo = 1;
  Hits[2].LeftAbstain = 2;
  Hits[2].RightYes = 100;
  Hits[2].RightNo = 10;
  Hits[2].RightAgainst = 3;
  Hits[2].RightAbstain = 2;
  Hits[2].PctIdQA = 90.25;
  Hits[2].PctIdQB = 91.7;
  Hits[2].PctIdQT = 95;
  Hits[2].PctIdAB = 88;
  Hits[2].PctIdQM = 0;
  Hits[2].Div = 0;
  Hits[2].H = 0;
  return Hits;
}

// Order lists hits by descending H: q1 (6.675), then q3 (0), then q2 (-1), giving {1, 2, 0}.
TEST_F(ChimeReportTest, TableSortedByScoreAndSummary) {
  std::vector<ChimeraHit> Hits = ReportHits();
  std::vector<unsigned> Order;
  SortChimeHits(Hits, Order);
  ASSERT_EQ(Order, (std::vector<unsigned>{1, 2, 0}));

  // The report goes to a temporary file and is read back byte by byte for an exact comparison.
  FILE *f = tmpfile();
  WriteChimeReport(f, Hits, Order, ChimeSettings().MinH, "in.fa", "");
  rewind(f);
  std::string Text;
  for (int c; (c = fgetc(f)) != EOF;) Text.push_back(char(c));
  fclose(f);
  EXPECT_EQ(Text,
            ">         H      Div  L.SNPs y/n/?  R.SNPs y/n/?     IdP     IdT    IdAB     IdM  "
            "Labels\n"
            "-  --------  -------  ------------  ------------  ------  ------  ------  ------  "
            "------\n"
            "Y     6.675    1.429   A3/b0/N0/?0   B4/a0/N0/?0   70.0%   70.0%   30.0%  100.0%  "
            "q1 (pa,+pb)\n"
            "n     0.000    0.000  A12/b1/N0/?2  B100/a10/N3/?2   91.7%   95.0%   88.0%    0.0%  "
            "q3 (x,y,+z)\n"
            "n    -1.000    1.000   A0/b0/N0/?0   B0/a0/N0/?0   -1.0%   -1.0%   -1.0%   -1.0%  "
            "q2 (,)\n");
  // At the default MinH only q1 counts: q3's H of 0 does not reach it. That gives Hits=1 of N=3,
  // or 33.3%. Ref is empty because the last argument is empty.
  const std::string Log = LogText();
  EXPECT_NE(Log.find("\n@TANDOR;Input=in.fa;Ref=;N=3;Hits=1;Pct=33.3%\n"), std::string::npos)
      << Log;
}

TEST_F(ChimeReportTest, HitsAtMinHCountAsFound) {
  std::vector<ChimeraHit> Hits = ReportHits();
  const double MinH = 0.0;  // H = 0 reaches it, H = -1 does not
  std::vector<unsigned> Order;
  SortChimeHits(Hits, Order);
  FILE *f = tmpfile();
  WriteChimeReport(f, Hits, Order, MinH, "q.fa", "ref.fa");
  fclose(f);
  // Two of three hits found gives 66.7%, and Ref takes the last argument.
  EXPECT_NE(LogText().find("@TANDOR;Input=q.fa;Ref=ref.fa;N=3;Hits=2;Pct=66.7%\n"),
            std::string::npos);
}

// With no hits the summary line is left out entirely, rather than written with N=0.
TEST_F(ChimeReportTest, NoSummaryWithoutLines) {
  std::vector<ChimeraHit> Hits;
  std::vector<unsigned> Order;
  FILE *f = tmpfile();
  WriteChimeReport(f, Hits, Order, ChimeSettings().MinH, "q.fa", "");
  fclose(f);
  EXPECT_EQ(LogText().find("@TANDOR"), std::string::npos);
}

// Each log line shows the four left and right vote counts as +/-/=/?, and H with four decimals.
TEST_F(ChimeReportTest, LogLine) {
  std::vector<ChimeraHit> Hits = ReportHits();
  LogChimeHit(Hits[1], ChimeSettings().MinH);
  LogChimeHit(Hits[0], ChimeSettings().MinH);
  const std::string Log = LogText();
  EXPECT_NE(Log.find("Y Q=q1 A=pa B=pb L=3+/0-/0=/0? R=4+/0-/0=/0? Div=1.429 H=6.6754\n"),
            std::string::npos)
      << Log;
  EXPECT_NE(Log.find("n Q=q2 A= B= L=0+/0-/0=/0? R=0+/0-/0=/0? Div=-1.000 H=-1.0000\n"),
            std::string::npos)
      << Log;
}

}  // namespace

namespace {

// CmdTandor without a query option ends the process with exit code 1 and the "Missing --tandor"
// message.
TEST(CmdTandorDeathTest, MissingQueryFile) {
  ResetOptionsForTest();
  EXPECT_EXIT(CmdTandor(), ::testing::ExitedWithCode(1), "Missing --tandor");
}

}  // namespace
