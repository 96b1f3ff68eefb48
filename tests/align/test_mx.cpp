/*
 * Tests the Mx<T> matrices built on MxBase: how storage grows, the byte and allocation counters,
 * cell text, lookup of live matrices by name, and the log dumps. Counters such as m_AllocCount and
 * m_TotalBytes are static and shared by every matrix in the process, so tests take snapshots and
 * compare differences. Each Alloc call sets the logical size; storage is only replaced when a side
 * exceeds what was allocated, and stays square with a margin.
 */
#include "align_test_util.h"

#include "align/mx.h"
#include "seqs/seqdb.h"

class MxTest : public AlignTest {};

// Snapshot of the process-wide counters, taken before a test so that later checks see only its own
// calls.
struct Counts {
  unsigned Allocs, Zero, Grows;
  static Counts Now() {
    return {MxBase::m_AllocCount, MxBase::m_ZeroAllocCount, MxBase::m_GrowAllocCount};
  }
};

TEST_F(MxTest, SquareGrowthWithMargin) {
  Mx<float> m;
  const Counts c0 = Counts::Now();
  const double Bytes0 = MxBase::m_TotalBytes;

  // The first Alloc on empty storage counts as a zero alloc and reserves a 117 x 117 square, the
  // larger side 101 plus 16; the second request fits, so it counts as an alloc but not a grow.
  m.Alloc("T1", 101, 51);
  m.Alloc("T1", 51, 101);
  EXPECT_EQ(m.m_AllocatedRowCount, 117u);
  EXPECT_EQ(m.m_AllocatedColCount, 117u);
  EXPECT_EQ(MxBase::m_AllocCount - c0.Allocs, 2u);
  EXPECT_EQ(MxBase::m_ZeroAllocCount - c0.Zero, 1u);
  EXPECT_EQ(MxBase::m_GrowAllocCount - c0.Grows, 0u);
  EXPECT_EQ(m.m_RowCount, 51u);
  EXPECT_EQ(m.m_ColCount, 101u);

  {
    LogCapture Cap;
    g_LogMemGrows = true;
    // 200 rows exceed 117, so storage grows to 200 + 16 = 216 square; the old size was 117 * 117 *
    // 4 + 117 * 8 = 55692 bytes (55.7kb), the new 216 * 216 * 4 + 216 * 8 = 188352 bytes
    // (188.4kb).
    m.Alloc("T1", 200, 10);
    g_LogMemGrows = false;
    EXPECT_EQ(Cap.Text(),
              "MxBase::Alloc grow T1 117 x 117 -> 200 x 10, 55.7kb bytes\n"
              "MxBase::AllocData(216,216) 188.4kb bytes, Name=T1\n");
  }
  EXPECT_EQ(m.m_AllocatedRowCount, 216u);
  EXPECT_EQ(m.m_AllocatedColCount, 216u);
  EXPECT_EQ(MxBase::m_GrowAllocCount - c0.Grows, 1u);
  // Bytes are the cells at the element size plus one 8-byte row pointer per allocated row.
  EXPECT_EQ(m.GetBytes(), 216.0 * 216 * 4 + 216 * 8);
  EXPECT_EQ(MxBase::m_TotalBytes - Bytes0, 216.0 * 216 * 4 + 216 * 8);
  EXPECT_GE(MxBase::m_MaxTotalBytes, MxBase::m_TotalBytes);

  // A smaller problem keeps the storage.
  float **Before = m.m_Data;
  // Fits in the 216 square, so the row pointers stay put and only the logical counts change, which
  // LogMe shows as used/allocated.
  m.Alloc("T1", 10, 12);
  EXPECT_EQ(m.m_Data, Before);
  EXPECT_EQ(MxBase::m_GrowAllocCount - c0.Grows, 1u);
  LogCapture Cap;
  m.LogMe(false);
  EXPECT_NE(Cap.Text().find("T1("), std::string::npos);
  EXPECT_NE(Cap.Text().find(") Rows 10/216, Cols 12/216\n"), std::string::npos);
}

TEST_F(MxTest, ByteCountsPerElementType) {
  Mx<unsigned char> b;
  Mx<bool> f;
  b.Alloc("TB", 4, 4);
  f.Alloc("Mask", 4, 4);
  EXPECT_EQ(b.GetTypeSize(), 1u);
  EXPECT_EQ(f.GetTypeSize(), 1u);
  // A 4 x 4 request reserves 20 x 20 one-byte cells plus 20 row pointers: 400 + 160 = 560 bytes.
  EXPECT_EQ(b.GetBytes(), 20.0 * 20 + 20 * 8);
}

TEST_F(MxTest, CellText) {
  Mx<float> m;
  m.Alloc("Cells", 1, 8);
  // Cells print 12 characters wide: -9e9 prints as *, 0 as ., 8e8 as ?, 123456 and -4e9 in
  // exponent form, and -100000 in fixed form even though that needs 13 characters.
  const float Values[] = {-9e9f, 0, 123456, 8e8f, 1.5f, -100000, -4e9f, 2e-7f};
  const char *Want[] = {"           *", "           .",  "   1.235e+05", "           ?",
                        "     1.50000", "-100000.00000", "      -4e+09", "     0.00000"};
  for (unsigned j = 0; j < 8; ++j) {
    m.m_Data[0][j] = Values[j];
    EXPECT_STREQ(m.GetAsStr(0, j), Want[j]) << "value " << Values[j];
  }
  Mx<bool> b;
  b.Alloc("Flags", 1, 2);
  b.m_Data[0][0] = true;
  b.m_Data[0][1] = false;
  EXPECT_STREQ(b.GetAsStr(0, 0), "T");
  EXPECT_STREQ(b.GetAsStr(0, 1), "F");
  Mx<unsigned char> c;
  c.Alloc("Letters", 1, 1);
  c.m_Data[0][0] = 'D';
  EXPECT_STREQ(c.GetAsStr(0, 0), "D");
}

TEST_F(MxTest, RegistryLookups) {
  Mx<float> f;
  Mx<unsigned char> c;
  Mx<double> d;
  f.Alloc("RegF", 2, 2);
  c.Alloc("RegC", 2, 2);
  d.Alloc("RegD", 2, 2);
  // Lookup is by exact name, so a trailing space is not found; the typed getters assert that the
  // element size matches, and any failure exits with code 1.
  EXPECT_EQ(MxBase::Get("RegF"), &f);
  EXPECT_EQ(MxBase::GetFloatRows("RegF"), f.m_Data);
  EXPECT_EQ(MxBase::GetCharRows("RegC"), (char **)c.m_Data);
  EXPECT_EQ(MxBase::GetDoubleRows("RegD"), d.m_Data);
  EXPECT_EXIT(MxBase::Get("RegF "), ::testing::ExitedWithCode(1),
              "MxBase::Get\\(RegF \\), not found");
  EXPECT_EXIT(MxBase::GetFloatRows("RegC"), ::testing::ExitedWithCode(1),
              "mx\\([0-9]+\\) assert failed: m->GetTypeSize\\(\\) == sizeof\\(float\\)");
  EXPECT_EXIT(MxBase::GetDoubleRows("RegF"), ::testing::ExitedWithCode(1),
              "assert failed: m->GetTypeSize\\(\\) == sizeof\\(double\\)");

  // A destroyed matrix leaves the registry.
  {
    // The registry entry lives only as long as the matrix; its destructor removes the name.
    Mx<float> Temp;
    Temp.Alloc("RegTemp", 1, 1);
    EXPECT_EQ(MxBase::Get("RegTemp"), &Temp);
  }
  EXPECT_EXIT(MxBase::Get("RegTemp"), ::testing::ExitedWithCode(1), "not found");
}

TEST_F(MxTest, LogCountsFormat) {
  LogCapture Cap;
  MxBase::LogCounts();
  char Want[512];
  // The counters are read after LogCounts ran, so the expected header matches what it printed; the
  // byte lines are only searched for, as their values depend on earlier tests.
  snprintf(Want, sizeof(Want),
           "\nMxBase::LogCounts()\n"
           "      What           N\n"
           "----------  ----------\n"
           "    Allocs  %10u\n"
           "ZeroAllocs  %10u\n"
           "     Grows  %10u\n",
           MxBase::m_AllocCount, MxBase::m_ZeroAllocCount, MxBase::m_GrowAllocCount);
  std::string Text = Cap.Text();
  EXPECT_EQ(Text.substr(0, strlen(Want)), Want);
  EXPECT_NE(Text.find("\n     Bytes  "), std::string::npos);
  EXPECT_NE(Text.find("\n Max bytes  "), std::string::npos);
}

TEST_F(MxTest, LogMeSubstitutionMatrix) {
  // Building the nucleotide parameters is what makes the matrix named NUCMX available to the
  // lookup below.
  AlnParams AP = MakeParams(true);
  (void)AP;
  LogCapture Cap;
  MxBase::Get("NUCMX")->LogMe();
  const std::string Text = Cap.Text();
  const std::string Pad(12, ' ');
  EXPECT_NE(
      Text.find("// Alphabet=ACGT\n//      " + Pad + "A" + Pad + "C" + Pad + "G" + Pad + "T\n"),
      std::string::npos)
      << Text;
  EXPECT_NE(Text.find("/* A */ {     2.00000,    -1.00000,    -1.00000,    -1.00000,},  // A\n"),
            std::string::npos)
      << Text;
}

TEST_F(MxTest, LogMeWithSequenceLabels) {
  // Two sequences label the rows (A) and columns (B).
  WriteFile("two.fa", ">first\nAC\n>second\nG\n");
  SeqDB DB;
  DB.FromFasta("two.fa");

  Mx<unsigned char> m;
  // With a database and ids, rows carry the letters of sequence 0 and columns those of sequence 1,
  // each after an unlabelled row or column 0; the row count must be at least the length of
  // sequence 0 plus 1.
  m.Alloc("Labelled", 3, 2, &DB, 0, 1);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 2; ++j) m.m_Data[i][j] = byte('a' + i * 2 + j);
  LogCapture Cap;
  m.LogMe();
  const std::string Text = Cap.Text();
  const std::string Want =
      ", A=first, B=second\n"
      "        G\n"
      "       01\n"
      "     0 ab\n"
      "A    1 cd\n"
      "C    2 ef\n";
  ASSERT_GE(Text.size(), Want.size());
  EXPECT_EQ(Text.substr(Text.size() - Want.size()), Want);

  // Two rows cannot hold the two-letter sequence "AC" plus its leading row, so the assert exits.
  EXPECT_EXIT(m.Alloc("Labelled", 2, 2, &DB, 0, 1), ::testing::ExitedWithCode(1),
              "assert failed: RowCount >= DB->GetSeqLength\\(IdA\\) \\+ 1");
}
