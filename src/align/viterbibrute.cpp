// Exhaustive reference aligner: every path is scored, nothing is assumed
// about the recursion.
#include "align/dp.h"
#include "align/mx.h"

// Per cell and per last state, the best score of any prefix ending there; every cell starts at
// MINUS_INFINITY, and only M(0,0) starts at 0.
static thread_local Mx<float> s_BruteM;
static thread_local Mx<float> s_BruteD;
static thread_local Mx<float> s_BruteI;

namespace {

// Depth-first enumeration: Step appends a state to Path, records the prefix, recurses through
// Extend, then pops it, so Path always holds the current prefix.
struct BruteSearch {
  const SegPair *SP;
  const AlnParams *AP;
  const byte *A;
  const byte *B;
  unsigned DiagLo;
  unsigned DiagHi;
  std::string Path;
  std::string BestPath;
  float BestScore = 0;
  bool Found = false;

  // Best score of the current prefix, with the terminal values of the
  // prefix's own rectangle.
  void RecordPrefix(unsigned i, unsigned j, char Last) {
    SegPair Prefix = *SP;
    Prefix.LA = SP->SA;
    Prefix.LB = SP->SB;
    Prefix.LoA = 0;
    Prefix.LoB = 0;
    Prefix.SA = i;
    Prefix.SB = j;
    AlnParams PrefixAP;
    AlnParams::InitFromSegPair(PrefixAP, *AP, Prefix);
    const float Score = ScorePath(A, i, B, j, PrefixAP, Path.c_str());
    Mx<float> &Best = (Last == 'M') ? s_BruteM : ((Last == 'D') ? s_BruteD : s_BruteI);
    if (Score > Best.m_Data[i][j]) Best.m_Data[i][j] = Score;
  }

  void Extend(unsigned i, unsigned j, char Last) {
    const unsigned SA = SP->SA;
    const unsigned SB = SP->SB;
    if (i == SA && j == SB) {
      const float Score = ScorePath(A, SA, B, SB, *AP, Path.c_str());
      // A strictly better score replaces the best, so on ties the first path reached wins; Extend
      // tries M, then D, then I.
      if (!Found || Score > BestScore) {
        BestScore = Score;
        BestPath = Path;
        Found = true;
      }
      return;
    }
    if (i < SA && j < SB) {
      // An M step stays on its diagonal. For example, with SA=3, cell (0,0) is diagonal 3, and so
      // is (1,1).
      const unsigned Diag = SA - i + j;
      if (Diag >= DiagLo && Diag <= DiagHi) Step(i + 1, j + 1, 'M');
    }
    if (i < SA && Last != 'I') Step(i + 1, j, 'D');
    if (j < SB && Last != 'D') Step(i, j + 1, 'I');
  }

  void Step(unsigned i, unsigned j, char State) {
    Path.push_back(State);
    RecordPrefix(i, j, State);
    Extend(i, j, State);
    Path.pop_back();
  }
};

}  // namespace

std::string ViterbiBrute(const SegPair &SP, const AlnParams &AP, unsigned DiagLo, unsigned DiagHi,
                         float *ptrScore) {
  AssertSegPair(SP);
  const unsigned SA = SP.SA;
  const unsigned SB = SP.SB;
  s_BruteM.Alloc("BruteM", SA + 1, SB + 1);
  s_BruteD.Alloc("BruteD", SA + 1, SB + 1);
  s_BruteI.Alloc("BruteI", SA + 1, SB + 1);
  for (unsigned i = 0; i <= SA; ++i)
    for (unsigned j = 0; j <= SB; ++j) {
      s_BruteM.m_Data[i][j] = MINUS_INFINITY;
      s_BruteD.m_Data[i][j] = MINUS_INFINITY;
      s_BruteI.m_Data[i][j] = MINUS_INFINITY;
    }
  s_BruteM.m_Data[0][0] = 0;

  BruteSearch S;
  S.SP = &SP;
  S.AP = &AP;
  S.A = SP.SeqA + SP.LoA;
  S.B = SP.SeqB + SP.LoB;
  S.DiagLo = DiagLo;
  S.DiagHi = DiagHi;
  // Starting as if after M allows either gap first.
  S.Extend(0, 0, 'M');
  // When the band admits no complete path, the score is MINUS_INFINITY and the path is empty.
  if (ptrScore != nullptr) *ptrScore = S.Found ? S.BestScore : MINUS_INFINITY;
  return S.BestPath;
}
