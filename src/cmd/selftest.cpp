// The --test command: built-in checks of the aligners, the diagonal band,
// the FASTA readers and the vote statistic. The production aligners are
// checked against the reference aligners on random pairs made by a
// fixed-seed generator, so every run checks the same pairs.
//
// --test names the checks to run: "all", or one group of "align", "band",
// "fasta" and "stats". Each check is reported on the progress display and in
// the log; a failing one also as a warning with the first discrepancy. The
// command stops with a fatal error when any check failed.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "align/dp.h"
#include "chimera/votesupport.h"
#include "cmd/commands.h"
#include "cmd/settings.h"
#include "frame/myutils.h"
#include "frame/outfiles.h"
#include "align/pwa.h"
#include "seqs/randseqs.h"
#include "seqs/seqdb.h"
#include "seqs/sfasta.h"

namespace {

// Fixed seed: the same pairs in every run and on every build.
SeqRandom g_Rng;

unsigned Rand(unsigned n) { return g_Rng.Next(n); }

const char *Letters() { return IsNucleoAlphabet ? NucleoLetters : AminoLetters; }

std::string RandomSeq(unsigned L) { return ::RandomSeq(g_Rng, L, Letters()); }

// A relative of A: about Pct% of its letters substituted, inserted or
// deleted. At least one letter remains.
std::string Mutate(const std::string &A, unsigned Pct) {
  return ::Mutate(g_Rng, A, Pct, Letters());
}

// A random pair: half related (up to 30% changes), half unrelated.
void RandomPair(unsigned MaxLength, std::string &A, std::string &B) {
  A = RandomSeq(1 + Rand(MaxLength));
  if (Rand(2) == 0)
    B = Mutate(A, Rand(31));
  else
    B = RandomSeq(1 + Rand(MaxLength));
}

const byte *Bytes(const std::string &s) { return (const byte *)s.data(); }

SegPair WholePair(const std::string &A, const std::string &B) {
  return MakeWholeSegPair("A", Bytes(A), unsigned(A.size()), "B", Bytes(B), unsigned(B.size()));
}

std::string Describe(const std::string &A, const std::string &B) { return "A=" + A + " B=" + B; }

bool SameScore(float x, float y) {
  return std::fabs(x - y) <= 1e-3f * std::max(1.0f, std::fabs(y));
}

// Empty when Path is a global path over SA x SB with no D next to I.
std::string PathError(const std::string &Path, unsigned SA, unsigned SB) {
  unsigned i = 0, j = 0;
  char Prev = 0;
  for (char c : Path) {
    if (c == 'M') {
      ++i;
      ++j;
    } else if (c == 'D') {
      if (Prev == 'I') return "I next to D";
      ++i;
    } else if (c == 'I') {
      if (Prev == 'D') return "D next to I";
      ++j;
    } else {
      return std::string("letter ") + c;
    }
    Prev = c;
  }
  if (i != SA || j != SB)
    return "covers " + std::to_string(i) + " x " + std::to_string(j) + " letters of " +
           std::to_string(SA) + " x " + std::to_string(SB);
  return "";
}

struct CheckContext {
  AlnParams AP;
  std::string Why;  // first discrepancy of a failed check

  bool Fail(const std::string &What) {
    Why = What;
    return false;
  }
};

// ----------------------------------------------------------------- aligners

bool CheckFastVsSimple(CheckContext &Ctx) {
  for (unsigned Pair = 0; Pair < 300; ++Pair) {
    std::string A, B;
    RandomPair(80, A, B);
    // Every third pair aligns an inner segment, with terminal gap scores
    // only where the segment touches a sequence end.
    SegPair SP = WholePair(A, B);
    AlnParams AP = Ctx.AP;
    if (Pair % 3 == 2) {
      SP.LoA = Rand(SP.LA);
      SP.SA = 1 + Rand(SP.LA - SP.LoA);
      SP.LoB = Rand(SP.LB);
      SP.SB = 1 + Rand(SP.LB - SP.LoB);
      AlnParams::InitFromSegPair(AP, Ctx.AP, SP);
    }
    const std::string Fast = ViterbiFast(SP, AP);
    float SimpleScore = 0;
    ViterbiSimple(SP, AP, &SimpleScore);
    const std::string Err = PathError(Fast, SP.SA, SP.SB);
    if (!Err.empty()) return Ctx.Fail("ViterbiFast path " + Err + ", " + Describe(A, B));
    const float FastScore =
        ScorePath(SP.SeqA + SP.LoA, SP.SA, SP.SeqB + SP.LoB, SP.SB, AP, Fast.c_str());
    if (!SameScore(FastScore, SimpleScore))
      return Ctx.Fail("ViterbiFast scores " + std::to_string(FastScore) + ", ViterbiSimple " +
                      std::to_string(SimpleScore) + ", " + Describe(A, B));
  }
  return true;
}

bool CheckFastVsBrute(CheckContext &Ctx) {
  for (unsigned Pair = 0; Pair < 200; ++Pair) {
    std::string A, B;
    RandomPair(6, A, B);
    if (B.size() > 6) B.resize(6);
    const SegPair SP = WholePair(A, B);
    const std::string Fast = ViterbiFast(SP, Ctx.AP);
    float BruteScore = 0;
    ViterbiBrute(SP, Ctx.AP, 1, SP.SA + SP.SB - 1, &BruteScore);
    const float FastScore = ScorePath(SP.SeqA, SP.SA, SP.SeqB, SP.SB, Ctx.AP, Fast.c_str());
    if (!SameScore(FastScore, BruteScore))
      return Ctx.Fail("ViterbiFast scores " + std::to_string(FastScore) + ", ViterbiBrute " +
                      std::to_string(BruteScore) + ", " + Describe(A, B));
  }
  return true;
}

bool CheckBandVsSimpleBand(CheckContext &Ctx) {
  for (unsigned Pair = 0; Pair < 300; ++Pair) {
    std::string A, B;
    RandomPair(60, A, B);
    const SegPair SP = WholePair(A, B);
    // Any band that holds the first cell (diagonal SA) and the last (SB).
    const unsigned Lo = std::min(SP.SA, SP.SB), Hi = std::max(SP.SA, SP.SB);
    const unsigned DiagLo = 1 + Rand(Lo);
    const unsigned DiagHi = Hi + Rand(SP.SA + SP.SB - Hi);
    const std::string Fast = ViterbiFastBand(SP, Ctx.AP, DiagLo, DiagHi);
    float SimpleScore = 0;
    ViterbiSimpleBand(SP, Ctx.AP, DiagLo, DiagHi, &SimpleScore);
    const std::string Where =
        ", band " + std::to_string(DiagLo) + "-" + std::to_string(DiagHi) + ", " + Describe(A, B);
    const std::string Err = PathError(Fast, SP.SA, SP.SB);
    if (!Err.empty()) return Ctx.Fail("ViterbiFastBand path " + Err + Where);
    const DiagBox Box(SP.SA, SP.SB, DiagLo, DiagHi);
    unsigned i = 0, j = 0;
    for (char c : Fast) {
      if (c == 'M' && !Box.InBox(i, j)) return Ctx.Fail("ViterbiFastBand leaves its band" + Where);
      if (c != 'I') ++i;
      if (c != 'D') ++j;
    }
    const float FastScore = ScorePath(SP.SeqA, SP.SA, SP.SeqB, SP.SB, Ctx.AP, Fast.c_str());
    if (!SameScore(FastScore, SimpleScore))
      return Ctx.Fail("ViterbiFastBand scores " + std::to_string(FastScore) +
                      ", ViterbiSimpleBand " + std::to_string(SimpleScore) + Where);
  }
  return true;
}

bool CheckWideBandIsFull(CheckContext &Ctx) {
  for (unsigned Pair = 0; Pair < 200; ++Pair) {
    std::string A, B;
    RandomPair(100, A, B);
    const SegPair SP = WholePair(A, B);
    const std::string Full = ViterbiFast(SP, Ctx.AP);
    const std::string Band = ViterbiFastBand(SP, Ctx.AP, std::max(SP.SA, SP.SB));
    if (Band != Full)
      return Ctx.Fail("ViterbiFastBand " + Band + ", ViterbiFast " + Full + ", " + Describe(A, B));
  }
  return true;
}

bool CheckPWAWithoutHeuristics(CheckContext &Ctx) {
  PWA Aligner;
  Aligner.Init(opt_k);
  const AlnHeuristics None;
  for (unsigned Pair = 0; Pair < 200; ++Pair) {
    std::string A, B;
    RandomPair(200, A, B);
    const SegPair SP = WholePair(A, B);
    const std::string Full = ViterbiFast(SP, Ctx.AP);
    Aligner.SetQuery("A", SP.SeqA, SP.LA);
    Aligner.SetTarget("B", SP.SeqB, SP.LB);
    const char *Path = Aligner.Align(Ctx.AP, None);
    if (Path == nullptr)
      return Ctx.Fail("PWA rejected a pair without heuristics, " + Describe(A, B));
    if (Full != Path)
      return Ctx.Fail(std::string("PWA ") + Path + ", ViterbiFast " + Full + ", " + Describe(A, B));
  }
  return true;
}

// The fast path is a heuristic: it must be a valid global path that scores
// no more than the optimum, and exact for identical sequences.
bool CheckPWAWithHeuristics(CheckContext &Ctx) {
  PWA Aligner;
  Aligner.Init(opt_k);
  AlnHeuristics AH;
  AH.MinHSPLength = opt_hsp;
  AH.BandRadius = opt_band;
  AH.MinHSPScore = opt_hspscore;
  AH.FractId = 0.0;  // no rejection: every pair gets a path
  for (unsigned Pair = 0; Pair < 300; ++Pair) {
    std::string A, B;
    A = RandomSeq(50 + Rand(450));
    B = Pair % 10 == 0 ? A : Mutate(A, Rand(16));
    const SegPair SP = WholePair(A, B);
    Aligner.SetQuery("A", SP.SeqA, SP.LA);
    Aligner.SetTarget("B", SP.SeqB, SP.LB);
    const char *p = Aligner.Align(Ctx.AP, AH);
    if (p == nullptr)
      return Ctx.Fail("PWA rejected a pair with no identity threshold, " + Describe(A, B));
    const std::string Path = p;
    const std::string Err = PathError(Path, SP.SA, SP.SB);
    if (!Err.empty()) return Ctx.Fail("PWA path " + Err + ", " + Describe(A, B));
    const float FastScore = ScorePath(SP.SeqA, SP.SA, SP.SeqB, SP.SB, Ctx.AP, Path.c_str());
    const std::string Full = ViterbiFast(SP, Ctx.AP);
    const float BestScore = ScorePath(SP.SeqA, SP.SA, SP.SeqB, SP.SB, Ctx.AP, Full.c_str());
    if (FastScore > BestScore && !SameScore(FastScore, BestScore))
      return Ctx.Fail("PWA scores " + std::to_string(FastScore) + " above the optimum " +
                      std::to_string(BestScore) + ", " + Describe(A, B));
    if (A == B && GetFractIdGivenPath(SP.SeqA, SP.SeqB, Path.c_str(), 0) != 1.0)
      return Ctx.Fail("PWA identity of identical sequences is not 1, " + Describe(A, B));
  }
  return true;
}

// ------------------------------------------------------------ diagonal band

bool CheckDiagRanges(CheckContext &Ctx) {
  for (unsigned Trial = 0; Trial < 200; ++Trial) {
    const unsigned LA = 1 + Rand(30), LB = 1 + Rand(30);
    const std::string Dims = " for LA=" + std::to_string(LA) + " LB=" + std::to_string(LB);
    for (unsigned d = 1; d <= LA + LB - 1; ++d) {
      unsigned mini, minj, maxi, maxj;
      GetDiagRange(LA, LB, d, mini, minj, maxi, maxj);
      unsigned Cells = 0;
      for (unsigned i = 0; i < LA; ++i)
        for (unsigned j = 0; j < LB; ++j) Cells += GetDiag(LA, i, j) == d;
      const bool Ok = GetDiag(LA, mini, minj) == d && GetDiag(LA, maxi, maxj) == d &&
                      (mini == 0 || minj == 0) && (maxi == LA - 1 || maxj == LB - 1) &&
                      maxi >= mini && maxi - mini + 1 == Cells;
      if (!Ok) return Ctx.Fail("GetDiagRange of diagonal " + std::to_string(d) + Dims);
    }
  }
  return true;
}

bool CheckDiagBox(CheckContext &Ctx) {
  for (unsigned Trial = 0; Trial < 500; ++Trial) {
    const unsigned LA = 1 + Rand(30), LB = 1 + Rand(30);
    const unsigned DiagLo = 1 + Rand(LA + LB - 1);
    const unsigned DiagHi = DiagLo + Rand(LA + LB - DiagLo);
    const DiagBox Box(LA, LB, DiagLo, DiagHi);
    Box.Validate();
    // With both end cells inside, as the banded aligner requires, each row's
    // range is exactly the band; otherwise it still covers every band cell.
    const bool Exact = Box.InBox(0, 0) && Box.InBox(LA - 1, LB - 1);
    const std::string Where = "LA=" + std::to_string(LA) + " LB=" + std::to_string(LB) + " band " +
                              std::to_string(DiagLo) + "-" + std::to_string(DiagHi);
    for (unsigned i = 0; i < LA; ++i) {
      unsigned Startj, Endj;
      Box.GetRange_j(i, Startj, Endj);
      for (unsigned j = 0; j < LB; ++j) {
        const bool InRange = j >= Startj && j < Endj;
        if (Box.InBox(i, j) && !InRange)
          return Ctx.Fail("GetRange_j misses cell (" + std::to_string(i) + "," + std::to_string(j) +
                          ") " + Where);
        if (Exact && InRange && !Box.InBox(i, j))
          return Ctx.Fail("GetRange_j holds cell (" + std::to_string(i) + "," + std::to_string(j) +
                          ") " + Where);
      }
    }
  }
  return true;
}

// ------------------------------------------------------------- FASTA readers

struct Record {
  std::string Label;
  std::string Seq;
};

// A scratch file in --tmpdir, removed again by its destructor.
struct ScratchFile {
  std::string Name;
  explicit ScratchFile(const std::string &Text) {
    Name = opt_tmpdir + "/vexlin_selftest_" + std::to_string(unsigned(getpid())) + ".fa";
    AddScratchFile(Name);  // removed even when a check stops the run
    FILE *f = CreateStdioFile(Name);
    WriteStdioFile(f, Text.data(), unsigned(Text.size()));
    CloseStdioFile(f);
  }
  ~ScratchFile() { DropScratchFile(Name); }
};

// The label as the readers keep it: cut at the first blank with --trunclabels.
std::string KeptLabel(const std::string &Label) {
  return opt_trunclabels ? Label.substr(0, Label.find_first_of(" \t")) : Label;
}

std::string CompareRecords(const std::vector<Record> &Want, const std::vector<Record> &Got) {
  if (Got.size() != Want.size())
    return std::to_string(Got.size()) + " records, expected " + std::to_string(Want.size());
  for (size_t k = 0; k < Want.size(); ++k) {
    if (Got[k].Label != Want[k].Label)
      return "record " + std::to_string(k) + " label '" + Got[k].Label + "', expected '" +
             Want[k].Label + "'";
    if (Got[k].Seq != Want[k].Seq) return "record " + std::to_string(k) + " letters differ";
  }
  return "";
}

std::vector<Record> ReadSeqDB(const std::string &FileName) {
  ProgressSilence Quiet;  // the readers' own lines would clutter the report
  SeqDB DB;
  DB.FromFasta(FileName);
  std::vector<Record> Records(DB.GetSeqCount());
  for (unsigned k = 0; k < DB.GetSeqCount(); ++k) {
    Records[k].Label = DB.GetLabel(k);
    Records[k].Seq.assign((const char *)DB.GetSeq(k), DB.GetSeqLength(k));
  }
  return Records;
}

std::vector<Record> ReadSFasta(const std::string &FileName, unsigned WindowBytes) {
  ProgressSilence Quiet;  // the readers' own lines would clutter the report
  SFasta SF(WindowBytes);
  SF.Open(FileName);
  std::vector<Record> Records;
  while (const byte *Seq = SF.GetNextSeq())
    Records.push_back({SF.GetLabel(), std::string((const char *)Seq, SF.GetSeqLength())});
  SF.Close();
  return Records;
}

bool CheckSeqDBGrammar(CheckContext &Ctx) {
  // CRLF line ends, a tab in a label, blanks between letters, lower case,
  // and a header in the middle of a letter line.
  const std::string Text = ">a\r\nACGT\r\n>x y\tz\nAC GT\n\n>p\nac>q\nGG\nT\n";
  const std::vector<Record> Want = {
      {"a", "ACGT"}, {KeptLabel("x y z"), "ACGT"}, {"p", "ac"}, {"q", "GGT"}};
  ScratchFile File(Text);
  const std::string Err = CompareRecords(Want, ReadSeqDB(File.Name));
  if (!Err.empty()) return Ctx.Fail("SeqDB: " + Err);
  return true;
}

// Random records with random line widths, read whole and streamed through
// windows small enough to cut records.
bool CheckReadersAgree(CheckContext &Ctx) {
  std::vector<Record> Want;
  std::string Text;
  for (unsigned k = 0; k < 60; ++k) {
    const std::string Label = "r" + std::to_string(k) + (k % 3 == 0 ? " with words" : "");
    const std::string Seq = RandomSeq(1 + Rand(300));
    Want.push_back({KeptLabel(Label), Seq});
    Text += ">" + Label + "\n";
    const unsigned Width = 1 + Rand(100);
    for (size_t Pos = 0; Pos < Seq.size(); Pos += Width) Text += Seq.substr(Pos, Width) + "\n";
  }
  ScratchFile File(Text);
  std::string Err = CompareRecords(Want, ReadSeqDB(File.Name));
  if (!Err.empty()) return Ctx.Fail("SeqDB: " + Err);
  for (unsigned Window : {1024u, 1500u, 4096u, SFasta::DefaultWindowBytes}) {
    Err = CompareRecords(Want, ReadSFasta(File.Name, Window));
    if (!Err.empty()) return Ctx.Fail("SFasta, window " + std::to_string(Window) + ": " + Err);
  }
  return true;
}

// --------------------------------------------------------------- statistics

// P(X >= y + 1) for X binomial with n + y + 1 trials of probability p.
double BinomialTail(unsigned y, unsigned n, double p) {
  const unsigned Trials = y + n + 1;
  double Sum = 0;
  for (unsigned s = y + 1; s <= Trials; ++s)
    Sum +=
        std::exp(std::lgamma(Trials + 1.0) - std::lgamma(s + 1.0) - std::lgamma(Trials - s + 1.0) +
                 s * std::log(p) + (Trials - s) * std::log1p(-p));
  return Sum;
}

bool CheckVoteSupport(CheckContext &Ctx) {
  struct Example {
    unsigned Yes, No;
    double Ratio, Want, Tolerance;
  };
  const Example Examples[] = {
      {0, 0, 16, 1.0 / 17, 1e-9},
      {8, 0, 16, 1 - std::pow(16.0 / 17, 9), 1e-9},
      {10, 2, 16, 0.0373, 5e-5},
      {0, 8, 16, 8.4e-12, 0.05e-12},
  };
  for (const Example &e : Examples) {
    const double Got = VoteSupport(e.Yes, e.No, e.Ratio);
    if (std::fabs(Got - e.Want) > e.Tolerance)
      return Ctx.Fail("VoteSupport(" + std::to_string(e.Yes) + "," + std::to_string(e.No) + "," +
                      std::to_string(e.Ratio) + ") = " + std::to_string(Got));
  }
  for (double Ratio : {1.0, 4.0, 16.0})
    for (unsigned Yes = 0; Yes <= 12; ++Yes)
      for (unsigned No = 0; No <= 12; ++No) {
        const double Got = 1 - VoteSupport(Yes, No, Ratio);
        const double Want = BinomialTail(Yes, No, Ratio / (Ratio + 1));
        if (std::fabs(Got - Want) > 1e-9)
          return Ctx.Fail("1 - VoteSupport(" + std::to_string(Yes) + "," + std::to_string(No) +
                          "," + std::to_string(Ratio) + ") = " + std::to_string(Got) +
                          ", binomial tail " + std::to_string(Want));
      }
  return true;
}

// ------------------------------------------------------------------ driver

struct SelfCheck {
  const char *Group;
  const char *Name;
  bool (*Run)(CheckContext &);
};

const SelfCheck Checks[] = {
    {"align", "ViterbiFast = ViterbiSimple", CheckFastVsSimple},
    {"align", "ViterbiFast = ViterbiBrute", CheckFastVsBrute},
    {"align", "ViterbiFastBand = ViterbiSimpleBand", CheckBandVsSimpleBand},
    {"align", "ViterbiFastBand, wide band = ViterbiFast", CheckWideBandIsFull},
    {"align", "PWA, no heuristics = ViterbiFast", CheckPWAWithoutHeuristics},
    {"align", "PWA, heuristics within the optimum", CheckPWAWithHeuristics},
    {"band", "GetDiagRange", CheckDiagRanges},
    {"band", "DiagBox ranges", CheckDiagBox},
    {"fasta", "SeqDB grammar", CheckSeqDBGrammar},
    {"fasta", "SeqDB = SFasta, any window", CheckReadersAgree},
    {"stats", "VoteSupport = binomial tail", CheckVoteSupport},
};

}  // namespace

void CmdTest() {
  const std::string &Which = opt_test;
  bool Known = Which == "all";
  for (const SelfCheck &c : Checks) Known = Known || Which == c.Group;
  if (!Known) Die("Invalid --test %s, expected all, align, band, fasta or stats", Which.c_str());

  IsNucleoAlphabet = !opt_amino;
  SetDerivedOptions();
  CheckContext Ctx;
  Ctx.AP.Init(IsNucleoAlphabet, AlnScoringFromOptions());
  g_Rng.Seed(1);

  unsigned RunCount = 0, FailCount = 0;
  for (const SelfCheck &c : Checks) {
    if (Which != "all" && Which != c.Group) continue;
    ++RunCount;
    Ctx.Why.clear();
    const bool Ok = c.Run(Ctx);
    Progress("%-6s %-42s %s\n", c.Group, c.Name, Ok ? "ok" : "FAILED");
    Log("%-6s %-42s %s\n", c.Group, c.Name, Ok ? "ok" : "FAILED");
    if (!Ok) {
      ++FailCount;
      Warning("Self-test %s failed: %s", c.Name, Ctx.Why.c_str());
    }
  }
  if (FailCount > 0) Die("%u of %u self-test checks failed", FailCount, RunCount);
  Progress("%u self-test checks passed\n", RunCount);
  Log("%u self-test checks passed\n", RunCount);
}
