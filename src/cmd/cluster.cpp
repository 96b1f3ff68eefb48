// The clustering and library-search command (--input): greedy clustering of
// the input in file order, optionally against a library whose sequences are
// the first seeds. Reads the input and the library with their progress lines
// and hands every sequence to the clustering engine.

#include <climits>
#include <string>

#include "cmd/commands.h"
#include "cmd/settings.h"
#include "search/clusterer.h"
#include "seqs/sfasta.h"
#include "seqs/sortedinput.h"

namespace {

const unsigned PROGRESS_TOTAL = 1000000;

// A reader whose size is known (a file) shows a percentage; one that is not
// (a pipe) shows the records read so far and the bytes in the message.
unsigned ProgressTotal(const SeqSource &SF) { return SF.IsSizeKnown() ? PROGRESS_TOTAL : UINT_MAX; }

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

// ClusterCount is the number shown in de novo mode: the new clusters during
// the run, every cluster at its end.
void ShowProgress(const ClusterRunCounts &C, unsigned Pos, unsigned Total, unsigned ClusterCount,
                  const std::string &Read) {
  double PctMatched = C.Seqs == 0 ? 0.0 : 100.0 * C.Matched / C.Seqs;
  if (opt_libonly)
    ProgressStep(Pos, Total, "%s%.1f%% matched to lib at %.1f%%, id %.1f%%", Read.c_str(), PctMatched,
                 opt_id * 100, AvgFractIdPct(C));
  else if (!opt_lib.empty())
    ProgressStep(Pos, Total, "%s%.1f%% matched, %u new clusters at %.1f%%", Read.c_str(), PctMatched,
                 C.NewSeeds, opt_id * 100);
  else
    ProgressStep(Pos, Total, "%s%u clusters at %.1f%%, size %.1f, id %.1f%%", Read.c_str(), ClusterCount,
                 opt_id * 100, AvgClusterSize(C), AvgFractIdPct(C));
}

// InputTotal: the progress total of the main input, whose line starts here.
void LoadLibrary(Clusterer &C, unsigned InputTotal) {
  SFasta Lib;
  Lib.Open(opt_lib);
  const unsigned Total = ProgressTotal(Lib);
  ProgressStep(0, Total, "Reading lib, %u seeds", C.GetLibSeedCount());
  while (const byte *Seq = Lib.GetNextSeq()) {
    C.AddLibSeed(Lib.GetLabel(), Seq, Lib.GetSeqLength());
    ProgressStep(ProgressPos(Lib, C.GetLibSeedCount()), Total, "Reading lib, %u seeds",
                 C.GetLibSeedCount());
  }
  ProgressStep(LastPos(Total), Total, "Reading lib, %u seeds", C.GetLibSeedCount());
  Lib.Close();
  ProgressStep(0, InputTotal, "%s", "");
}

// The alphabet, then the alphabet-dependent word lengths and the shortcut
// flags.
void SetAlphabet(SeqSource &SF) {
  if (opt_amino)
    IsNucleoAlphabet = false;
  else
    IsNucleoAlphabet = opt_nucleo || SF.IsNucleo();
  SetDerivedOptions();
}

}  // namespace

void CmdCluster() {
  if (!Clusterer::AnyOutputRequested())
    Die("No output file, use --vx, --blastout and/or --fastapairs");

  Clusterer C;
  C.Open();

  // The input in file order, or sorted by length inside the run.
  SFasta InFile;
  SortedInput InSorted;
  SeqSource &SF = opt_sortinput ? static_cast<SeqSource &>(InSorted) : InFile;
  if (opt_sortinput)
    InSorted.Open(opt_input);
  else
    InFile.Open(opt_input);
  SetAlphabet(SF);
  const unsigned Total = ProgressTotal(SF);

  C.Init(AlnScoringFromOptions(), SearchSettingsFromOptions());
  if (!opt_lib.empty()) LoadLibrary(C, Total);
  C.StartQueries();

  unsigned PrevLength = UINT_MAX;
  while (const byte *Seq = SF.GetNextSeq()) {
    const char *Label = SF.GetLabel();
    unsigned L = SF.GetSeqLength();
    // The query just read counts on the display before it is searched.
    ClusterRunCounts Shown = C.GetCounts();
    ++Shown.Seqs;
    ShowProgress(Shown, ProgressPos(SF, Shown.Seqs), Total, Shown.NewSeeds, BytesReadText(SF));
    if (PrevLength < L && !opt_usersort && !opt_libonly)
      Die("Input not sorted by length; sort it first (--sort, or --mergesort for files larger than "
          "memory), sort it in this run with --sortinput, or keep its order with --usersort");
    PrevLength = L;
    C.AddQuery(Label, Seq, L);
  }
  const std::string ReadAtEnd = BytesReadText(SF);
  SF.Close();

  ShowProgress(C.GetCounts(), LastPos(Total), Total, C.GetTotalClusterCount(), ReadAtEnd);
  C.Finish();
}
