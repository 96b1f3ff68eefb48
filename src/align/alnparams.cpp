/*
 * Sets up the alphabet, the letter and complement tables, the substitution matrix and the twelve
 * gap scores of AlnParams for nucleotide or amino-acid alignment. Init fills the complement table,
 * picks an alphabet and its matrix, sets default gap scores, then lets ParseGapStr overwrite them
 * from the gap-open and gap-extend texts. The matrices are 256 by 256 and indexed directly by
 * character bytes, so a score lookup needs no letter translation. InitFromSegPair copies the
 * scores into a second AlnParams and keeps end-gap scores only at segment ends that reach the ends
 * of their sequences. The alphabet, letter and complement globals are rewritten by every Init.
 */
#include "align/alnparams.h"
#include "align/dp.h"
#include "align/mx.h"

#include <cstring>

// Empty until Init runs SetLetterTable, which maps any byte outside the alphabet to letter 0.
const char *g_Alpha = "";
unsigned g_AlphaSize = 0;
unsigned g_CharToLetter[256];
byte g_CharToCompChar[256];

static const char NucAlpha[] = "ACGT";
static const char AminoAlpha[] = "ACEDGFIHKMLNQPSRTWVY";

// Value of '*' in a gap text: a gap kind that is never worth taking.
static const float StarPenalty = 9e9f;

// One object per matrix, so that a process that initialises both alphabets
// never finds one matrix overwritten by the other.
static Mx<float> s_Blosum62;
static Mx<float> s_NucMx;
static bool s_NucMxBuilt = false;

// BLOSUM62 in half-bit units, rows and columns in this order.
static const char Blosum62Letters[] = "ARNDCQEGHILKMFPSTWYVBZX*";
// Indexed [row][column] by position in Blosum62Letters; BuildBlosum62 copies each cell to the
// character pair, so rows and columns must stay in that letter order.
static const int Blosum62[24][24] = {
    // A   R   N   D   C   Q   E   G   H   I   L   K   M   F   P   S   T   W   Y   V   B   Z   X   *
    { 4, -1, -2, -2,  0, -1, -1,  0, -2, -1, -1, -1, -1, -2, -1,  1,  0, -3, -2,  0, -2, -1,  0, -4}, // A
    {-1,  5,  0, -2, -3,  1,  0, -2,  0, -3, -2,  2, -1, -3, -2, -1, -1, -3, -2, -3, -1,  0, -1, -4}, // R
    {-2,  0,  6,  1, -3,  0,  0,  0,  1, -3, -3,  0, -2, -3, -2,  1,  0, -4, -2, -3,  3,  0, -1, -4}, // N
    {-2, -2,  1,  6, -3,  0,  2, -1, -1, -3, -4, -1, -3, -3, -1,  0, -1, -4, -3, -3,  4,  1, -1, -4}, // D
    { 0, -3, -3, -3,  9, -3, -4, -3, -3, -1, -1, -3, -1, -2, -3, -1, -1, -2, -2, -1, -3, -3, -2, -4}, // C
    {-1,  1,  0,  0, -3,  5,  2, -2,  0, -3, -2,  1,  0, -3, -1,  0, -1, -2, -1, -2,  0,  3, -1, -4}, // Q
    {-1,  0,  0,  2, -4,  2,  5, -2,  0, -3, -3,  1, -2, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1, -4}, // E
    { 0, -2,  0, -1, -3, -2, -2,  6, -2, -4, -4, -2, -3, -3, -2,  0, -2, -2, -3, -3, -1, -2, -1, -4}, // G
    {-2,  0,  1, -1, -3,  0,  0, -2,  8, -3, -3, -1, -2, -1, -2, -1, -2, -2,  2, -3,  0,  0, -1, -4}, // H
    {-1, -3, -3, -3, -1, -3, -3, -4, -3,  4,  2, -3,  1,  0, -3, -2, -1, -3, -1,  3, -3, -3, -1, -4}, // I
    {-1, -2, -3, -4, -1, -2, -3, -4, -3,  2,  4, -2,  2,  0, -3, -2, -1, -2, -1,  1, -4, -3, -1, -4}, // L
    {-1,  2,  0, -1, -3,  1,  1, -2, -1, -3, -2,  5, -1, -3, -1,  0, -1, -3, -2, -2,  0,  1, -1, -4}, // K
    {-1, -1, -2, -3, -1,  0, -2, -3, -2,  1,  2, -1,  5,  0, -2, -1, -1, -1, -1,  1, -3, -1, -1, -4}, // M
    {-2, -3, -3, -3, -2, -3, -3, -3, -1,  0,  0, -3,  0,  6, -4, -2, -2,  1,  3, -1, -3, -3, -1, -4}, // F
    {-1, -2, -2, -1, -3, -1, -1, -2, -2, -3, -3, -1, -2, -4,  7, -1, -1, -4, -3, -2, -2, -1, -2, -4}, // P
    { 1, -1,  1,  0, -1,  0,  0,  0, -1, -2, -2,  0, -1, -2, -1,  4,  1, -3, -2, -2,  0,  0,  0, -4}, // S
    { 0, -1,  0, -1, -1, -1, -1, -2, -2, -1, -1, -1, -1, -2, -1,  1,  5, -2, -2,  0, -1, -1,  0, -4}, // T
    {-3, -3, -4, -4, -2, -2, -3, -2, -2, -3, -2, -3, -1,  1, -4, -3, -2, 11,  2, -3, -4, -3, -2, -4}, // W
    {-2, -2, -2, -3, -2, -1, -2, -3,  2, -1, -1, -2, -1,  3, -3, -2, -2,  2,  7, -1, -3, -2, -1, -4}, // Y
    { 0, -3, -3, -3, -1, -2, -2, -3, -3,  3,  1, -2,  1, -1, -2, -2,  0, -3, -1,  4, -3, -2, -1, -4}, // V
    {-2, -1,  3,  4, -3,  0,  1, -1,  0, -3, -4,  0, -3, -3, -2,  0, -1, -4, -3, -3,  4,  1, -1, -4}, // B
    {-1,  0,  0,  1, -3,  3,  4, -2,  0, -3, -3,  1, -1, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1, -4}, // Z
    { 0, -1, -1, -1, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -2,  0,  0, -2, -1, -1, -1, -1, -1, -4}, // X
    {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4,  1}, // *
};

static byte Upper(byte c) { return (c >= 'a' && c <= 'z') ? byte(c - 'a' + 'A') : c; }
static byte Lower(byte c) { return (c >= 'A' && c <= 'Z') ? byte(c - 'A' + 'a') : c; }

// The score of a pair goes to every case combination in both orders, so
// the matrix is symmetric and blind to case.
static void SetPair(float **Rows, byte x, byte y, float Score) {
  // Both cases of each letter: SetPair(Rows, 'A', 'C', s) writes eight cells (A/a against C/c in
  // both orders), and four distinct cells when x equals y.
  const byte xs[2] = {Upper(x), Lower(x)};
  const byte ys[2] = {Upper(y), Lower(y)};
  for (byte a : xs)
    for (byte b : ys) {
      Rows[a][b] = Score;
      Rows[b][a] = Score;
    }
}

static float **StartSubstMx(Mx<float> &Mx, const char *Name, const char *Alpha) {
  // Every byte pair starts at 0, so a character never passed to SetPair, such as a digit, scores 0
  // against everything.
  Mx.Alloc(Name, 256, 256);
  Mx.m_Alpha = Alpha;
  float **Rows = Mx.m_Data;
  for (unsigned i = 0; i < 256; ++i)
    for (unsigned j = 0; j < 256; ++j) Rows[i][j] = 0;
  return Rows;
}

static void BuildBlosum62() {
  // Rebuilt on every protein Init, unlike the nucleotide matrix.
  float **Rows = StartSubstMx(s_Blosum62, "BLOSUM62", "*ACBEDGFIHKMLNQPSRTWVYXZ");
  for (unsigned i = 0; i < 24; ++i)
    for (unsigned j = 0; j < 24; ++j)
      SetPair(Rows, byte(Blosum62Letters[i]), byte(Blosum62Letters[j]),
              float(Blosum62[i][j]));
}

void BuildNucMx(float Match, float Mismatch) {
  static const char Letters[] = "ACGTU";
  // U is scored as its own letter here: U against U scores Match, U against T scores Mismatch.
  float **Rows = StartSubstMx(s_NucMx, "NUCMX", NucAlpha);
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned j = 0; j < 5; ++j)
      SetPair(Rows, byte(Letters[i]), byte(Letters[j]), i == j ? Match : Mismatch);
  // Init checks this flag and builds the matrix at most once per process.
  s_NucMxBuilt = true;
}

static void SetLetterTable(const char *Alpha) {
  g_Alpha = Alpha;
  g_AlphaSize = unsigned(strlen(Alpha));
  // Clearing first makes bytes outside the alphabet map to 0 rather than to an index left by the
  // other alphabet.
  for (unsigned c = 0; c < 256; ++c) g_CharToLetter[c] = 0;
  for (unsigned i = 0; i < g_AlphaSize; ++i) {
    // Both cases get the same index, e.g. for ACGT both 'g' and 'G' give 2.
    g_CharToLetter[Upper(byte(Alpha[i]))] = i;
    g_CharToLetter[Lower(byte(Alpha[i]))] = i;
  }
}

static void SetCompTable() {
  // Identity first, so any byte other than ACGTU in either case is its own complement, e.g. 'N'
  // stays 'N'.
  for (unsigned c = 0; c < 256; ++c) g_CharToCompChar[c] = byte(c);
  // U complements to A but A to T, so complementing twice turns U into T.
  static const char Pairs[][2] = {{'A', 'T'}, {'T', 'A'}, {'U', 'A'}, {'C', 'G'}, {'G', 'C'}};
  for (const auto &p : Pairs) {
    g_CharToCompChar[byte(p[0])] = byte(p[1]);
    g_CharToCompChar[Lower(byte(p[0]))] = Lower(byte(p[1]));
  }
}

void RevComp(const byte *Src, unsigned L, byte *Dst) {
  // Reverses while complementing: Src "AAC" with L=3 gives Dst "GTT". Src and Dst must be distinct
  // buffers, or letters would be read after being overwritten.
  for (unsigned k = 0; k < L; ++k) Dst[L - 1 - k] = g_CharToCompChar[Src[k]];
}

void AlnParams::Init(bool Nucleo, const AlnScoring &Scoring) {
  float InternalOpen;
  // Run for either alphabet, since RevComp reads this table whatever the alphabet.
  SetCompTable();
  if (Nucleo) {
    SetLetterTable(NucAlpha);
    // U reads as T.
    g_CharToLetter[byte('U')] = 3;
    g_CharToLetter[byte('u')] = 3;
    if (!s_NucMxBuilt) BuildNucMx(float(Scoring.Match), float(Scoring.Mismatch));
    SubstMx = s_NucMx.m_Data;
    InternalOpen = -10;
  } else {
    SetLetterTable(AminoAlpha);
    BuildBlosum62();
    SubstMx = s_Blosum62.m_Data;
    InternalOpen = -17;
  }

  // Defaults, all stored as negative scores: interior opens take InternalOpen, interior extends
  // -1, every end open and end extend -0.5; the gap texts then overwrite only the slots they name.
  gA = gB = InternalOpen;
  eA = eB = -1.0f;
  gAL = gBL = gAR = gBR = -0.5f;
  eAL = eBL = eAR = eBR = -0.5f;

  asserta(SubstMx != 0, "alnparams", __LINE__);

  // Both texts fill slots in the same order: A interior, left, right, then B interior, left,
  // right; an empty text keeps the defaults.
  ParseGapStr(Scoring.GapOpen, gA, gAL, gAR, gB, gBL, gBR);
  ParseGapStr(Scoring.GapExt, eA, eAL, eAR, eB, eBL, eBR);
}

void AlnParams::InitFromSegPair(AlnParams &Out, const AlnParams &Params,
                                const SegPair &SP) {
  Out.SubstMx = Params.SubstMx;
  Out.gA = Params.gA;
  Out.gB = Params.gB;
  Out.eA = Params.eA;
  Out.eB = Params.eB;

  // An end that touches its sequence's end keeps the end-gap scores, any other takes the interior
  // ones. E.g. LoA=0, SA=50, LA=80: A's left uses gAL/eAL, its right gA/eA since 0+50 is not 80.
  // The uint64 keeps the sums from wrapping.
  const bool LeftA = (SP.LoA == 0);
  const bool LeftB = (SP.LoB == 0);
  const bool RightA = (uint64(SP.LoA) + SP.SA == SP.LA);
  const bool RightB = (uint64(SP.LoB) + SP.SB == SP.LB);

  Out.gAL = LeftA ? Params.gAL : Params.gA;
  Out.eAL = LeftA ? Params.eAL : Params.eA;
  Out.gBL = LeftB ? Params.gBL : Params.gB;
  Out.eBL = LeftB ? Params.eBL : Params.eB;
  Out.gAR = RightA ? Params.gAR : Params.gA;
  Out.eAR = RightA ? Params.eAR : Params.eA;
  Out.gBR = RightB ? Params.gBR : Params.gB;
  Out.eBR = RightB ? Params.eBR : Params.eB;
}

// True when all six opens equal gA and all six extends equal eA.
bool AlnParams::Is2() const {
  return gB == gA && gAL == gA && gBL == gA && gAR == gA && gBR == gA &&
         eB == eA && eAL == eA && eBL == eA && eAR == eA && eBR == eA;
}

// Four-value form: A and B interiors equal, the four end opens equal each other, and so do the
// four end extends.
bool AlnParams::Is4() const {
  return gA == gB && eA == eB && gAL == gBL && gAL == gAR && gAL == gBR &&
         eAL == eBL && eAL == eAR && eAL == eBR;
}

// Logs the shortest form that describes the scores; the 2 and 4 forms negate them to show
// penalties, the 12 form prints the stored negative values.
void AlnParams::LogMe() const {
  if (Is2())
    Log("AlnParams(2) g=%.1f e=%.1f\n", -gA, -eA);
  else if (Is4())
    Log("AlnParams(4) g=%.1f tg=%.1f e=%.1f te=%.1f\n", -gA, -gAL, -eA, -eAL);
  else
    Log("AlnParams(12) gA=%.1f gB=%.1f gAL=%.1f gBL=%.1f gAR=%.1f gBR=%.1f"
        " eA=%.1f eB=%.1f eAL=%.1f eBL=%.1f eAR=%.1f eBR=%.1f\n",
        gA, gB, gAL, gBL, gAR, gBR, eA, eB, eAL, eBL, eAR, eBR);
}

// ------------------------------------------------------------ gap texts

namespace {

// One term of a gap text while it is being read.
struct GapTerm {
  // Q and T choose the sequence, I, L, R and E the position; a term naming neither member of a
  // group applies to all of it.
  bool Q = false, T = false, I = false, L = false, R = false, E = false;
  bool HasValue = false;
  bool HasDigit = false;
  bool Star = false;
  bool Point = false;
  float Value = 0;
  float FracScale = 1; // 10^k for the k-th fractional digit
};

} // namespace

// Reads '/'-separated terms, each a number or '*' with letters in any order, and stores the
// negated value in the slots its letters choose. E.g. "10/1TE" sets all six to -10, then TL and TR
// to -1.
void ParseGapStr(const std::string &Str, float &QI, float &QL, float &QR,
                 float &TI, float &TL, float &TR) {
  if (Str.empty()) return;
  const char *s = Str.c_str();
  GapTerm t;
  const size_t n = Str.size();
  // k runs one past the end so the last term is stored without a trailing '/'; an empty term, as
  // in "10/" or "10//", dies at the missing-penalty check.
  for (size_t k = 0; k <= n; ++k) {
    // The end of the text ends the last term, like a '/'.
    const char c = (k == n) ? '/' : s[k];
    if (c >= '0' && c <= '9') {
      if (t.Star) Die("Invalid gap penalty (* in floating point number) '%s'", s);
      const float Digit = float(c - '0');
      // Digits after the point add Digit/10^k: "2.25" builds 2, then 2.2, then 2.25.
      if (t.Point) {
        t.FracScale *= 10;
        t.Value += Digit / t.FracScale;
      } else
        t.Value = t.Value * 10 + Digit;
      t.HasDigit = true;
      t.HasValue = true;
      continue;
    }
    switch (c) {
    case '.':
      if (t.Point) Die("Invalid gap penalty (two decimal points) '%s'", s);
      t.Point = true;
      continue;
    case '*':
      // A star must stand alone: a digit before it here, a digit after it at the digit branch, or
      // a second star all die.
      if (t.Star || t.HasDigit)
        Die("Invalid gap penalty (* in floating point number) '%s'", s);
      t.Star = true;
      t.HasValue = true;
      t.Value = StarPenalty;
      continue;
    case 'Q': t.Q = true; continue;
    case 'T': t.T = true; continue;
    case 'I': t.I = true; continue;
    case 'L': t.L = true; continue;
    case 'R': t.R = true; continue;
    case 'E': t.E = true; continue;
    case '/': break;
    default: Die("Invalid char '%c' in gap penalty string '%s'", c, s);
    }

    // End of a term: store its value where its letters point.
    if (!t.HasValue) Die("Invalid gap penalty string, missing penalty '%s'", s);
    if (t.E && (t.L || t.R))
      Die("Invalid gap penalty string (E and L or R) '%s'", s);
    // Only Q sets A's slots, only T sets B's; both or neither set both.
    const bool SeqA = t.Q || !t.T;
    const bool SeqB = t.T || !t.Q;
    const bool AnyPos = t.I || t.L || t.R || t.E;
    const bool PosI = t.I || !AnyPos;
    const bool PosL = t.L || t.E || !AnyPos;
    const bool PosR = t.R || t.E || !AnyPos;
    // Stored negated, so a penalty of 10 becomes -10 and '*' becomes -9e9.
    const float Score = -t.Value;
    if (SeqA) {
      if (PosI) QI = Score;
      if (PosL) QL = Score;
      if (PosR) QR = Score;
    }
    if (SeqB) {
      if (PosI) TI = Score;
      if (PosL) TL = Score;
      if (PosR) TR = Score;
    }
    // Reset so no flag or value carries into the next term.
    t = GapTerm();
  }
}
