/*
 * Table tests of the label-field helpers. GetSize, GetAbundance, StripSize and SetSize read,
 * remove and replace a ;size= field, and GetSample reads a ;sample= field. CheckSampleName checks
 * sample names, and AddSizes adds two sizes. Each refused input must end the process with exit
 * code 1 and a message matching a regular expression, which EXPECT_EXIT checks in a child process.
 */
#include "seqs/abundance.h"

#include "seqs_test_util.h"

#include <vector>

class AbundanceTest : public SeqsTest {};

TEST_F(AbundanceTest, SizeFieldTable) {
  struct Row {
    const char *Label;
    bool Has;
    uint64 Size;
    const char *Stripped;
    const char *Set7;  // SetSize(Label, 7)
  };
  // A field counts only after a ';', so a label that begins with size= or holds xsize= has none.
  // Without a field the size is 1, and SetSize appends ;size= without doubling a trailing ';'.
  // Leading zeros parse ("007" is 7), and 2^64 - 1 is accepted.
  const std::vector<Row> Rows = {
      {"r1", false, 1, "r1", "r1;size=7"},
      {"r1;", false, 1, "r1;", "r1;size=7"},
      {"r1;size=12", true, 12, "r1", "r1;size=7"},
      {"r1;size=12;", true, 12, "r1;", "r1;size=7;"},
      {"r1;size=3;sample=a", true, 3, "r1;sample=a", "r1;size=7;sample=a"},
      {"r1;sample=a;size=3", true, 3, "r1;sample=a", "r1;sample=a;size=7"},
      {"r1;size=007", true, 7, "r1", "r1;size=7"},
      {"r1;size=18446744073709551615", true, UINT64_MAX, "r1", "r1;size=7"},
      {"size=5", false, 1, "size=5", "size=5;size=7"},  // the name is not a field
      {"r1;xsize=5", false, 1, "r1;xsize=5", "r1;xsize=5;size=7"},
      {"r1 desc;size=4", true, 4, "r1 desc", "r1 desc;size=7"},
      {"", false, 1, "", ";size=7"},
  };
  for (const Row &r : Rows) {
    // Size starts at 0, so the rows show that GetSize sets it to 1 even when it finds no field.
    uint64 Size = 0;
    EXPECT_EQ(GetSize(std::string(r.Label), Size), r.Has) << r.Label;
    EXPECT_EQ(Size, r.Size) << r.Label;
    EXPECT_EQ(GetAbundance(r.Label), r.Size) << r.Label;
    EXPECT_EQ(StripSize(r.Label), r.Stripped) << r.Label;
    EXPECT_EQ(SetSize(r.Label, 7), r.Set7) << r.Label;
  }
}

TEST_F(AbundanceTest, RefusedSizesTable) {
  struct Row {
    const char *Label;
    const char *Message;  // regular expression on standard error
  };
  // Empty sizes, zero (even written 000), a sign, a trailing space, values past 2^64 - 1 and a
  // repeated field are each fatal, and the message names the label.
  const std::vector<Row> Rows = {
      {"r1;size=", "Empty ;size= in label: r1;size="},
      {"r1;size=;x", "Empty ;size="},
      {"r1;size=0", "size=0 in label: r1;size=0"},
      {"r1;size=000", "size=0 in label"},
      {"r1;size=12x", "not a whole number.*r1;size=12x"},
      {"r1;size=-3", "not a whole number"},
      {"r1;size=+3", "not a whole number"},
      {"r1;size=3 ", "not a whole number"},
      {"r1;size=18446744073709551616", "too large.*r1;size=18446744073709551616"},
      {"r1;size=99999999999999999999999", "too large"},
      {"r1;size=2;size=2", "two size fields: r1;size=2;size=2"},
  };
  for (const Row &r : Rows) {
    uint64 Size = 0;
    EXPECT_EXIT(GetSize(r.Label, Size), ::testing::ExitedWithCode(1), r.Message) << r.Label;
  }
}

TEST_F(AbundanceTest, SampleFieldTable) {
  struct Row {
    const char *Label;
    bool Has;
    const char *Sample;
  };
  const std::vector<Row> Rows = {
      {"r1", false, ""},
      {"r1;size=3", false, ""},
      {"r1;sample=gut3", true, "gut3"},
      {"r1;size=3;sample=gut 3;", true, "gut 3"},
      {"sample=a", false, ""},
  };
  for (const Row &r : Rows) {
    // Sample starts as "stale", so the rows show that GetSample clears it when the label has no
    // field.
    std::string Sample = "stale";
    EXPECT_EQ(GetSample(std::string(r.Label), Sample), r.Has) << r.Label;
    EXPECT_EQ(Sample, r.Sample) << r.Label;
  }
}

TEST_F(AbundanceTest, RefusedSamplesTable) {
  struct Row {
    const char *Label;
    const char *Message;
  };
  const std::vector<Row> Rows = {
      {"r1;sample=", "Empty ;sample= in label: r1;sample="},
      {"r1;sample=a\tb", "Sample name with a tab in label"},
      {"r1;sample=a;sample=b", "two sample fields"},
  };
  for (const Row &r : Rows) {
    std::string Sample;
    EXPECT_EXIT(GetSample(r.Label, Sample), ::testing::ExitedWithCode(1), r.Message) << r.Label;
  }
  // The second argument is named in the message in parentheses. A name with a space is accepted
  // and returns.
  EXPECT_EXIT(CheckSampleName("a\tb", "--sample"), ::testing::ExitedWithCode(1),
              "Sample name with a tab \\(--sample\\)");
  EXPECT_EXIT(CheckSampleName("", "--sample"), ::testing::ExitedWithCode(1), "Empty sample name");
  CheckSampleName("gut 3", "--sample");
}

TEST_F(AbundanceTest, SizeSums) {
  EXPECT_EQ(AddSizes(2, 3, "x"), 5u);
  // A sum may reach 2^64 - 1 exactly; one more is fatal and names the label passed as the third
  // argument.
  EXPECT_EQ(AddSizes(UINT64_MAX - 1, 1, "x"), UINT64_MAX);
  EXPECT_EXIT(AddSizes(UINT64_MAX, 1, "r9"), ::testing::ExitedWithCode(1), "passes 2\\^64 - 1 at label: r9");
}
