/*
 * Tests HSPFinder, which indexes words of length k from the query, seeds HSPs from words shared
 * with the target near the main diagonals and returns their identity, together with ResolveHSPs
 * and the PWA aligner. PWA takes SetQuery, then SetTarget, then Align; it aligns the pair by its
 * HSPs and the regions between them, falls back to banded or full dynamic programming when
 * heuristics are off or no HSP is found, and returns null for a pair rejected by HSP identity.
 * g_HSPLength and g_HSPScore are file-level globals that tests set and SetUpAlphabet does not
 * reset, so a value keeps to later tests. Timer counts and LogStats output expose which paths were
 * taken.
 */
#include <algorithm>

#include "align/dp.h"
#include "align/hspfinder.h"
#include "align/pwa.h"
#include "align_test_util.h"

namespace {

// Default options and the tables of one alphabet.
AlnParams SetUpAlphabet(bool Nucleo) {
  // Options are reset before the parameters are made, so each test starts from default options.
  ResetOptionsForTest();
  return MakeParams(Nucleo);
}

std::string Lower(std::string s) {
  for (auto &c : s) c = char(tolower(c));
  return s;
}

// HSP length and minimum score per column of FindHSPs, and the score of
// Heuristics.
unsigned g_HSPLength = 32;
double g_HSPScore = 1.0;

// MinHSP 0 turns off HSP seeding, and Band 0 asks for the full rather than the banded aligner.
AlnHeuristics Heuristics(unsigned MinHSP, unsigned Band, double FractId) {
  AlnHeuristics AH;
  AH.MinHSPLength = MinHSP;
  AH.BandRadius = Band;
  AH.MinHSPScore = g_HSPScore;
  AH.FractId = FractId;
  return AH;
}

struct HSPRun {
  HSPList HSPs;
  double Id = 0;
};

// The HSP length comes from g_HSPLength, not from a caller argument; SetA must precede SetB, and
// the return value is the identity of the HSPs found.
HSPRun FindHSPs(const AlnParams &AP, unsigned k, const std::string &A, const std::string &B) {
  HSPFinder HF;
  HF.Init(k);
  HF.SetA("A", Bytes(A), unsigned(A.size()));
  HF.SetB("B", Bytes(B), unsigned(B.size()));
  HSPRun Run;
  AlnHeuristics AH;
  AH.MinHSPLength = g_HSPLength;
  AH.MinHSPScore = g_HSPScore;
  Run.Id = HF.GetHSPs(AP, AH, Run.HSPs);
  return Run;
}

std::string AlignPair(PWA &Aligner, const AlnParams &AP, const AlnHeuristics &AH,
                      const std::string &A, const std::string &B) {
  Aligner.SetQuery("A", Bytes(A), unsigned(A.size()));
  Aligner.SetTarget("B", Bytes(B), unsigned(B.size()));
  // A null path means the pair was rejected, shown as "(none)".
  const char *Path = Aligner.Align(AP, AH);
  return Path == nullptr ? std::string("(none)") : std::string(Path);
}

TEST(GetHSPsDeath, HSPLengthMustExceedTwoWords) {
  AlnParams AP = SetUpAlphabet(true);
  g_HSPLength = 8;
  // A minimum HSP length of 8 is not above twice the word length 4, so GetHSPs exits.
  EXPECT_EXIT(FindHSPs(AP, 4, "ACGTTCCGGA", "ACGTTCCGGA"), ::testing::ExitedWithCode(1),
              "Min HSP <= 2\\*word length");
}

TEST(GetHSPs, OneScoredColumnBetweenTheWordsWithHSPLengthNine) {
  AlnParams AP = SetUpAlphabet(true);
  // Words sit at columns 0-3 and 5-8; column 4 (T against T, or T against A) must reach the
  // per-column score of 1.0, so the mismatch gives no HSP and identity 0.
  g_HSPLength = 9;  // PairOffset 5: words at B positions 0 and 5, column 4 between
  struct Row {
    const char *B;
    unsigned n;
  } Rows[] = {{"ACGTTCCGG", 1}, {"ACGTACCGG", 0}};
  for (const Row &r : Rows) {
    const HSPRun Run = FindHSPs(AP, 4, "ACGTTCCGG", r.B);
    ASSERT_EQ(Run.HSPs.size(), r.n) << r.B;
    if (r.n == 0) {
      EXPECT_EQ(Run.Id, 0.0) << r.B;
      continue;
    }
    EXPECT_EQ(Run.HSPs[0].LoA, 0u);
    EXPECT_EQ(Run.HSPs[0].LoB, 0u);
    EXPECT_EQ(Run.HSPs[0].Length, 9u);
    EXPECT_EQ(Run.HSPs[0].Ids, 9u);
  }
}

TEST(GetHSPs, IdenticalPairIsOneHSPAndNeedsNoDynamicProgramming) {
  AlnParams AP = SetUpAlphabet(true);
  const std::string A = DeBruijn4().substr(0, 100);
  // Case does not matter: a soft-masked copy is as identical as the original.
  for (const std::string &B : {A, Lower(A)}) {
    const HSPRun Run = FindHSPs(AP, 4, A, B);
    ASSERT_EQ(Run.HSPs.size(), 1u);
    EXPECT_EQ(Run.HSPs[0].LoA, 0u);
    EXPECT_EQ(Run.HSPs[0].LoB, 0u);
    EXPECT_EQ(Run.HSPs[0].Length, 100u);
    EXPECT_EQ(Run.HSPs[0].Ids, 100u);
    EXPECT_EQ(Run.Id, 1.0);

    PWA Aligner;
    Aligner.Init(4);
    const double Full = g_TimerCounts[TIMER_ViterbiFast];
    const double Band = g_TimerCounts[TIMER_ViterbiFastBand];
    // One HSP covering the whole pair is the alignment, so neither aligner's timer count moves.
    EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(32, 16, 0.9), A, B), std::string(100, 'M'));
    EXPECT_EQ(g_TimerCounts[TIMER_ViterbiFast], Full);
    EXPECT_EQ(g_TimerCounts[TIMER_ViterbiFastBand], Band);
  }
}

TEST(GetHSPs, OnlyDiagonalsNearTheMainOnesSeedAnHSP) {
  AlnParams AP = SetUpAlphabet(true);
  const std::string DB = DeBruijn4();
  const std::string A = DB.substr(0, 100);
  // B starts with a copy of A from position Shift; the diagonal of that copy
  // is 100 - Shift, inside [84, 116] only for small shifts.
  struct Row {
    unsigned Shift;
    bool Found;
  } Rows[] = {{0, true}, {10, true}, {16, true}, {17, false}, {60, false}};
  for (const Row &r : Rows) {
    // Shift letters from a later part of the sequence keep B at 100 letters; A's copy starts at B
    // position 0, which is diagonal 100 - Shift, and only shifts up to 16 stay inside [84, 116].
    const std::string B = A.substr(r.Shift) + DB.substr(150, r.Shift);
    const HSPRun Run = FindHSPs(AP, 4, A, B);
    EXPECT_EQ(!Run.HSPs.empty(), r.Found) << "shift " << r.Shift;
  }
  // The mirror image: A's copy inside B far to the right.
  const std::string B = DB.substr(150, 60) + A.substr(0, 40);
  EXPECT_TRUE(FindHSPs(AP, 4, A, B).HSPs.empty());
}

TEST(GetHSPs, TargetShorterThanTheWordGoesToTheBandedAligner) {
  AlnParams AP = SetUpAlphabet(true);
  const std::string A = "ACGTTTCCGGTA";
  const std::string B = "ACG";
  // Three letters hold no 4-letter word, so there is no seed and PWA gives the pair to the banded
  // aligner with radius 16.
  EXPECT_TRUE(FindHSPs(AP, 4, A, B).HSPs.empty());
  PWA Aligner;
  Aligner.Init(4);
  const std::string Path = AlignPair(Aligner, AP, Heuristics(32, 16, 0.9), A, B);
  const SegPair SP = MakeWholeSegPair("A", Bytes(A), 12, "B", Bytes(B), 3);
  EXPECT_EQ(Path, std::string(ViterbiFastBand(SP, AP, 16)));
}

TEST(ResolveHSPs, OverlapsDropTheShorterOrTheLater) {
  struct Row {
    const char *Name;
    HSPList In;
    HSPList Out;
  } Rows[] = {
      {"disjoint stay", {{0, 0, 40, 40}, {40, 45, 30, 30}}, {{0, 0, 40, 40}, {40, 45, 30, 30}}},
      {"overlap in A, later longer", {{0, 0, 40, 40}, {30, 50, 50, 50}}, {{30, 50, 50, 50}}},
      {"overlap in A, earlier longer", {{0, 0, 60, 60}, {30, 70, 50, 50}}, {{0, 0, 60, 60}}},
      {"overlap in A, equal lengths", {{0, 0, 40, 40}, {39, 50, 40, 40}}, {{0, 0, 40, 40}}},
      {"overlap in B only", {{0, 50, 40, 40}, {45, 60, 40, 40}}, {{0, 50, 40, 40}}},
      {"crossing in B", {{0, 100, 40, 40}, {50, 0, 45, 45}}, {{50, 0, 45, 45}}},
      {"sorted by A first",
       {{100, 100, 40, 40}, {0, 0, 40, 40}},
       {{0, 0, 40, 40}, {100, 100, 40, 40}}},
      {"cascade",
       {{0, 0, 40, 40}, {35, 35, 50, 50}, {80, 80, 60, 60}, {150, 150, 32, 32}},
       {{80, 80, 60, 60}, {150, 150, 32, 32}}},
  };
  for (Row &r : Rows) {
    ResolveHSPs(r.In);
    ASSERT_EQ(r.In.size(), r.Out.size()) << r.Name;
    for (size_t i = 0; i < r.Out.size(); ++i) {
      EXPECT_EQ(r.In[i].LoA, r.Out[i].LoA) << r.Name << " HSP " << i;
      EXPECT_EQ(r.In[i].LoB, r.Out[i].LoB) << r.Name << " HSP " << i;
      EXPECT_EQ(r.In[i].Length, r.Out[i].Length) << r.Name << " HSP " << i;
    }
  }
}

TEST(PWA, OneSidedRegionBetweenHSPsIsARunOfDOrI) {
  AlnParams AP = SetUpAlphabet(true);
  const std::string DB = DeBruijn4();
  const std::string P = DB.substr(0, 60);
  const std::string Q = DB.substr(100, 60);
  // Three extra letters in A that stop both extensions.
  std::string X = "AAA";
  // Each letter moves along A, C, G, T until it differs from Q's first and P's last letter; with
  // only two letters excluded it stops by G.
  for (char &c : X)
    while (c == Q[0] || c == P.back()) c = char(c == 'A' ? 'C' : c == 'C' ? 'G' : 'T');
  PWA Aligner;
  Aligner.Init(4);
  // The three letters are only in A, so the region between the HSPs is one-sided and becomes a run
  // of D; in the mirror case a run of I.
  const std::string Expected = std::string(60, 'M') + "DDD" + std::string(60, 'M');
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(32, 16, 0.9), P + X + Q, P + Q), Expected);
  const std::string Mirror = std::string(60, 'M') + "III" + std::string(60, 'M');
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(32, 16, 0.9), P + Q, P + X + Q), Mirror);
}

TEST(PWA, PairsAreRejectedByHSPIdentityOnlyBelowAPositiveThreshold) {
  AlnParams AP = SetUpAlphabet(true);
  // Words at columns 0-3 and 6-9; columns 4 and 5 are T/T and T/A, a mean of 0.5 that just passes.
  g_HSPLength = 10;  // two scored columns between the words
  g_HSPScore = 0.5;  // so one match and one mismatch pass
  const std::string A = "ACGTTTCCGG";
  const std::string B = "ACGTTACCGG";
  const HSPRun Run = FindHSPs(AP, 4, A, B);
  ASSERT_EQ(Run.HSPs.size(), 1u);
  EXPECT_DOUBLE_EQ(Run.Id, 0.9);
  PWA Aligner;
  Aligner.Init(4);
  struct Row {
    double FractId;
    const char *Path;
  } Rows[] = {{0.95, "(none)"}, {0.9, "MMMMMMMMMM"}, {0.0, "MMMMMMMMMM"}};
  for (const Row &r : Rows)
    EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(10, 16, r.FractId), A, B), r.Path)
        << "FractId " << r.FractId;
}

TEST(PWA, QueryIsIndexedOncePerQuery) {
  AlnParams AP = SetUpAlphabet(true);
  SeqRandom r(3);
  const std::string Q = RandomSeq(r, 200, NucleoLetters);
  std::vector<std::string> Targets;
  for (unsigned i = 0; i < 3; ++i) Targets.push_back(Mutate(r, Q, 5, NucleoLetters));
  PWA Aligner;
  Aligner.Init(4);
  const double Before = g_TimerCounts[TIMER_WF_SetA];
  Aligner.SetQuery("Q", Bytes(Q), unsigned(Q.size()));
  for (const std::string &T : Targets) {
    Aligner.SetTarget("T", Bytes(T), unsigned(T.size()));
    Aligner.Align(AP, Heuristics(32, 16, 0.5));
  }
  // Targets reuse the query's index, so it is built once; calling SetQuery again rebuilds it even
  // for the same sequence.
  EXPECT_EQ(g_TimerCounts[TIMER_WF_SetA] - Before, 1.0);
  Aligner.SetQuery("Q", Bytes(Q), unsigned(Q.size()));
  Aligner.SetTarget("T", Bytes(Targets[0]), unsigned(Targets[0].size()));
  Aligner.Align(AP, Heuristics(32, 16, 0.5));
  EXPECT_EQ(g_TimerCounts[TIMER_WF_SetA] - Before, 2.0);
}

TEST(PWA, EveryPathCoversBothSequencesCompletely) {
  AlnParams AP = SetUpAlphabet(true);
  SeqRandom r(11);
  PWA Aligner;
  Aligner.Init(4);
  unsigned WithHSPs = 0;
  for (unsigned Case = 0; Case < 60; ++Case) {
    const unsigned L = 20 + r.Next(700);
    const std::string A = RandomSeq(r, L, NucleoLetters);
    const unsigned Pct = 100 / (3 + r.Next(40));
    std::string B = Mutate(r, A, Pct, NucleoLetters);
    // Dropping up to a third of B from its start gives pairs where A overhangs B.
    if (Case % 5 == 0) B = B.substr(r.Next(unsigned(B.size()) / 3));  // overhang
    if (B.empty()) B = "G";
    const unsigned Band = (Case % 3 == 0 ? 0 : 4 + r.Next(20));
    const std::string Path = AlignPair(Aligner, AP, Heuristics(32, Band, 0.0), A, B);
    unsigned nA, nB;
    PathCover(Path, nA, nB);
    EXPECT_EQ(nA, A.size()) << "case " << Case << " path " << Path;
    EXPECT_EQ(nB, B.size()) << "case " << Case << " path " << Path;
    EXPECT_EQ(Path.find_first_not_of("MDI"), std::string::npos) << "case " << Case;
    WithHSPs += (Aligner.GetHSPCount() > 0);
  }
  // More than half the cases must have had HSPs.
  EXPECT_GT(WithHSPs, 30u);  // the splicing was exercised, not only the whole-pair path
}

TEST(PWA, WithoutHeuristicsThePathIsTheWholePairAlignersPath) {
  AlnParams AP = SetUpAlphabet(true);
  SeqRandom r(5);
  PWA Aligner;
  Aligner.Init(4);
  for (unsigned Case = 0; Case < 20; ++Case) {
    const std::string A = RandomSeq(r, 30 + r.Next(300), NucleoLetters);
    const std::string B = Mutate(r, A, 100 / (4 + r.Next(10)), NucleoLetters);
    const SegPair SP =
        MakeWholeSegPair("A", Bytes(A), unsigned(A.size()), "B", Bytes(B), unsigned(B.size()));
    const std::string Banded = ViterbiFastBand(SP, AP, 8);
    const std::string Full = ViterbiFast(SP, AP);
    // With seeding off, PWA's path equals the banded aligner's at radius 8, or the full aligner's
    // with band 0.
    EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(0, 8, 0.9), A, B), Banded) << "case " << Case;
    EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(0, 0, 0.9), A, B), Full) << "case " << Case;
  }
}

TEST(PWA, EmptySequenceAlignsAsOneGapRun) {
  AlnParams AP = SetUpAlphabet(true);
  PWA Aligner;
  Aligner.Init(4);
  // An empty sequence on either side gives one gap run over the other, and two empties give an
  // empty path.
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(32, 16, 0.9), "ACGTA", ""), "DDDDD");
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(0, 0, 0.9), "", "ACG"), "III");
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(0, 0, 0.9), "", ""), "");
}

// Keeps the lines of a text that do not start with a blank-padded number
// followed by "  CPU" or "  Alignment time" (tick figures vary).
std::string WithoutTimes(const std::string &Text) {
  std::string Out;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    // A last line without a newline runs to the end of the text; each kept line includes its
    // newline.
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size() - 1;
    const std::string Line = Text.substr(Pos, End - Pos + 1);
    // Lines holding "CPU time" or "speedup" are dropped, since those figures change from run to
    // run.
    if (Line.find("CPU time") == std::string::npos && Line.find("speedup") == std::string::npos)
      Out += Line;
    Pos = End + 1;
  }
  return Out;
}

TEST(PWA, CheckFastCountsAgreementsRejectionsAndBadHSPs) {
  AlnParams AP = SetUpAlphabet(true);
  PWA Aligner;
  AlnCheckSettings Check;
  // CheckFast also runs the slow alignment and counts agreements, and LogBadHSPs prints each HSP
  // that the slow alignment does not contain.
  Check.CheckFast = true;
  Check.FractId = 0.9;
  Check.LogBadHSPs = true;
  Aligner.Init(4, Check);
  LogCapture Cap;

  // Identical: the same path both ways.
  const std::string DB = DeBruijn4();
  const std::string Same = DB.substr(0, 100);
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(32, 16, 0.9), Same, Same), std::string(100, 'M'));

  // A repeat: the target's copy of S seeds an HSP on A's first S, while the
  // full alignment puts it on the second.
  const std::string S = DB.substr(0, 60);
  const std::string Z = DB.substr(100, 40);
  const std::string A = S + Z + S;
  // B is the last 10 letters of Z followed by S; the HSP puts S on A's first copy, giving 10 I, 60
  // M and 100 D, while the slow alignment matches B's 70 letters to A's positions 90-159.
  const std::string B = Z.substr(30) + S;
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(32, 16, 0.0), A, B),
            std::string(10, 'I') + std::string(60, 'M') + std::string(100, 'D'));

  // Rejected by its HSP identity although the full alignment is a hit.
  g_HSPLength = 10;
  g_HSPScore = 0.5;
  EXPECT_EQ(AlignPair(Aligner, AP, Heuristics(10, 16, 0.95), "ACGTTTCCGG", "ACGTTACCGG"), "(none)");

  Aligner.LogStats();
  // The bars mark the slow alignment's 70 matched columns under A's positions 90-159; B is printed
  // after 90 dashes to line up with them.
  const std::string Picture = std::string(90, ' ') + std::string(70, '|');
  EXPECT_EQ(WithoutTimes(Cap.Text()),
            "\n"
            "Bad HSP\n"
            "Query  >A\n"
            "Target >B\n"
            "HSP Q     0-   59  " +
                S +
                "\n"
                "HSP T    10-   69  " +
                S + "\n" + A + "\n" + Picture + "\n" + std::string(90, '-') + B +
                "\n"
                "\n"
                "Pair-wise alignment statistics\n"
                "         3  Alignments\n"
                "         3  Hits (100.0%)\n"
                "         1  Fast alignments same as slow (hits) (33.3%)\n"
                "         1  Fast alignments same as slow (all) (33.3%)\n"
                "         0  No HSPs found (0.0%)\n"
                "         1  Alignments with HSPs not in slow (33.3%)\n"
                "         1  Rejected by low HSP id (33.3%), 0 are FPs (0.0%), 1 are FNs (33.3%)\n"
                "         1  Heuristic %id > 1% error vs. slow (33.3%)\n"
                "         0  Heuristic false-positive hits (0.0%)\n"
                "         1  Heuristic false-negative hits (33.3%)\n");
}

}  // namespace

namespace {

TEST(GetHSPs, IdentityCountsEveryHSPFoundBeforeOverlapsAreResolved) {
  AlnParams AP = SetUpAlphabet(true);
  // Words at columns 0-3 and 8-11 with columns 4-7 scored between; Changed[5] is one of those
  // columns.
  g_HSPLength = 12;  // PairOffset 8, four scored columns between the words
  const std::string DB = DeBruijn4();
  const std::string A = DB.substr(0, 100);
  const std::string S = A.substr(0, 16);
  std::string Changed = S;
  Changed[5] = (S[5] == 'A' ? 'C' : 'A');  // one mismatch between the two words
  // The second copy of S maps to A's first (and only) S as well, overlapping
  // the first HSP in A, and runs on into the rest of A.
  const std::string B = Changed + S + A.substr(16, 48);
  const HSPRun Run = FindHSPs(AP, 4, A, B);
  ASSERT_EQ(Run.HSPs.size(), 1u);
  EXPECT_EQ(Run.HSPs[0].LoA, 0u);
  EXPECT_EQ(Run.HSPs[0].LoB, 16u);
  EXPECT_EQ(Run.HSPs[0].Length, 64u);
  EXPECT_EQ(Run.HSPs[0].Ids, 64u);
  // The dropped HSP (16 columns, 15 identical) still counts.
  EXPECT_DOUBLE_EQ(Run.Id, (15.0 + 64.0) / (16.0 + 64.0));
}

}  // namespace

namespace {

TEST(HSPFinder, LogMeListsWordsAndTheirPositionsInA) {
  SetUpAlphabet(true);
  LogCapture Cap;
  HSPFinder HF;
  HF.Init(4);
  const std::string A = "ACGTAC";  // borrowed until the dump
  const std::string B = "CGTAA";
  HF.SetA("a", Bytes(A), 6);
  HF.SetB("b", Bytes(B), 5);
  HF.LogMe();
  // A's words are listed by position; each of B's words shows its count of A positions and then
  // the positions, and nothing when A lacks the word.
  EXPECT_EQ(Cap.Text(),
            "\n"
            "HSPFinder::LogMe()\n"
            "LA=6, LB=5, LabelA=a, LabelB=b\n"
            "A=ACGTAC\n"
            "B=CGTAA\n"
            "\n"
            " PosA      Word\n"
            "-----  --------\n"
            "    0      ACGT\n"
            "    1      CGTA\n"
            "    2      GTAC\n"
            "\n"
            " PosB      Word   PosAs\n"
            "-----  --------  ------\n"
            "    0      CGTA  1: 1\n"
            "    1      GTAA\n");
}

TEST(HSPFinder, OnlyTheFirstEightPositionsOfAWordAreIndexed) {
  SetUpAlphabet(true);
  HSPFinder HF;
  HF.Init(4);
  // The test takes AAAA as word 0; there are 8 slots per word in WordPosA, so positions past the
  // eighth are not stored.
  const std::string A(40, 'A');  // AAAA at 37 positions
  HF.SetA("a", Bytes(A), 40);
  const unsigned Word = 0;
  ASSERT_EQ(HF.WordPosCountA[Word], 8u);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(HF.WordPosA[Word * 8 + i], i);
}

TEST(HSPFinder, ANewSequenceLeavesNothingOfTheLastInTheTables) {
  AlnParams AP = SetUpAlphabet(true);
  SeqRandom r(11);
  const std::string A1 = RandomSeq(r, 300, NucleoLetters);
  const std::string B1 = Mutate(r, A1, 10, NucleoLetters);
  const std::string A2 = RandomSeq(r, 120, NucleoLetters);
  const std::string B2 = Mutate(r, A2, 6, NucleoLetters);
  // A finder reused for a second pair must hold the same HSPs, counts and partner entries as a
  // fresh one, so nothing of the first pair can remain in its tables.
  HSPFinder Reused, Fresh;
  Reused.Init(4);
  Fresh.Init(4);
  HSPList Hits1, Hits2, FreshHits;
  Reused.SetA("a1", Bytes(A1), unsigned(A1.size()));
  Reused.SetB("b1", Bytes(B1), unsigned(B1.size()));
  Reused.GetHSPs(AP, Heuristics(16, 16, 0.5), Hits1);
  Reused.SetA("a2", Bytes(A2), unsigned(A2.size()));
  Reused.SetB("b2", Bytes(B2), unsigned(B2.size()));
  Reused.GetHSPs(AP, Heuristics(16, 16, 0.5), Hits2);
  Fresh.SetA("a2", Bytes(A2), unsigned(A2.size()));
  Fresh.SetB("b2", Bytes(B2), unsigned(B2.size()));
  Fresh.GetHSPs(AP, Heuristics(16, 16, 0.5), FreshHits);
  ASSERT_FALSE(FreshHits.empty());
  ASSERT_EQ(Hits2.size(), FreshHits.size());
  for (size_t h = 0; h < FreshHits.size(); ++h) {
    EXPECT_EQ(Hits2[h].LoA, FreshHits[h].LoA);
    EXPECT_EQ(Hits2[h].LoB, FreshHits[h].LoB);
    EXPECT_EQ(Hits2[h].Length, FreshHits[h].Length);
  }
  for (unsigned Word = 0; Word < Fresh.WordCount; ++Word) {
    ASSERT_EQ(Reused.WordPosCountA[Word], Fresh.WordPosCountA[Word]) << Word;
    ASSERT_EQ(Reused.PartnerA[Word], Fresh.PartnerA[Word]) << Word;
  }
}

}  // namespace
