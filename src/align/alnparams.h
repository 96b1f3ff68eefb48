// Scoring of every pairwise alignment: the substitution matrix, twelve
// affine gap scores, and the process-wide alphabet tables that the word
// counting code reads.
#pragma once

#include "frame/myutils.h"

#include <string>

struct SegPair;

// ------------------------------------------------------- alphabet tables
// Set by AlnParams::Init for the run's alphabet.

// Alphabet letters in code order: "ACGT" or "ACEDGFIHKMLNQPSRTWVY".
// Empty until the first AlnParams::Init.
extern const char *g_Alpha;

// 4 or 20 (0 until the first AlnParams::Init).
extern unsigned g_AlphaSize;

// Byte -> letter code (0 .. g_AlphaSize - 1), both cases. Every byte that is
// not a letter of the alphabet maps to 0, the code of A; no byte is invalid.
extern unsigned g_CharToLetter[256];

// Nucleotide complement of every byte: A<->T, C<->G, U->A in both cases;
// every other byte (N included) maps to itself.
extern byte g_CharToCompChar[256];

// Writes the reverse complement of Src[0 .. L-1] to Dst[0 .. L-1]. Src and
// Dst are distinct buffers. Valid after any AlnParams::Init.
void RevComp(const byte *Src, unsigned L, byte *Dst);

// ------------------------------------------------------------ AlnParams
// The scores a user may set, as values: the nucleotide match and mismatch
// scores (--match, --mismatch) and the gap-penalty texts (--gapopen,
// --gapext, grammar at ParseGapStr).
struct AlnScoring {
  double Match = 2.0;
  double Mismatch = -1.0;
  std::string GapOpen;
  std::string GapExt;
};

// All twelve gap values are scores to add, so penalties are negative. A run
// of n gap columns of one kind scores open + (n - 1) * extension. A gap in A
// is an I column (letter of B against a gap), a gap in B a D column. L is the
// left terminal gap (before the first letter of that sequence), R the right
// terminal gap (after its last letter).
struct AlnParams {
  // Rows of a 256 x 256 matrix indexed by raw sequence bytes: the score of
  // byte a of A against byte b of B is SubstMx[a][b].
  float **SubstMx = nullptr;

  float gA = 0, gB = 0, eA = 0, eB = 0;
  float gAL = 0, gBL = 0, gAR = 0, gBR = 0;
  float eAL = 0, eBL = 0, eAR = 0, eBR = 0;

  // Builds the matrix and the alphabet tables for the alphabet, sets the
  // default gap scores (open 10 for nucleotides, 17 for amino acids,
  // extension 1, terminal open and extension 0.5) and then applies the
  // gap-penalty texts of Scoring. The nucleotide matrix takes the match and
  // mismatch scores of the first nucleotide Init of the process.
  void Init(bool Nucleo, const AlnScoring &Scoring);

  // Parameters for aligning the sub-rectangle SP of a larger problem: a
  // terminal side keeps its terminal values only when the segment touches
  // that end of its whole sequence, otherwise it takes the internal values.
  static void InitFromSegPair(AlnParams &Out, const AlnParams &Params, const SegPair &SP);

  // One open and one extension value for every gap kind.
  bool Is2() const;

  // A and B alike; the four terminal opens equal, the four terminal
  // extensions equal.
  bool Is4() const;

  // One line "AlnParams(2|4|12) ..." to the log.
  void LogMe() const;
};

// Parses one gap-penalty text ("17I/0.5E", "1Q/2T", "*I", ...) and stores the
// negated penalties through the six references it selects: QI, QL, QR for
// sequence A (Q), TI, TL, TR for sequence B (T). Values the text does not
// name keep their value. An empty text changes nothing. Errors are fatal.
void ParseGapStr(const std::string &Str, float &QI, float &QL, float &QR, float &TI, float &TL,
                 float &TR);

// The nucleotide matrix is built once per process, from the scores given to
// the first nucleotide AlnParams::Init. This
// rebuilds it from the given scores (diagnostics and tests).
void BuildNucMx(float Match, float Mismatch);
