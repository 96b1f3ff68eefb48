// The clustering and library-search command (--input): greedy clustering of
// the input in file order, optionally against a library whose sequences are
// the first seeds. Results go to the cluster-record file (--vx) and the
// optional --blastout and --fastapairs reports.

#include <climits>
#include <vector>

#include "align/alnparams.h"
#include "frame/outfiles.h"
#include "frame/commands.h"
#include "search/blastout.h"
#include "search/clusterout.h"
#include "search/searchoptions.h"
#include "search/ultra.h"
#include "search/vxfile.h"
#include "seqs/sfasta.h"
#include "seqs/sortedinput.h"

namespace {

// Outputs and tables of one run; the hit callback reaches them here.
struct ClusterRun {
  // Seeds live here under seed indices: library seeds take 0 to NumLibSeeds-1 because LoadLibrary
  // adds them before any input, and each new cluster's seed takes the next index.
  Ultra U;
  AlnParams AP;
  VXFile VX;
  FILE *BlastOut = nullptr;
  FILE *FastaPairs = nullptr;
  ClusterOutputs Out;  // --reps, --clusters, --clstr, --summary
  unsigned NumLibSeeds = 0;
  // One flag per library seed, so that a library seed's record goes into the --vx file once, just
  // before its first hit; seeds of new clusters get their record from WriteNewSeed instead.
  std::vector<bool> LibSeedWritten;
  std::vector<unsigned> ClusterSize;  // members including the seed
  // Each matched query adds its best identity to its seed's entry; the seed adds nothing, so
  // WriteClusterRecords divides by Size - 1.
  std::vector<float> TotalFractId;    // summed identities of the hits

  unsigned SeqCount = 0;  // every input sequence read
  unsigned MatchedCount = 0;
  unsigned NewClusterCount = 0;
  unsigned TotalClusterCount = 0;
  // Sequences outside --minlen/--maxlen are counted here and never searched, but they still count
  // in SeqCount and therefore in AvgClusterSize.
  unsigned TooShortCount = 0;
  unsigned TooLongCount = 0;
  unsigned NotMatchedCount = 0;
  // Sum of the best hit's FractId over matched queries; AvgFractIdPct divides it by MatchedCount.
  double SumFractId = 0.0;
};

// Set by CmdCluster for the length of a run so that OnHit, a plain function handed to Search, can
// reach the run's outputs; it is null again once the run ends.
ClusterRun *g_Run = nullptr;

// Scale of a percentage progress line: for example, 37.5% done maps to 375000.
const unsigned PROGRESS_TOTAL = 1000000;

// Called for each hit reported by a search, not only the best one; every hit goes to each output,
// and a null FILE is passed through when that report was not requested.
bool OnHit(const SearchHit &Hit) {
  ClusterRun &R = *g_Run;
  if (Hit.SeedIndex < R.NumLibSeeds && !R.LibSeedWritten[Hit.SeedIndex]) {
    R.VX.WriteLibSeed(Hit.SeedIndex, R.U.GetSeedLength(Hit.SeedIndex), R.U.GetSeedLabel(Hit.SeedIndex));
    R.LibSeedWritten[Hit.SeedIndex] = true;
  }
  R.VX.WriteHit(Hit);
  WriteFastaPair(R.FastaPairs, Hit);
  WriteBlastHit(R.BlastOut, Hit, R.AP);
  return true;
}

// A reader whose size is known (a file) shows a percentage; one that is not
// (a pipe) shows the records read so far and the bytes in the message.
unsigned ProgressTotal(const SeqSource &SF) { return SF.IsSizeKnown() ? PROGRESS_TOTAL : UINT_MAX; }

// For a sized reader, positions are clamped to 1 through PROGRESS_TOTAL - 2, so a step taken
// mid-run never shows 0 or the end, which LastPos alone gives. For an unsized reader, the count is
// capped at UINT_MAX - 1 so that it stays below the total.
unsigned ProgressPos(const SeqSource &SF, unsigned Count) {
  if (!SF.IsSizeKnown()) return Count < UINT_MAX - 1 ? Count : UINT_MAX - 1;
  double Pos = SF.GetPctDone() * PROGRESS_TOTAL / 100;
  if (Pos < 1) return 1;
  if (Pos > PROGRESS_TOTAL - 2) return PROGRESS_TOTAL - 2;
  return unsigned(Pos);
}

// The call that ends a progress line: 100% either way.
unsigned LastPos(unsigned Total) { return Total == UINT_MAX ? UINT_MAX : Total - 1; }

// "12.3Mb read, " for a reader of unknown size, else nothing.
std::string BytesReadText(const SeqSource &SF) {
  if (SF.IsSizeKnown()) return std::string();
  return std::string(MemBytesToStr(double(SF.GetBytesRead()))) + " read, ";
}

// As a percent; a SumFractId of 4.5 over 5 matches gives 90.0, and no matches give 0 rather than a
// division by zero.
double AvgFractIdPct(const ClusterRun &R) {
  return R.MatchedCount == 0 ? 0.0 : R.SumFractId * 100 / R.MatchedCount;
}

// For example, 100 sequences read into 40 clusters give 2.5; skipped sequences are included in the
// 100.
double AvgClusterSize(const ClusterRun &R) {
  return R.TotalClusterCount == 0 ? 0.0 : double(R.SeqCount) / R.TotalClusterCount;
}

// ClusterCount is the number shown in de novo mode: the new clusters during
// the run, every cluster at its end.
void ShowProgress(const ClusterRun &R, unsigned Pos, unsigned Total, unsigned ClusterCount,
                  const std::string &Read) {
  // Guarded so that a progress step before any sequence shows 0%.
  double PctMatched = R.SeqCount == 0 ? 0.0 : 100.0 * R.MatchedCount / R.SeqCount;
  if (opt_libonly)
    ProgressStep(Pos, Total, "%s%.1f%% matched to lib at %.1f%%, id %.1f%%", Read.c_str(), PctMatched,
                 opt_id * 100, AvgFractIdPct(R));
  else if (!opt_lib.empty())
    ProgressStep(Pos, Total, "%s%.1f%% matched, %u new clusters at %.1f%%", Read.c_str(), PctMatched,
                 R.NewClusterCount, opt_id * 100);
  else
    ProgressStep(Pos, Total, "%s%u clusters at %.1f%%, size %.1f, id %.1f%%", Read.c_str(), ClusterCount,
                 opt_id * 100, AvgClusterSize(R), AvgFractIdPct(R));
}

// A penalty is stored as a negative score and logged negated; MINUS_INFINITY is logged as "*".
void LogGapPenalty(float Score, const char *Caption) {
  if (Score == MINUS_INFINITY)
    Log("%10.10s  %s", "*", Caption);
  else
    Log("%10.2f  %s", -Score, Caption);
}

void LogParameters(const AlnParams &AP, const AlnHeuristics &AH) {
  Log("\n");
  Log("Database search:\n");
  Log("%10.10s  Alphabet\n", IsNucleoAlphabet ? "Nucleo" : "Amino");
  if (IsNucleoAlphabet) Log("%10.10s  Strand(s)\n", opt_rev ? "Both" : "Plus only");
  Log("%10u  Max accepts\n", opt_maxaccepts);
  Log("%10u  Max rejects\n", opt_maxrejects);
  Log("%10u  Word length for unique word matching\n", opt_w);
  Log("%10.10s  Word count rejection\n", opt_wordcountreject ? "On" : "Off");
  if (opt_stepwords != 0)
    Log("%10u  Step words\n", opt_stepwords);
  else
    Log("%10.10s  Step words\n", "Off");
  if (opt_bump != 0)
    Log("%10u  Bump percent\n", opt_bump);
  else
    Log("%10.10s  Bumping\n", "Off");

  Log("\n");
  Log("Alignment:\n");
  if (IsNucleoAlphabet) {
    Log("%10.2f  Match score\n", opt_match);
    Log("%10.2f  Mis-match score\n", opt_mismatch);
  } else
    Log("%10.10s  Substitution matrix\n", "BLOSUM62");
  // The heuristics count as on when either the HSP length or the band radius is nonzero; only then
  // are their values logged.
  bool Fast = (AH.MinHSPLength != 0 || AH.BandRadius != 0);
  Log("%10.10s  Fast heuristics\n", Fast ? "On" : "Off");
  if (Fast) {
    Log("%10u  HSP length\n", AH.MinHSPLength);
    Log("%10u  Word length for HSP finding\n", opt_k);
    Log("%10.2f  Minimum score/col of HSP\n", AH.MinHSPScore);
    Log("%10u  Band radius\n", AH.BandRadius);
  }
  // The three branches log 2, 4 or all 12 of AP's penalties.
  if (AP.Is2()) {
    LogGapPenalty(AP.gA, "Gap open penalty (internal and terminal)\n");
    LogGapPenalty(AP.eA, "Gap ext. penalty (internal and terminal)\n");
  } else if (AP.Is4()) {
    LogGapPenalty(AP.gA, "Open penalty (internal gaps)\n");
    LogGapPenalty(AP.gAL, "Open penalty (end gaps)\n");
    LogGapPenalty(AP.eA, "Ext. penalty (internal gaps)\n");
    LogGapPenalty(AP.eAL, "Ext. penalty (end gaps)\n");
  } else {
    LogGapPenalty(AP.gA, "Open penalty (query, internal)\n");
    LogGapPenalty(AP.gAL, "Open penalty (query, left end)\n");
    LogGapPenalty(AP.gAR, "Open penalty (query, right end)\n");
    LogGapPenalty(AP.gB, "Open penalty (target, internal)\n");
    LogGapPenalty(AP.gBL, "Open penalty (target, left end)\n");
    LogGapPenalty(AP.gBR, "Open penalty (target, right end)\n");
    LogGapPenalty(AP.eA, "Ext. penalty (query, internal)\n");
    LogGapPenalty(AP.eAL, "Ext. penalty (query, left end)\n");
    LogGapPenalty(AP.eAR, "Ext. penalty (query, right end)\n");
    LogGapPenalty(AP.eB, "Ext. penalty (target, internal)\n");
    LogGapPenalty(AP.eBL, "Ext. penalty (target, left end)\n");
    LogGapPenalty(AP.eBR, "Ext. penalty (target, right end)\n");
  }
}

// InputTotal: the progress total of the main input, whose line starts here.
void LoadLibrary(ClusterRun &R, unsigned InputTotal) {
  // Every library sequence becomes a seed, in file order, before any input is read, which is what
  // makes seed indices below NumLibSeeds library seeds.
  SFasta Lib;
  Lib.Open(opt_lib);
  const unsigned Total = ProgressTotal(Lib);
  ProgressStep(0, Total, "Reading lib, %u seeds", R.NumLibSeeds);
  while (const byte *Seq = Lib.GetNextSeq()) {
    R.U.AddSeed(Lib.GetLabel(), Seq, Lib.GetSeqLength());
    ++R.NumLibSeeds;
    ProgressStep(ProgressPos(Lib, R.NumLibSeeds), Total, "Reading lib, %u seeds", R.NumLibSeeds);
  }
  ProgressStep(LastPos(Total), Total, "Reading lib, %u seeds", R.NumLibSeeds);
  Lib.Close();
  // Starts the main input's progress line, which the library's line would otherwise occupy.
  ProgressStep(0, InputTotal, "%s", "");
}

// On a hit, the query joins its best seed's cluster. Without a hit, --libonly records a no-hit and
// discards the query; otherwise the query becomes the seed of a new cluster.
void ClusterQuery(ClusterRun &R, const char *Label, const byte *Seq, unsigned L) {
  SearchHit Best;
  if (R.U.Search(Label, Seq, L, OnHit, Best)) {
    if (!(Best.FractId >= 0.0 && Best.FractId <= 1.0))
      AssertFailed("FractId >= 0.0 && FractId <= 1.0", "vxcluster", 283);
    ++R.MatchedCount;
    R.SumFractId += Best.FractId;
    ++R.ClusterSize[Best.SeedIndex];
    R.TotalFractId[Best.SeedIndex] += float(Best.FractId);
    R.Out.OnMember(R.U, Best.SeedIndex, Best.SeedIndex < R.NumLibSeeds, Label, L, Best.FractId,
                   Best.Strand);
  } else if (opt_libonly) {
    ++R.NotMatchedCount;
    R.VX.WriteNoHit(L, Label);
  } else {
    ++R.NewClusterCount;
    ++R.TotalClusterCount;
    unsigned SeedIndex = R.U.AddSeed();
    R.VX.WriteNewSeed(SeedIndex, L, Label);
    R.Out.OnNewSeed(SeedIndex, Label, L);
    // The new seed's index must equal the number of clusters so far, so that ClusterSize and
    // TotalFractId stay indexed by seed index.
    if (SeedIndex != SIZE(R.ClusterSize)) AssertFailed("SeedIndex == SIZE(ClusterSize)", "vxcluster", 306);
    R.ClusterSize.push_back(1);
    R.TotalFractId.push_back(0.0f);
  }
}

// One record per seed, library seeds first. A cluster of size 3 with a TotalFractId of 1.9 gets
// 0.95; a lone seed gets 0.
void WriteClusterRecords(ClusterRun &R) {
  if (R.TotalClusterCount != SIZE(R.ClusterSize))
    AssertFailed("SIZE(ClusterSize) == TotalClusterCount", "vxcluster", 341);
  for (unsigned ClusterIndex = 0; ClusterIndex < R.TotalClusterCount; ++ClusterIndex) {
    unsigned Size = R.ClusterSize[ClusterIndex];
    const char *Label = R.U.GetSeedLabel(ClusterIndex);
    float AvgFractId = Size >= 2 ? R.TotalFractId[ClusterIndex] / float(Size - 1) : 0.0f;
    if (ClusterIndex < R.NumLibSeeds)
      R.VX.WriteLibCluster(ClusterIndex, Size, Label, AvgFractId);
    else
      R.VX.WriteNewCluster(ClusterIndex, Size, Label, AvgFractId);
  }
}

void LogSummary(const ClusterRun &R) {
  Log("\n");
  if (R.TooShortCount > 0 || R.TooLongCount > 0)
    Log("%u seqs < minlen=%u, %u seqs > maxlen=%u\n", R.TooShortCount, opt_minlen, R.TooLongCount,
        opt_maxlen);
  ReportSkippedForLength(R.TooShortCount, R.TooLongCount);
  // With no library, NewClusterCount equals TotalClusterCount.
  if (opt_lib.empty())
    Log("%u seqs, %u clusters, avg size %.1f, avg id %.1f%%\n", R.SeqCount, R.NewClusterCount,
        AvgClusterSize(R), AvgFractIdPct(R));
  else
    Log("%u seqs, %u lib/%u new clusters, avg size %.1f, avg id %.1f%%\n", R.SeqCount,
        R.NumLibSeeds, R.NewClusterCount, AvgClusterSize(R), AvgFractIdPct(R));
  if (R.NotMatchedCount > 0)
    Log("%u (%.1f%%) not matched\n", R.NotMatchedCount, 100.0 * R.NotMatchedCount / R.SeqCount);
}

ClusterRunCounts Counts(const ClusterRun &R) {
  ClusterRunCounts C;
  C.Seqs = R.SeqCount;
  C.LibSeeds = R.NumLibSeeds;
  C.NewSeeds = R.NewClusterCount;
  C.Matched = R.MatchedCount;
  C.NotMatched = R.NotMatchedCount;
  C.TooShort = R.TooShortCount;
  C.TooLong = R.TooLongCount;
  C.SumFractId = R.SumFractId;
  return C;
}

// The alphabet, then the alphabet-dependent word lengths and the shortcut
// flags.
void SetAlphabet(SeqSource &SF) {
  // --amino overrides everything; otherwise --nucleo or the reader's own test chooses nucleotides.
  // SetDerivedOptions depends on the alphabet, and CmdCluster needs both set before AP.Init.
  if (opt_amino)
    IsNucleoAlphabet = false;
  else
    IsNucleoAlphabet = opt_nucleo || SF.IsNucleo();
  SetDerivedOptions();
}

}  // namespace

// Dies before any file is created if no output was requested. The order that follows is: outputs,
// reader, alphabet, scoring, library, input loop, then cluster records and closing.
void CmdCluster() {
  if (opt_vx.empty() && opt_blastout.empty() && opt_fastapairs.empty() &&
      !ClusterOutputs::AnyRequested())
    Die("No output file, use --vx, --blastout and/or --fastapairs");

  ClusterRun R;
  // Must be set before the first search, because OnHit dereferences it.
  g_Run = &R;
  if (!opt_vx.empty()) R.VX.Create(opt_vx);
  if (!opt_blastout.empty()) {
    R.BlastOut = CreateOutputFile(opt_blastout);
    WriteBlastHeader(R.BlastOut);
  }
  if (!opt_fastapairs.empty()) R.FastaPairs = CreateOutputFile(opt_fastapairs);
  R.Out.Open();

  // The input in file order, or sorted by length inside the run.
  SFasta InFile;
  SortedInput InSorted;
  // A single reference over whichever reader was chosen, so the loop below does not depend on the
  // choice.
  SeqSource &SF = opt_sortinput ? static_cast<SeqSource &>(InSorted) : InFile;
  if (opt_sortinput)
    InSorted.Open(opt_input);
  else
    InFile.Open(opt_input);
  SetAlphabet(SF);
  const unsigned Total = ProgressTotal(SF);

  R.AP.Init(IsNucleoAlphabet, AlnScoringFromOptions());
  const SearchSettings Settings = SearchSettingsFromOptions();
  R.U.Init(Settings, R.AP);
  LogParameters(R.AP, Settings.AH);

  if (!opt_lib.empty()) LoadLibrary(R, Total);
  // Sized only after the library is loaded: each library cluster starts at size 1 for its seed,
  // and new seeds append after these entries.
  R.ClusterSize.assign(R.NumLibSeeds, 1);
  R.TotalFractId.assign(R.NumLibSeeds, 0.0f);
  R.LibSeedWritten.assign(R.NumLibSeeds, false);
  R.TotalClusterCount = R.NumLibSeeds;

  // Starting at UINT_MAX lets the first sequence pass. After that, lengths must not increase (for
  // example, 500 followed by 520 dies) unless --usersort or --libonly is set.
  unsigned PrevLength = UINT_MAX;
  while (const byte *Seq = SF.GetNextSeq()) {
    const char *Label = SF.GetLabel();
    unsigned L = SF.GetSeqLength();
    ++R.SeqCount;
    ShowProgress(R, ProgressPos(SF, R.SeqCount), Total, R.NewClusterCount, BytesReadText(SF));
    if (PrevLength < L && !opt_usersort && !opt_libonly)
      Die("Input not sorted by length; sort it first (--sort, or --mergesort for files larger than "
          "memory), sort it in this run with --sortinput, or keep its order with --usersort");
    PrevLength = L;
    // --maxlen 0 means no upper limit.
    if (L < opt_minlen)
      ++R.TooShortCount;
    else if (opt_maxlen != 0 && L > opt_maxlen)
      ++R.TooLongCount;
    else
      ClusterQuery(R, Label, Seq, L);
  }
  // Taken before the reader is closed.
  const std::string ReadAtEnd = BytesReadText(SF);
  SF.Close();

  // The final step shows TotalClusterCount, so in de novo mode it reports every cluster rather
  // than only the new ones.
  ShowProgress(R, LastPos(Total), Total, R.TotalClusterCount, ReadAtEnd);
  LogTimersAndCounters();
  R.U.m_Windex.GetMemBytes();
  R.U.m_Windex.LogWordStats(10);
  // Written after the loop, once the sizes are final, and before the --vx file is closed.
  WriteClusterRecords(R);
  R.VX.Close();
  if (opt_check_fast) R.U.m_PWA.LogStats();
  // Runs before U.Clear, while U still holds the seeds that Close is given.
  R.Out.Close(R.U, R.ClusterSize, Counts(R));
  R.U.Clear();
  LogSummary(R);
  CloseOutputFile(R.BlastOut, opt_blastout);
  CloseOutputFile(R.FastaPairs, opt_fastapairs);
  // Reset so that g_Run does not keep pointing at R once R goes out of scope.
  g_Run = nullptr;
}
