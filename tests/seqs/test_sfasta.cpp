/*
 * Checks SFasta, which streams a FASTA file through a window of set size. GetNextSeq hands out one
 * record at a time, and GetLabel and GetSeqLength describe it, until GetNextSeq returns null. The
 * window may start from a smaller room and grow. It must hold a whole record plus the '>' after
 * it, or the run ends with "Sequence too long". Unlike SeqDB, SFasta keeps records without letters
 * and keeps non-printing bytes. Checks also cover window cuts, random round trips, the LogMe dump,
 * the nucleotide guess with its rewind, progress, reopening and the 16 MiB default window.
 */
#include "seqs/sfasta.h"

#include "seqs_test_util.h"

#include <random>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Records;

// Label and length are read right after each GetNextSeq, since they describe the record just
// returned. The letters are copied at once, before the next call.
Records ReadRecords(SFasta &SF) {
  Records r;
  for (;;) {
    const byte *Seq = SF.GetNextSeq();
    if (Seq == nullptr) break;
    r.emplace_back(SF.GetLabel(), std::string((const char *)Seq, SF.GetSeqLength()));
  }
  return r;
}

// The default window is SFasta::DefaultWindowBytes. Smaller windows are passed in to force cuts
// between records.
Records ReadRecords(const std::string &FileName,
                    unsigned WindowBytes = SFasta::DefaultWindowBytes) {
  SFasta SF(WindowBytes);
  SF.Open(FileName);
  return ReadRecords(SF);
}

std::string Show(const Records &r) {
  std::string s;
  for (const auto &Rec : r) s += "[" + Escaped(Rec.first) + "|" + Escaped(Rec.second) + "]";
  return s;
}

}  // namespace

class SFastaTest : public SeqsTest {};

TEST_F(SFastaTest, GrammarTable) {
  struct Row {
    const char *What;
    std::string Input;
    bool TruncLabels;
    Records Expected;
  };
  // Only the first tab in a label becomes a space. A lone CR ends a line, so "carriage returns
  // only" reads as two records. A header straight after a header, or at the end of the file, gives
  // a record with no letters. Under --trunclabels a label stops at a space, tab, CR or vertical
  // tab.
  const std::vector<Row> Rows = {
      {"only the first tab becomes a space", ">a\tb\tc\nAC\n", false, {{"a b\tc", "AC"}}},
      {"crlf: no carriage return in label or letters",
       ">a\r\nAC\r\nGT\r\n",
       false,
       {{"a", "ACGT"}}},
      {"a lone carriage return ends a line", ">a\rb\nAC\n", false, {{"a", "bAC"}}},
      {"carriage returns only", ">a\rAC\r>b\rGT\r", false, {{"a", "AC"}, {"b", "GT"}}},
      {"header right after header", ">a\n>b\nAC\n", false, {{"a", ""}, {"b", "AC"}}},
      {"non-printing bytes kept",
       std::string(">a\nA\x01"
                   "C\x00G\n",
                   9),
       false,
       {{"a", std::string("A\x01"
                          "C\x00G",
                          5)}}},
      {"letters unchanged", ">a\nacgT-.*9\n", false, {{"a", "acgT-.*9"}}},
      {"header in the middle of a line", ">a\nAC>b\nGT", false, {{"a", "AC"}, {"b", "GT"}}},
      {"'>' inside a label", ">a>b\nAC\n", false, {{"a>b", "AC"}}},
      {"white space between letters", ">a\n A C\tG\vT\f\n\n", false, {{"a", "ACGT"}}},
      {"last header without newline", ">a\nAC\n>b c", false, {{"a", "AC"}, {"b c", ""}}},
      {"last header ends with a carriage return", ">a\nAC\n>b\r", false, {{"a", "AC"}, {"b", ""}}},
      {"only a header without newline", ">", false, {{"", ""}}},
      {"trunclabels at space", ">x y\tz\r\nAC\n", true, {{"x", "AC"}}},
      {"trunclabels at tab", ">x\ty z\nAC\n", true, {{"x", "AC"}}},
      {"trunclabels at carriage return", ">xy\r\nAC\r\n", true, {{"xy", "AC"}}},
      {"trunclabels at vertical tab", ">x\vy\nAC\n", true, {{"x", "AC"}}},
      {"empty file", "", false, {}},
  };
  for (const Row &r : Rows) {
    // opt_trunclabels is global, so it is set on every row or the previous row's value would carry
    // over.
    opt_trunclabels = r.TruncLabels;
    const std::string FileName = WriteFile("in.fa", r.Input);
    EXPECT_EQ(Show(ReadRecords(FileName)), Show(r.Expected)) << r.What;
  }
}

TEST_F(SFastaTest, FatalInputs) {
  struct Row {
    const char *What;
    std::string Input;
    const char *Message;
  };
  // A leading blank line or space gives "Input is not FASTA file", while unreadable first bytes
  // give the message naming FASTA and FASTQ.
  const std::vector<Row> Rows = {
      {"leading blank line", "\n>a\nAC\n", "Input is not FASTA file"},
      {"leading space", " >a\nAC\n", "Input is not FASTA file"},
      {"binary", std::string("\x00\x01\x02\x03", 4),
       "File '.*in.fa' is not FASTA or FASTQ \\(expected '>' or '@' at its start"},
  };
  for (const Row &r : Rows) {
    const std::string FileName = WriteFile("in.fa", r.Input);
    EXPECT_EXIT(ReadRecords(FileName), ::testing::ExitedWithCode(1), r.Message) << r.What;
  }
  // A path that does not exist reports errno 2, and a folder reports errno 21.
  EXPECT_EXIT(ReadRecords(Path("missing.fa")), ::testing::ExitedWithCode(1),
              "Cannot open .*missing.fa, errno=2 No such file or directory");
  EXPECT_EXIT(ReadRecords(m_Dir), ::testing::ExitedWithCode(1),
              "Cannot open .*, errno=21 Is a directory");
}

// A '>' inside a label must not be taken for a record start when the window
// is cut: the window here ends right after the '>' inside the label "r2 a>b".
TEST_F(SFastaTest, WindowIsNotCutAtAMarkInsideALabel) {
  const std::string Input = ">r1\nAAAA\n>r2 a>b\nCCCC\n>r3\nGG\n";
  // find returns 13, the 'a' of "a>b", so the label's '>' is at 14. A window of 15 bytes ends on
  // that '>', while r2 and the '>' after it (14 bytes) still fit.
  const unsigned MarkInLabel = unsigned(Input.find("a>b") + 1);
  const unsigned Window = MarkInLabel + 1;
  const Records Expected = {{"r1", "AAAA"}, {"r2 a>b", "CCCC"}, {"r3", "GG"}};
  EXPECT_EQ(Show(ReadRecords(WriteFile("in.fa", Input), Window)), Show(Expected));
}

// Random files of records with labels holding '>' and tabs, letters wrapped
// at random with random white space and line ends, read through windows from
// the smallest that can hold every record up to the whole file.
TEST_F(SFastaTest, RandomFilesThroughEveryWindowSize) {
  // A fixed seed with 40 files keeps every failing file index reproducible.
  std::mt19937 Rng(12345);
  auto Pick = [&Rng](unsigned n) { return unsigned(Rng() % n); };
  // Labels may hold space, '>' and tab, and Pick(25) may give 0, so empty labels occur too.
  const std::string LabelChars = "abcXYZ019 >|:\t=_";
  const std::string Letters = "ACGTacgtNn-*.";

  for (unsigned FileIndex = 0; FileIndex < 40; ++FileIndex) {
    std::string Input;
    Records Expected;
    unsigned MaxRecordBytes = 0;
    const unsigned RecordCount = 1 + Pick(30);
    for (unsigned RecIndex = 0; RecIndex < RecordCount; ++RecIndex) {
      const size_t RecordStart = Input.size();
      std::string Label;
      for (unsigned n = Pick(25); n > 0; --n) Label += LabelChars[Pick(SIZE(LabelChars))];
      const bool Crlf = Pick(2) == 0;
      const std::string LineEnd = Crlf ? "\r\n" : "\n";
      Input += ">" + Label + LineEnd;
      // Only the first tab is expected as a space, as in the grammar table.
      std::string ExpectedLabel = Label;
      const size_t Tab = ExpectedLabel.find('\t');
      if (Tab != std::string::npos) ExpectedLabel[Tab] = ' ';

      std::string Seq;
      const unsigned LineLength = 1 + Pick(90);
      // One record in eight has no letters, and the others may still draw a length of 0. Such
      // records must read back with empty letters.
      const unsigned SeqLength = Pick(8) == 0 ? 0 : Pick(400);
      for (unsigned i = 0; i < SeqLength; ++i) {
        const char c = Letters[Pick(SIZE(Letters))];
        Seq += c;
        Input += c;
        // About one letter in 50 is followed by a space or tab, which the reader must drop.
        if (Pick(50) == 0) Input += " \t"[Pick(2)];
        if ((i + 1) % LineLength == 0) Input += LineEnd;
      }
      // A final partial line gets its own line end. A record whose letters end exactly on a wrap,
      // or that has no letters, gets no extra blank line.
      if (SeqLength % LineLength != 0) Input += LineEnd;
      Expected.emplace_back(ExpectedLabel, Seq);
      // MaxRecordBytes counts the record as written, with its white space and line ends.
      MaxRecordBytes = std::max(MaxRecordBytes, unsigned(Input.size() - RecordStart));
    }
    const std::string FileName = WriteFile("random.fa", Input);

    // The window must hold a whole record and the '>' after it.
    const unsigned MinWindow = MaxRecordBytes + 1;
    // A first room of a few bytes makes the window grow record by record.
    for (unsigned Window :
         {MinWindow, MinWindow + 1, MinWindow + 13, 2 * MinWindow, SIZE(Input), SIZE(Input) + 1})
    for (unsigned Room : {Window, 5u, 64u}) {
      // The second argument is the first room. When it equals Window there is no growth, while 5
      // and 64 bytes make the window grow as records demand.
      SFasta SF(Window, Room);
      SF.Open(FileName);
      Records Got;
      double LastPct = 0;
      while (const byte *Seq = SF.GetNextSeq()) {
        Got.emplace_back(SF.GetLabel(), std::string((const char *)Seq, SF.GetSeqLength()));
        // Progress must never go back between records, and it must end at exactly 100.
        const double Pct = SF.GetPctDone();
        EXPECT_GE(Pct, LastPct);
        LastPct = Pct;
      }
      EXPECT_EQ(Show(Got), Show(Expected))
          << "file " << FileIndex << " window " << Window << " room " << Room;
      EXPECT_DOUBLE_EQ(LastPct, 100.0)
          << "file " << FileIndex << " window " << Window << " room " << Room;
    }
  }
}

TEST_F(SFastaTest, RecordLongerThanTheWindowIsFatal) {
  const std::string Long = ">long\n" + std::string(100, 'A') + "\n";
  const std::string Short = ">s\nAC\n";
  // Window 64: the first record and the '>' after it do not fit.
  EXPECT_EXIT(ReadRecords(WriteFile("a.fa", Long + Short), 64), ::testing::ExitedWithCode(1),
              "Sequence too long \\(pos=0, bytes=64\\)");
  // The long record as the last one, after a short one that fits.
  EXPECT_EXIT(ReadRecords(WriteFile("b.fa", Short + Long), 64), ::testing::ExitedWithCode(1),
              "Sequence too long \\(pos=6, bytes=64\\)");
  // A label that alone fills the window.
  EXPECT_EXIT(ReadRecords(WriteFile("c.fa", ">" + std::string(200, 'x') + "\nA\n" + Short), 64),
              ::testing::ExitedWithCode(1), "Sequence too long \\(pos=0, bytes=64\\)");
  // A window that grows from 8 bytes stops at the same record, at its full
  // size (also when that is not a doubling of the first room).
  for (unsigned Window : {64u, 100u}) {
    // Two 6-byte Short records put the long one at offset 12. Its Window letters alone exceed the
    // window, so the growing window must fail there.
    SFasta SF(Window, 8);
    SF.Open(WriteFile("d.fa", Short + Short + ">long\n" + std::string(Window, 'A') + "\n" + Short));
    EXPECT_EXIT(ReadRecords(SF), ::testing::ExitedWithCode(1),
                "Sequence too long \\(pos=12, bytes=" + std::to_string(Window) + "\\)");
  }
}

// The log dump before "Sequence too long" comes after the window was
// overwritten: it must not show the previous record's label from it.
TEST_F(SFastaTest, LogMeAfterARefillShowsNoStaleLabel) {
  const std::string LogName = Path("sf.log");
  // ">first\nAC\n" is 10 bytes, so the second record starts at 10. Its 100 G's overflow the
  // 64-byte window, and the file totals 128 bytes.
  const std::string FileName =
      WriteFile("in.fa", ">first\nAC\n>second\n" + std::string(100, 'G') + "\n>third\nT\n");
  auto Run = [&]() {
    SetLogFile(LogName);
    SFasta SF(64);
    SF.Open(FileName);
    SF.GetNextSeq();
    SF.GetNextSeq();
  };
  // The run happens in a child process, and the log it wrote is read back here after it exits. The
  // expected dump shows Label=NULL rather than "first".
  EXPECT_EXIT(Run(), ::testing::ExitedWithCode(1), "Sequence too long \\(pos=10, bytes=64\\)");
  const std::string Log = ReadFile(LogName);
  const std::string Expected =
      "\nSFasta::LogMe()\nFileName=" + FileName +
      "\nFileSize=128\nFilePos=10\nBufferSize=64\nBufferPos=0\nBufferBytes=10\n"
      "Label=NULL\nSeqLength=0\n";
  EXPECT_NE(Log.find(Expected), std::string::npos) << Log;
}

TEST_F(SFastaTest, LogMeShowsTheCurrentRecord) {
  const std::string LogName = Path("sf.log");
  SetLogFile(LogName);
  // After the first record, the whole 14-byte file sits in the 16777216-byte default window.
  // BufferPos 9 is just past ">a b\nACG\n", where the next record starts.
  const std::string FileName = WriteFile("in.fa", ">a b\nACG\n>c\nT\n");
  SFasta SF;
  SF.Open(FileName);
  SF.GetNextSeq();
  SF.LogMe();
  CloseLogFile();
  EXPECT_EQ(ReadFile(LogName),
            "\nSFasta::LogMe()\nFileName=" + FileName +
                "\nFileSize=14\nFilePos=14\nBufferSize=16777216\nBufferPos=9\nBufferBytes=14\n"
                "Label=a b\nSeqLength=3\n");
}

TEST_F(SFastaTest, IsNucleoGuess) {
  const std::string Protein = "MKVLAAGIVGLLLAQPSRDEFHWY";
  // Repeat returns exactly n characters, so each row's counts are letter counts; e.g. 280 plus 20
  // makes 300 letters.
  auto Repeat = [](const std::string &s, unsigned n) {
    std::string t;
    while (t.size() < n) t += s;
    return t.substr(0, n);
  };
  struct Row {
    const char *What;
    std::string Input;
    bool Expected;
  };
  // Only more than 90% nucleotide letters count as nucleotide: 280 of 300 passes, while 270 of 300
  // and 27 of 30 fail. In the 257 row the first record alone passes the sample limit, so the 5000
  // protein letters are never seen. With 256 they are seen and outweigh it.
  const std::vector<Row> Rows = {
      {"empty file", "", true},
      {"records without letters", ">a\n>b\n", true},
      {"protein", ">p\n" + Repeat(Protein, 500) + "\n", false},
      {"280 of 300 nucleotide letters", ">n\n" + Repeat("ACGT", 280) + Repeat("E", 20) + "\n",
       true},
      {"270 of 300 nucleotide letters", ">n\n" + Repeat("ACGT", 270) + Repeat("E", 30) + "\n",
       false},
      {"exactly 90% is not enough", ">n\n" + Repeat("ACGT", 27) + Repeat("E", 3) + "\n", false},
      {"N counts as nucleotide", ">n\n" + Repeat("N", 300) + "\n", true},
      // The sample is whole records until more than 256 letters were seen.
      {"257 letters end the sample",
       ">a\n" + Repeat("acgu", 257) + "\n>p\n" + Repeat(Protein, 5000) + "\n", true},
      {"256 letters do not", ">a\n" + Repeat("acgu", 256) + "\n>p\n" + Repeat(Protein, 5000) + "\n",
       false},
  };
  for (const Row &r : Rows) {
    SFasta SF;
    SF.Open(WriteFile("in.fa", r.Input));
    EXPECT_EQ(SF.IsNucleo(), r.Expected) << r.What;
  }
}

TEST_F(SFastaTest, IsNucleoRewindsToTheFirstRecord) {
  // The guess reads ahead, yet progress returns to 0 and all three records still come. This holds
  // for a 9-byte window, which fits just ">a\nACGT\n" and the next '>', and for a 100-byte window
  // that holds the whole file.
  const std::string FileName = WriteFile("in.fa", ">a\nACGT\n>b\nGG\n>c\nT\n");
  const Records Expected = {{"a", "ACGT"}, {"b", "GG"}, {"c", "T"}};
  for (unsigned Window : {9u, 100u}) {
    SFasta SF(Window);
    SF.Open(FileName);
    EXPECT_TRUE(SF.IsNucleo());
    EXPECT_EQ(SF.GetPctDone(), 0.0);
    EXPECT_EQ(Show(ReadRecords(SF)), Show(Expected)) << "window " << Window;
  }
}

TEST_F(SFastaTest, IsNucleoOnlyAtTheStart) {
  const std::string FileName = WriteFile("in.fa", ">a\nACGT\n>b\nGG\n");
  // The guess is allowed only before the first record is read. Once a record has been read it ends
  // the process.
  auto Run = [&]() {
    SFasta SF;
    SF.Open(FileName);
    SF.GetNextSeq();
    SF.IsNucleo();
  };
  EXPECT_EXIT(Run(), ::testing::ExitedWithCode(1), "SFasta::IsNucleo, not at BOF");
}

TEST_F(SFastaTest, PctDoneAndReopen) {
  const std::string Input = ">a\nAAAA\n>b\nCC\n";
  const std::string FileName = WriteFile("in.fa", Input);
  SFasta SF;
  EXPECT_EQ(SF.GetPctDone(), 0.0);
  SF.Open(FileName);
  EXPECT_EQ(SF.GetPctDone(), 0.0);
  SF.GetNextSeq();
  // The first record ">a\nAAAA\n" is 8 of the 14 input bytes.
  EXPECT_DOUBLE_EQ(SF.GetPctDone(), 8.0 * 100.0 / double(Input.size()));
  SF.GetNextSeq();
  EXPECT_DOUBLE_EQ(SF.GetPctDone(), 100.0);
  // Once the end is reached, both GetNextSeq and GetLabel return null.
  EXPECT_EQ(SF.GetNextSeq(), nullptr);
  EXPECT_EQ(SF.GetLabel(), nullptr);

  // Open on an open reader starts over.
  SF.Open(FileName);
  EXPECT_EQ(Show(ReadRecords(SF)), Show({{"a", "AAAA"}, {"b", "CC"}}));
  // After Close the file name is empty and reading returns null.
  SF.Close();
  EXPECT_EQ(SF.GetFileName(), "");
  EXPECT_EQ(SF.GetNextSeq(), nullptr);
}

// The program's own window: 10 MiB of one record fits, 20 MiB does not, and
// 40 MiB of short records take three windows and come back whole.
TEST_F(SFastaTest, SixteenMebibyteWindow) {
  {
    // 10u << 20 is 10 MiB of letters, which fits the 16777216-byte default window. The 20 MiB
    // record below does not fit.
    const std::string Seq(10u << 20, 'A');
    const Records r = ReadRecords(WriteFile("ten.fa", ">ten\n" + Seq + "\n"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second.size(), Seq.size());
  }
  {
    const std::string FileName =
        WriteFile("twenty.fa", ">twenty\n" + std::string(20u << 20, 'A') + "\n");
    EXPECT_EXIT(ReadRecords(FileName), ::testing::ExitedWithCode(1),
                "Sequence too long \\(pos=0, bytes=16777216\\)");
  }
  {
    std::string Input;
    Input.reserve(41u << 20);
    unsigned Count = 0;
    // Records are added until the input reaches 40 MiB. Record i has 100 + i % 301 letters of one
    // base, so each record can be checked from its index alone.
    while (Input.size() < (40u << 20)) {
      Input += ">r" + std::to_string(Count) + " x>y\n" +
               std::string(100 + Count % 301, "ACGT"[Count % 4]) + "\n";
      ++Count;
    }
    SFasta SF;
    SF.Open(WriteFile("forty.fa", Input));
    unsigned Got = 0;
    bool AllRight = true;
    // All records feed one flag, so a failure gives a single expectation rather than one per
    // record.
    while (const byte *Seq = SF.GetNextSeq()) {
      AllRight = AllRight && SF.GetLabel() == "r" + std::to_string(Got) + " x>y" &&
                 SF.GetSeqLength() == 100 + Got % 301 && Seq[0] == "ACGT"[Got % 4];
      ++Got;
    }
    EXPECT_TRUE(AllRight);
    EXPECT_EQ(Got, Count);
    EXPECT_DOUBLE_EQ(SF.GetPctDone(), 100.0);
  }
}
