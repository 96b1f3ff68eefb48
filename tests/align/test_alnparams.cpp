/*
 * Checks AlnParams and the alphabet tables its Init leaves behind. This covers the gap-penalty
 * text parser ParseGapStr and its fatal errors, the default penalties per alphabet, the BLOSUM62
 * and nucleotide matrices, and the letter and complement tables with RevComp. It also covers how
 * InitFromSegPair swaps terminal for interior penalties and which short form LogMe writes. Each
 * test starts from default options through AlignTest, and NucleotideMatrix puts the default match
 * and mismatch back after changing them.
 */
#include "align_test_util.h"

#include "align/alnparams.h"
#include "align/mx.h"

#include <regex>

class AlnParamsTest : public AlignTest {};

// Marks fields a text leaves alone; no text in the rows below sets 99.
static const float Unset = 99;

struct GapRow {
  const char *Text;
  float QI, QL, QR, TI, TL, TR;  // expected stored values
};

TEST_F(AlnParamsTest, GapTextsSelectSequencesAndPositions) {
  const float X = Unset;
  // Each row lists the six stored values after the text is parsed into fields preset to Unset.
  // Values are stored negated, and Q and T pick the sequence (both when neither is named). I, L, R
  // and E (L and R) pick positions (all when none is named). Letters may sit on either side of or
  // among the digits ("1I7" is 17), a later piece overrides an earlier one ("5/6I"), and * gives
  // -9e9.
  const GapRow Rows[] = {
      {"", X, X, X, X, X, X},
      {"17I/0.5E", -17, -0.5f, -0.5f, -17, -0.5f, -0.5f},
      {"17I/0.5L/0.4R", -17, -0.5f, -0.4f, -17, -0.5f, -0.4f},
      {"1QL/2QR/3QI/4TL/5TR/6TI", -3, -1, -2, -6, -4, -5},
      {".1QL/.2QR/.3QI/.4TL/.5TR/.6TI", -0.3f, -0.1f, -0.2f, -0.6f, -0.4f, -0.5f},
      {"1Q/2T", -1, -1, -1, -2, -2, -2},
      {"3", -3, -3, -3, -3, -3, -3},
      {"0.5QE", X, -0.5f, -0.5f, X, X, X},
      {"0.5L", X, -0.5f, X, X, -0.5f, X},
      {"2I", -2, X, X, -2, X, X},
      {"*I", -9e9f, X, X, -9e9f, X, X},
      {"I17", -17, X, X, -17, X, X},
      {"1I7", -17, X, X, -17, X, X},
      {"QT12.25", -12.25f, -12.25f, -12.25f, -12.25f, -12.25f, -12.25f},
      {"E3T", X, X, X, X, -3, -3},
      {"5/6I", -6, -5, -5, -6, -5, -5},
      {"7.", -7, -7, -7, -7, -7, -7},
      {"IR4Q", -4, X, -4, X, X, X},
  };
  for (const GapRow &r : Rows) {
    float QI = Unset, QL = Unset, QR = Unset, TI = Unset, TL = Unset, TR = Unset;
    ParseGapStr(r.Text, QI, QL, QR, TI, TL, TR);
    EXPECT_FLOAT_EQ(QI, r.QI) << "text '" << r.Text << "' QI";
    EXPECT_FLOAT_EQ(QL, r.QL) << "text '" << r.Text << "' QL";
    EXPECT_FLOAT_EQ(QR, r.QR) << "text '" << r.Text << "' QR";
    EXPECT_FLOAT_EQ(TI, r.TI) << "text '" << r.Text << "' TI";
    EXPECT_FLOAT_EQ(TL, r.TL) << "text '" << r.Text << "' TL";
    EXPECT_FLOAT_EQ(TR, r.TR) << "text '" << r.Text << "' TR";
  }
}

static std::string Quote(const std::string &s) {
  // Escapes regex metacharacters so that EXPECT_EXIT, which matches the output against a regular
  // expression, compares the message literally: '5*' becomes '5\*'.
  return std::regex_replace(s, std::regex(R"([.*()\[\]+?^$|{}\\])"), R"(\$&)");
}

TEST_F(AlnParamsTest, GapTextErrorsAreFatal) {
  struct {
    const char *Text;
    std::string Message;
  } Rows[] = {
      {"1I/", "Invalid gap penalty string, missing penalty '1I/'"},
      {"/1I", "Invalid gap penalty string, missing penalty '/1I'"},
      {"1//2", "Invalid gap penalty string, missing penalty '1//2'"},
      {"QI", "Invalid gap penalty string, missing penalty 'QI'"},
      {"1.2.3", "Invalid gap penalty (two decimal points) '1.2.3'"},
      {"1i", "Invalid char 'i' in gap penalty string '1i'"},
      {"1 I", "Invalid char ' ' in gap penalty string '1 I'"},
      {"-1", "Invalid char '-' in gap penalty string '-1'"},
      {"5*", "Invalid gap penalty (* in floating point number) '5*'"},
      {"*5", "Invalid gap penalty (* in floating point number) '*5'"},
      {"**", "Invalid gap penalty (* in floating point number) '**'"},
      {"1EL", "Invalid gap penalty string (E and L or R) '1EL'"},
      {"R1E", "Invalid gap penalty string (E and L or R) 'R1E'"},
  };
  for (auto &r : Rows) {
    float QI = 0, QL = 0, QR = 0, TI = 0, TL = 0, TR = 0;
    // Each text must end the process with exit code 1, printing the fatal-error banner followed by
    // its message.
    EXPECT_EXIT(ParseGapStr(r.Text, QI, QL, QR, TI, TL, TR), ::testing::ExitedWithCode(1),
                "---Fatal error---\n" + Quote(r.Message) + "\n")
        << "text '" << r.Text << "'";
  }
}

TEST_F(AlnParamsTest, DefaultsPerAlphabet) {
  for (bool Nucleo : {true, false}) {
    AlnParams AP = MakeParams(Nucleo);
    // Gap open is -10 for nucleotides and -17 for amino acids; extension is -1 and every terminal
    // penalty -0.5 for both.
    const float Open = Nucleo ? -10 : -17;
    EXPECT_EQ(AP.gA, Open);
    EXPECT_EQ(AP.gB, Open);
    EXPECT_EQ(AP.eA, -1);
    EXPECT_EQ(AP.eB, -1);
    for (float v : {AP.gAL, AP.gBL, AP.gAR, AP.gBR, AP.eAL, AP.eBL, AP.eAR, AP.eBR})
      EXPECT_EQ(v, -0.5f) << (Nucleo ? "nucleo" : "amino");
    EXPECT_TRUE(AP.SubstMx != nullptr);
  }
}

TEST_F(AlnParamsTest, InitAppliesOpenThenExtensionTexts) {
  // The open text sets query terminal opens to -0.5 and interior opens to -2. The extension text
  // then sets interior extensions to -1 and every terminal extension to -0.25.
  AlnParams AP = MakeParams(true, "0.5QE/2I", "1I/0.25E");
  EXPECT_EQ(AP.gA, -2);
  EXPECT_EQ(AP.gB, -2);
  EXPECT_EQ(AP.gAL, -0.5f);
  EXPECT_EQ(AP.gAR, -0.5f);
  EXPECT_EQ(AP.gBL, -0.5f);  // default, not named by the text
  EXPECT_EQ(AP.eA, -1);
  EXPECT_EQ(AP.eB, -1);
  for (float v : {AP.eAL, AP.eBL, AP.eAR, AP.eBR}) EXPECT_EQ(v, -0.25f);
}

TEST_F(AlnParamsTest, Blosum62ClassicTable) {
  AlnParams AP = MakeParams(false);
  float **S = AP.SubstMx;
  struct {
    char a, b;
    float Score;
  } Rows[] = {
      {'A', 'A', 4},  {'W', 'W', 11}, {'C', 'C', 9},  {'X', 'X', -1}, {'*', '*', 1}, {'*', 'A', -4},
      {'W', '*', -4}, {'N', 'B', 3},  {'Q', 'Z', 3},  {'B', 'Z', 1},  {'D', 'B', 4}, {'E', 'Z', 4},
      {'W', 'Z', -3}, {'A', 'X', 0},  {'C', 'X', -2}, {'P', 'X', -2}, {'H', 'Y', 2}, {'F', 'Y', 3},
      {'I', 'V', 3},  {'L', 'I', 2},  {'K', 'R', 2},  {'G', 'I', -4}, {'P', 'P', 7}, {'Y', 'Y', 7},
      {'H', 'H', 8},  {'U', 'U', 0},  {'O', 'A', 0},  {'J', 'L', 0},  {'-', '-', 0}, {'1', 'A', 0},
  };
  for (auto &r : Rows) {
    // Each pair is also checked with its first letter in lower case, on either side.
    EXPECT_EQ(S[byte(r.a)][byte(r.b)], r.Score) << r.a << "/" << r.b;
    EXPECT_EQ(S[byte(tolower(r.a))][byte(r.b)], r.Score) << r.a << "/" << r.b;
    EXPECT_EQ(S[byte(r.b)][byte(tolower(r.a))], r.Score) << r.a << "/" << r.b;
  }
  // Symmetric and blind to case over all bytes; only the 24 letters score.
  const std::string Letters = "ARNDCQEGHILKMFPSTWYVBZX*";
  // ASSERT stops at the first bad cell instead of reporting up to 65,536 of them.
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_EQ(S[a][b], S[b][a]) << a << "," << b;
      ASSERT_EQ(S[a][b], S[toupper(a)][toupper(b)]) << a << "," << b;
      if (S[a][b] != 0) {
        ASSERT_NE(Letters.find(char(toupper(a))), std::string::npos) << a;
        ASSERT_NE(Letters.find(char(toupper(b))), std::string::npos) << b;
      }
    }
  // m_Alpha lists the 24 scored letters in the matrix's own order.
  EXPECT_EQ(MxBase::Get("BLOSUM62")->m_Alpha, "*ACBEDGFIHKMLNQPSRTWVYXZ");
}

TEST_F(AlnParamsTest, NucleotideMatrix) {
  AlnParams AP = MakeParams(true);
  float **S = AP.SubstMx;
  struct {
    char a, b;
    float Score;
  } Rows[] = {
      {'A', 'A', 2},  {'a', 'A', 2},  {'U', 'U', 2},  {'u', 'U', 2},  {'T', 'U', -1},
      {'a', 'G', -1}, {'A', 'g', -1}, {'G', 'A', -1}, {'c', 't', -1}, {'N', 'N', 0},
      {'N', 'A', 0},  {'n', 'n', 0},  {'R', 'R', 0},  {'-', 'A', 0},
  };
  // U scores like T against itself (2), but T against U is a mismatch. N, other ambiguity codes
  // and the gap score 0.
  for (auto &r : Rows) EXPECT_EQ(S[byte(r.a)][byte(r.b)], r.Score) << r.a << "/" << r.b;
  EXPECT_EQ(MxBase::Get("NUCMX")->m_Alpha, "ACGT");

  // Scores come from --match and --mismatch when the matrix is built.
  BuildNucMx(3, -2.5f);
  // BuildNucMx rewrites the table AP.SubstMx points at, so S sees the new scores, with lower case
  // and U included.
  EXPECT_EQ(S['G']['g'], 3);
  EXPECT_EQ(S['G']['u'], -2.5f);
  EXPECT_EQ(S['N']['G'], 0);
  // Restores the default match 2 and mismatch -1 for later tests.
  BuildNucMx(2, -1);
}

TEST_F(AlnParamsTest, LetterTablesFollowTheLastInit) {
  // Amino, nucleotide and amino again: each Init leaves the tables of its
  // own alphabet, whatever came before.
  for (bool Nucleo : {false, true, false, true}) {
    // The result is dropped: only the global tables Init sets are checked.
    MakeParams(Nucleo);
    if (Nucleo) {
      EXPECT_STREQ(g_Alpha, "ACGT");
      EXPECT_EQ(g_AlphaSize, 4u);
      const char *Row = "AaCcGgTtUuNnX-";
      // A maps to 0, C to 1, G to 2, T and U to 3. N, X and the gap also map to 0, so the table
      // alone does not tell them from A.
      const unsigned Want[] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 0, 0, 0, 0};
      for (unsigned k = 0; Row[k]; ++k)
        EXPECT_EQ(g_CharToLetter[byte(Row[k])], Want[k]) << "nucleo " << Row[k];
    } else {
      EXPECT_STREQ(g_Alpha, "ACEDGFIHKMLNQPSRTWVY");
      EXPECT_EQ(g_AlphaSize, 20u);
      for (unsigned k = 0; k < 20; ++k) {
        EXPECT_EQ(g_CharToLetter[byte(g_Alpha[k])], k) << g_Alpha[k];
        EXPECT_EQ(g_CharToLetter[byte(tolower(g_Alpha[k]))], k) << g_Alpha[k];
      }
      // Ambiguity codes, rare amino acids, stop and gap all map to 0, the index of A.
      for (char c : std::string("XBZUuOJ*-"))
        EXPECT_EQ(g_CharToLetter[byte(c)], 0u) << "amino " << c;
    }
  }
}

TEST_F(AlnParamsTest, ComplementAndReverseComplement) {
  MakeParams(true);
  const std::string Src = "ACGTUNacgtunRx-";
  const std::string WantComp = "TGCAANtgcaanRx-";
  // U complements to A, case is kept, and N, R, x and the gap are unchanged.
  for (size_t k = 0; k < Src.size(); ++k)
    EXPECT_EQ(char(g_CharToCompChar[byte(Src[k])]), WantComp[k]) << Src[k];
  // Every other nonzero byte maps to itself; byte 0 is checked on its own.
  for (unsigned c = 1; c < 256; ++c) {
    if (std::string("ACGTUacgtu").find(char(c)) == std::string::npos) {
      EXPECT_EQ(g_CharToCompChar[c], c) << c;
    }
  }
  EXPECT_EQ(g_CharToCompChar[0], 0);

  struct {
    std::string Src, Want;
  } Rows[] = {
      {"", ""},
      {"A", "T"},
      {"ACCGTN", "NACGGT"},
      {"aaUc", "gAtt"},
  };
  for (auto &r : Rows) {
    // Prefilled with '?' so that a position RevComp does not write shows in the result. For
    // example, "aaUc" reversed is "cUaa", which complements to "gAtt".
    std::string Dst(r.Src.size(), '?');
    RevComp(Bytes(r.Src), unsigned(r.Src.size()), (byte *)Dst.data());
    EXPECT_EQ(Dst, r.Want) << r.Src;
  }
}

TEST_F(AlnParamsTest, InitFromSegPairKeepsTerminalsOnlyAtTrueEnds) {
  AlnParams AP = MakeParams(true, "1QL/2QR/3QI/4TL/5TR/6TI", "7QL/8QR/9QI/10TL/11TR/12TI");
  const std::string A(20, 'A'), B(30, 'C');
  SegPair SP = WholePair(A, B);
  AlnParams Out;

  AlnParams::InitFromSegPair(Out, AP, SP);
  // A pair covering both whole sequences leaves every byte of the parameters as it was.
  EXPECT_EQ(memcmp(&Out, &AP, sizeof(AP)), 0) << "whole pair unchanged";

  SP.LoA = 2;
  SP.SA = 10;
  SP.LoB = 5;
  SP.SB = 20;  // touches no end
  // Away from every end, each terminal penalty takes the interior value of its sequence: opens -3
  // for A and -6 for B, extensions -9 and -12.
  AlnParams::InitFromSegPair(Out, AP, SP);
  EXPECT_EQ(Out.SubstMx, AP.SubstMx);
  for (float v : {Out.gA, Out.gAL, Out.gAR}) EXPECT_EQ(v, -3);
  for (float v : {Out.gB, Out.gBL, Out.gBR}) EXPECT_EQ(v, -6);
  for (float v : {Out.eA, Out.eAL, Out.eAR}) EXPECT_EQ(v, -9);
  for (float v : {Out.eB, Out.eBL, Out.eBR}) EXPECT_EQ(v, -12);

  SP.LoA = 0;
  SP.SA = 10;
  SP.LoB = 5;
  SP.SB = 25;  // start of A, end of B
  // LoA 0 keeps A's left terminals (-1, -7), and LoB + SB = 30, B's length, keeps B's right ones
  // (-5, -11). The other two ends take interior values.
  AlnParams::InitFromSegPair(Out, AP, SP);
  EXPECT_EQ(Out.gAL, -1);
  EXPECT_EQ(Out.eAL, -7);
  EXPECT_EQ(Out.gAR, -3);
  EXPECT_EQ(Out.eAR, -9);
  EXPECT_EQ(Out.gBL, -6);
  EXPECT_EQ(Out.eBL, -12);
  EXPECT_EQ(Out.gBR, -5);
  EXPECT_EQ(Out.eBR, -11);
}

TEST_F(AlnParamsTest, LogMeNamesTheSmallestForm) {
  struct {
    bool Nucleo;
    const char *Open, *Ext;
    bool Is2, Is4;
    const char *Line;
  } Rows[] = {
      {true, "", "", false, true, "AlnParams(4) g=10.0 tg=0.5 e=1.0 te=0.5\n"},
      {false, "", "", false, true, "AlnParams(4) g=17.0 tg=0.5 e=1.0 te=0.5\n"},
      {true, "5", "2", true, true, "AlnParams(2) g=5.0 e=2.0\n"},
      {true, "1QL/2QR/3QI/4TL/5TR/6TI", "", false, false,
       "AlnParams(12) gA=-3.0 gB=-6.0 gAL=-1.0 gBL=-4.0 gAR=-2.0 gBR=-5.0 eA=-1.0 "
       "eB=-1.0 eAL=-0.5 eBL=-0.5 eAR=-0.5 eBR=-0.5\n"},
      {true, "3Q", "", false, false, nullptr},
  };
  for (auto &r : Rows) {
    // Defaults fit the four-value form. Open 5 with extension 2 also fits the two-value form and
    // is logged as that, with magnitudes. Six different opens log all twelve signed values. "3Q"
    // sets only the query's opens, so it fits neither form and its line is not checked.
    AlnParams AP = MakeParams(r.Nucleo, r.Open, r.Ext);
    EXPECT_EQ(AP.Is2(), r.Is2) << r.Open;
    EXPECT_EQ(AP.Is4(), r.Is4) << r.Open;
    if (r.Line == nullptr) continue;
    // LogCapture collects what LogMe writes to the log.
    LogCapture Cap;
    AP.LogMe();
    EXPECT_EQ(Cap.Text(), r.Line) << r.Open;
  }
}
