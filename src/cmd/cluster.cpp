// The clustering and library-search command (--input): greedy clustering of
// the input in file order, optionally against a library whose sequences are
// the first seeds. Reads the input and the library with their progress lines
// and hands every sequence to the clustering engine.

#include <climits>
#include <string>

#include "cmd/clustersinks.h"
#include "cmd/commands.h"
#include "cmd/shardrun.h"
#include "cmd/readprogress.h"
#include "cmd/settings.h"
#include "frame/threads.h"
#include "search/clusterer.h"
#include "seqs/abundance.h"
#include "seqs/lengthorder.h"
#include "seqs/sfasta.h"
#include "seqs/sortedinput.h"

namespace {

// "12.3Mb read, " for a reader of unknown size, else nothing.
std::string BytesReadText(const SeqSource &SF) {
  if (SF.IsSizeKnown()) return std::string();
  return std::string(MemBytesToStr(double(SF.GetBytesRead()))) + " read, ";
}

// ClusterCount is the number shown in de novo mode: the new clusters during
// the run, every cluster at its end.
void ShowProgress(const ClusterRunCounts &C, unsigned Pos, unsigned Total, unsigned ClusterCount,
                  const std::string &Read) {
  double PctMatched = C.Seqs == 0 ? 0.0 : 100.0 * C.Matched / C.Seqs;
  if (opt_libonly)
    ProgressStep(Pos, Total, "%s%.1f%% matched to lib at %.1f%%, id %.1f%%", Read.c_str(),
                 PctMatched, opt_id * 100, AvgFractIdPct(C));
  else if (!opt_lib.empty())
    ProgressStep(Pos, Total, "%s%.1f%% matched, %u new clusters at %.1f%%", Read.c_str(),
                 PctMatched, C.NewSeeds, opt_id * 100);
  else
    ProgressStep(Pos, Total, "%s%u clusters at %.1f%%, size %.1f, id %.1f%%", Read.c_str(),
                 ClusterCount, opt_id * 100, AvgClusterSize(C), AvgFractIdPct(C));
}

// InputTotal: the progress total of the main input, whose line starts here.
void LoadLibrary(Clusterer &C, unsigned InputTotal) {
  SFasta Lib;
  Lib.Open(opt_lib);
  LoadSeeds(Lib, ProgressTotal(Lib), "lib", InputTotal,
            [&C](const char *Label, const byte *Seq, unsigned L) { C.AddLibSeed(Label, Seq, L); });
}

// CmdLine: the command line the headers record.
ClusterResultSettings ReadResultSettings(const std::string &CmdLine) {
  ClusterResultSettings S;
  S.CmdLine = CmdLine;
  S.VX = opt_vx;
  S.HitFractId = opt_id;
  S.BlastOut = opt_blastout;
  S.Blast.RowLength = opt_rowlen;
  // An emptied character option keeps the default character.
  if (!opt_idchar.empty()) S.Blast.IdChar = opt_idchar[0];
  if (!opt_diffchar.empty()) S.Blast.DiffChar = opt_diffchar[0];
  S.Blast.TermGaps = opt_blast_termgaps;
  S.FastaPairs = opt_fastapairs;
  S.Tabular = opt_tabular;
  S.Outputs.Reps = opt_reps;
  S.Outputs.Clusters = opt_clusters;
  S.Outputs.ClustersHeader = opt_clusters_header;
  S.Outputs.Clstr = opt_clstr;
  S.Outputs.Summary = opt_summary;
  S.Outputs.SummaryPlots = opt_summary_plots;
  S.Outputs.InputName = opt_input;
  S.Outputs.Abundance = opt_abundance;
  S.Outputs.Table = opt_table;
  S.Outputs.Biom = opt_biom;
  S.Outputs.Sample = opt_sample;
  return S;
}

[[noreturn]] void DieNotSorted() {
  Die("Input not sorted by length; sort it first (--sort, or --mergesort for files larger than "
      "memory), sort it in this run with --sortinput, or keep its order with --usersort");
}

// A regular file is read once ahead for its length order, so that a record
// out of order at its end stops the run before any work; a stream is
// checked as its records come.
void CheckSortedBeforeWork() {
  // The abundance order is checked as the records come.
  if (opt_sortinput || opt_usersort || opt_libonly || opt_abundance) return;
  uint64 Record = 0;
  unsigned Length = 0, PrevLength = 0;
  if (!FindFirstLongerRecord(opt_input, Record, Length, PrevLength) || Record == 0) return;
  Log("Record %llu of %s has %u letters, the one before it %u\n", (unsigned long long)Record,
      opt_input.c_str(), Length, PrevLength);
  DieNotSorted();
}

// The alphabet, then the alphabet-dependent word lengths and the shortcut
// flags.
void SetAlphabet(SeqSource &SF) {
  if (opt_amino)
    IsNucleoAlphabet = false;
  else if (opt_nucleo) {
    IsNucleoAlphabet = true;
    WarnIfNotNucleo(SF.GetNucleoShare(), opt_input);
  } else
    IsNucleoAlphabet = SF.IsNucleo();
  SetDerivedOptions();
}

}  // namespace

void CmdCluster() {
  ShardRun Run;
  Run.FromOptions();
  RunClustering(Run);
}

void RunClustering(ShardRun &Run) {
  const ClusterResultSettings Results = ReadResultSettings(Run.ResultCmdLine());
  // A shard job writes only its shard file: the merge names the results.
  if (Run.WritesResults() && !Results.AnyRequested())
    Die("No output file, use --vx, --blastout and/or --fastapairs");
  if (Results.Outputs.CountsSamples() && (opt_lib.empty() || !opt_libonly))
    Die("--table and --biom count a library search: give --lib and --libonly");
  CheckSortedBeforeWork();
  Run.Check();

  // A run that writes a shard file opens none of the result files: the
  // merge writes them.
  Clusterer C;
  ClusterWriters Writers;
  if (Run.WritesResults()) Writers.Open(Results, C);

  // The input in file order, or sorted by length inside the run.
  SFasta InFile;
  SortedInput InSorted;
  SeqSource &SF = opt_sortinput ? static_cast<SeqSource &>(InSorted) : InFile;
  if (opt_sortinput)
    InSorted.Open(opt_input, opt_split, ScratchParentFromOptions(), opt_abundance);
  else
    InFile.Open(opt_input);
  SetAlphabet(SF);
  const unsigned Total = ProgressTotal(SF);

  C.Init(AlnScoringFromOptions(), SearchSettingsFromOptions(), ClusterSettingsFromOptions());
  Run.PlayOutcomes(C);
  if (!opt_lib.empty()) LoadLibrary(C, Total);
  const unsigned Threads = GetThreadCount();
  // Played or replayed queries go one by one.
  C.SetThreadCount(Run.Mode == ShardRun::Whole || Run.Mode == ShardRun::Slice ? Threads : 1);
  Run.SetThreadCount(Threads);
  C.SetProgress([Total](const ClusterRunCounts &Shown, unsigned Pos, const std::string &Read) {
    ShowProgress(Shown, Pos, Total, Shown.NewSeeds, Read);
  });
  C.StartQueries();
  Run.Start(C);

  unsigned PrevLength = UINT_MAX;
  uint64 PrevSize = UINT64_MAX;
  unsigned ReadCount = 0;
  const bool CheckOrder = !opt_usersort && !opt_libonly;
  while (const byte *Seq = SF.GetNextSeq()) {
    const char *Label = SF.GetLabel();
    unsigned L = SF.GetSeqLength();
    ++ReadCount;
    if (opt_abundance && CheckOrder) {
      // Decreasing size, equal sizes by decreasing length.
      const uint64 Size = GetAbundance(Label);
      if (PrevSize < Size || (PrevSize == Size && PrevLength < L))
        Die("Input not sorted by abundance; sort it first (--sort with --abundance), sort it in "
            "this run with --sortinput, or keep its order with --usersort");
      PrevSize = Size;
    } else if (PrevLength < L && CheckOrder)
      DieNotSorted();
    PrevLength = L;
    const unsigned Record = ReadCount - 1;
    if (Run.Mode == ShardRun::Whole) {
      // The query counts on the display, shown when its turn comes, before
      // it is searched.
      C.AddQuery(Label, Seq, L, ProgressPos(SF, ReadCount, Total), BytesReadText(SF));
      continue;
    }
    if (Run.Done(Record)) break;
    Run.Query(C, Record, Label, Seq, L, ProgressPos(SF, ReadCount, Total), BytesReadText(SF));
  }
  C.EndQueries();
  Run.End(C);
  const std::string ReadAtEnd = BytesReadText(SF);
  SF.Close();

  Run.Close(C);
  if (!Run.WritesResults()) return;
  ShowProgress(C.GetCounts(), LastPos(Total), Total, C.GetTotalClusterCount(), ReadAtEnd);
  C.Finish();
}
