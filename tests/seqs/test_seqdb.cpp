/*
 * Checks SeqDB, which loads a whole FASTA file and then hands out each record by index as label,
 * letters and length. A grammar table pins how line ends, tabs, --trunclabels, white space and '>'
 * in odd places are read. Other checks cover an empty file, a second load, inputs that end the
 * process, warnings for non-printing bytes, index asserts, wrapping at 80 letters on output, and
 * the nucleotide guess. LoadRecords and Show turn a file into one string, so a failing row prints
 * every label and letter escaped.
 */
#include "seqs/seqdb.h"

#include "seqs_test_util.h"

#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Records;

// A fresh SeqDB is made on each call, so each load is judged on its own. The caller sets
// opt_trunclabels beforehand.
Records LoadRecords(const std::string &FileName) {
  SeqDB DB;
  DB.FromFasta(FileName);
  Records r;
  for (unsigned i = 0; i < DB.GetSeqCount(); ++i)
    r.emplace_back(DB.GetLabel(i), std::string((const char *)DB.GetSeq(i), DB.GetSeqLength(i)));
  return r;
}

// Brackets and a bar around each escaped label and its letters make empty fields and record bounds
// visible, e.g. [a|AC][b|GT].
std::string Show(const Records &r) {
  std::string s;
  for (const auto &Rec : r) s += "[" + Escaped(Rec.first) + "|" + Escaped(Rec.second) + "]";
  return s;
}

struct GrammarRow {
  const char *What;
  std::string Input;
  bool TruncLabels;
  Records Expected;
};

}  // namespace

class SeqDBTest : public SeqsTest {};

TEST_F(SeqDBTest, GrammarTable) {
  // A lone CR ends the label, and the rest of that line joins the letters, giving bcAC. Every tab
  // in a label becomes a space. A '>' in the middle of a letter line starts a new record, but a
  // '>' inside a label does not.
  const std::vector<GrammarRow> Rows = {
      {"crlf line ends", ">a\r\nACGT\r\n", false, {{"a", "ACGT"}}},
      {"tab becomes space", ">x y\tz\nAC GT\n", false, {{"x y z", "ACGT"}}},
      {"trunclabels cuts at space", ">x y\tz\nAC GT\n", true, {{"x", "ACGT"}}},
      {"trunclabels cuts at tab", ">x\ty z\nAC\n", true, {{"x", "AC"}}},
      {"trunclabels with crlf", ">ab\r\nAC\r\n", true, {{"ab", "AC"}}},
      {"every tab becomes space", ">a\tb\tc\nA\n", false, {{"a b c", "A"}}},
      {"header in the middle of a line", ">a\nAC>b\nGT\n", false, {{"a", "AC"}, {"b", "GT"}}},
      {"letters kept as written", ">a\nacgT-.*9\n", false, {{"a", "acgT-.*9"}}},
      {"empty label", ">\nAC\n", false, {{"", "AC"}}},
      {"carriage return ends the label", ">a\rbc\nAC\n", false, {{"a", "bcAC"}}},
      {"no newline after last letters", ">a\nACGT", false, {{"a", "ACGT"}}},
      {"white space between letters", ">a\n A C\tG\vT\f\n\n", false, {{"a", "ACGT"}}},
      {"'>' inside a label", ">a>b\nAC\n", false, {{"a>b", "AC"}}},
      {"repeated labels", ">a\nA\n>a\nCC\n", false, {{"a", "A"}, {"a", "CC"}}},
      {"blank lines between records", ">a\nA\n\n\n>b\nC\n", false, {{"a", "A"}, {"b", "C"}}},
      {"letters over several lines", ">a\nAC\nGT\nN\n", false, {{"a", "ACGTN"}}},
  };
  for (const GrammarRow &Row : Rows) {
    // opt_trunclabels is global, so it is set on every row or the previous row's value would carry
    // over.
    opt_trunclabels = Row.TruncLabels;
    const std::string FileName = WriteFile("in.fa", Row.Input);
    EXPECT_EQ(Show(LoadRecords(FileName)), Show(Row.Expected)) << Row.What;
  }
}

// An empty file loads zero records without error and is guessed to be nucleotide.
TEST_F(SeqDBTest, EmptyFileIsAnEmptySet) {
  SeqDB DB;
  DB.FromFasta(WriteFile("empty.fa", ""));
  EXPECT_EQ(DB.GetSeqCount(), 0u);
  EXPECT_TRUE(DB.IsNucleo());
}

// The second load drops the first file's two records rather than adding to them.
TEST_F(SeqDBTest, SecondLoadReplacesTheFirst) {
  SeqDB DB;
  DB.FromFasta(WriteFile("one.fa", ">a\nA\n>b\nC\n"));
  DB.FromFasta(WriteFile("two.fa", ">c\nGGG\n"));
  ASSERT_EQ(DB.GetSeqCount(), 1u);
  EXPECT_STREQ(DB.GetLabel(0), "c");
  EXPECT_EQ(DB.GetSeqLength(0), 3u);
}

// A file must start with '>'. A leading space or newline fails the format check, and '<' gets its
// own message. Every header needs at least one letter after it, so two headers in a row, a
// trailing header, or letters made only of white space end with "Empty sequence".
TEST_F(SeqDBTest, FatalInputs) {
  struct Row {
    const char *What;
    std::string Input;
    const char *Message;
  };
  const std::vector<Row> Rows = {
      {"leading space", " >a\nA\n", "File '.*in.fa' is not FASTA or DFA format"},
      {"leading newline", "\n>a\nA\n", "File '.*in.fa' is not FASTA or DFA format"},
      {"binary",
       std::string("\x7f"
                   "ELF\x01\x00",
                   6),
       "File '.*in.fa' is not FASTA or FASTQ \\(expected '>' or '@' at its start, found "
       "\"\\\\x7fE"},
      {"begins with <", "<a\nA\n", "Invalid sequence data, expected '>' but got '<'"},
      {"two headers in a row", ">a\n>b\nAC\n", "Empty sequence in '"},
      {"last header without newline", ">a\nAC\n>b", "Empty sequence in '"},
      {"last header with newline", ">a\nAC\n>b\n", "Empty sequence in '"},
      {"header only", ">a", "Empty sequence in '"},
      {"letters only white space", ">a\n \t\r\n", "Empty sequence in '"},
  };
  for (const Row &r : Rows) {
    const std::string FileName = WriteFile("in.fa", r.Input);
    EXPECT_EXIT(LoadRecords(FileName), ::testing::ExitedWithCode(1), r.Message) << r.What;
  }
}

// The message shows only the first 32 characters of the path. The pattern ends with the closing
// quote and a newline, so nothing may follow the cut.
TEST_F(SeqDBTest, EmptySequenceNamesAtMost32CharactersOfTheFile) {
  const std::string FileName = WriteFile("a_rather_long_file_name_for_this_test.fa", ">a\n>b\nA\n");
  ASSERT_GT(FileName.size(), 32u);
  const std::string Shown = FileName.substr(0, 32);
  EXPECT_EXIT(LoadRecords(FileName), ::testing::ExitedWithCode(1),
              "Empty sequence in '" + Shown + "'\n");
}

// A path that does not exist and a folder both end the process with exit code 1. The folder fails
// at open with errno 21.
TEST_F(SeqDBTest, MissingFileAndDirectoryAreFatal) {
  EXPECT_EXIT(LoadRecords(Path("nope.fa")), ::testing::ExitedWithCode(1),
              "ReadAllStdioFile:Cannot open .*nope.fa");
  EXPECT_EXIT(LoadRecords(m_Dir), ::testing::ExitedWithCode(1),
              "Cannot open .*, errno=21 Is a directory");
}

// The 11 bytes hold the three non-printing bytes 0x01, 0x00 and 0xff. The length is given
// explicitly because of the NUL. Each byte is dropped from the letters and warned about once, in
// input order.
TEST_F(SeqDBTest, NonPrintingBytesAreDroppedWithOneWarningEach) {
  const std::string FileName = WriteFile("np.fa", std::string(">a\nA\x01"
                                                              "C\x00G\xffT\n",
                                                              11));
  testing::internal::CaptureStderr();
  const Records r = LoadRecords(FileName);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Show(r), Show({{"a", "ACGT"}}));
  EXPECT_EQ(Err,
            "\nWARNING: non-printing byte 0x01 ignored in sequence\n"
            "\nWARNING: non-printing byte 0x00 ignored in sequence\n"
            "\nWARNING: non-printing byte 0xff ignored in sequence\n");
}

// Each accessor checks the index against its own vector. Index 1 on a one-record set must fail
// that assert and exit with code 1.
TEST_F(SeqDBTest, AccessorsAssertTheIndex) {
  SeqDB DB;
  DB.FromFasta(WriteFile("one.fa", ">a\nA\n"));
  EXPECT_EXIT(DB.GetSeq(1), ::testing::ExitedWithCode(1),
              "seqdb\\(35\\) assert failed: SeqIndex < SIZE\\(m_Seqs\\)");
  EXPECT_EXIT(DB.GetLabel(1), ::testing::ExitedWithCode(1),
              "seqdb\\(41\\) assert failed: SeqIndex < SIZE\\(m_Labels\\)");
  EXPECT_EXIT(DB.GetSeqLength(1), ::testing::ExitedWithCode(1),
              "seqdb\\(53\\) assert failed: SeqIndex < SIZE\\(m_Lengths\\)");
  EXPECT_EXIT(DB.SeqToFasta(stdout, 1), ::testing::ExitedWithCode(1),
              "seqdb\\(192\\) assert failed: SeqIndex < SIZE\\(m_Seqs\\)");
}

// Output lines hold at most 80 letters: 81 letters leave one letter on a second line, and 200 give
// lines of 80, 80 and 40. The label "s x" is written back whole.
TEST_F(SeqDBTest, SeqToFastaWrapsAt80Letters) {
  struct Row {
    unsigned Length;
    std::vector<unsigned> LineLengths;
  };
  const std::vector<Row> Rows = {{1, {1}},      {79, {79}},      {80, {80}},
                                 {81, {80, 1}}, {160, {80, 80}}, {200, {80, 80, 40}}};
  for (const Row &r : Rows) {
    // Distinct letters per position show that nothing is lost or reordered.
    std::string Letters;
    for (unsigned i = 0; i < r.Length; ++i) Letters += "acgtACGT"[i % 8];
    SeqDB DB;
    DB.FromFasta(WriteFile("in.fa", ">s x\n" + Letters + "\n"));
    const std::string OutName = Path("out.fa");
    FILE *f = CreateStdioFile(OutName);
    DB.SeqToFasta(f, 0);
    CloseStdioFile(f);

    std::string Expected = ">s x\n";
    unsigned Pos = 0;
    for (unsigned n : r.LineLengths) {
      Expected += Letters.substr(Pos, n) + "\n";
      Pos += n;
    }
    EXPECT_EQ(ReadFile(OutName), Expected) << "length " << r.Length;
  }
}

TEST_F(SeqDBTest, IsNucleoGuess) {
  struct Row {
    const char *What;
    std::string Input;
    bool Expected;
  };
  const std::string Protein = "MKVLAAGIVGLLLAQPSRDEFHWY";
  // A single E gives protein, while a record of only N and lowercase letters with u still count as
  // nucleotide.
  const std::vector<Row> Rows = {
      {"nucleotides", ">a\nACGTACGTTGCA\n>b\nacgun\n", true},
      {"protein", ">p\n" + Protein + Protein + "\n>q\n" + Protein + "\n", false},
      {"all N", ">n\nNNNNNNNNNN\n", true},
      {"one letter", ">x\nE\n", false},
  };
  for (const Row &r : Rows) {
    SeqDB DB;
    DB.FromFasta(WriteFile("in.fa", r.Input));
    EXPECT_EQ(DB.IsNucleo(), r.Expected) << r.What;
  }
}
