// The chimera search command (--tandor): reads the references (--lib, or the
// queries themselves de novo), searches every query for a pair of parents
// and writes the per-query log lines and the reports.
#include <string>
#include <vector>

#include "chimera/parentorder.h"
#include "chimera/searchchime.h"
#include "chimera/tandor2.h"
#include "cmd/commands.h"
#include "cmd/readprogress.h"
#include "cmd/settings.h"
#include "frame/outfiles.h"
#include "frame/threads.h"
#include "seqs/abundance.h"
#include "seqs/sfasta.h"

namespace {

FILE *CreateIfNamed(const std::string &FileName) {
  return FileName.empty() ? nullptr : CreateOutputFile(FileName);
}

// The settings of the search and scoring; the word lengths once the derived
// options are set.
ChimeSettings ReadSettings() {
  ChimeSettings S;
  S.Chunks = opt_chunks;
  S.MinChunk = opt_minchunk;
  S.OvChunks = opt_ovchunks;
  S.MinSNPs = opt_minsnps;
  S.MinT = opt_mint;
  S.MinH = opt_minh;
  S.WordLength = opt_w;
  S.HSPWordLength = opt_k;
  return S;
}

void WriteText(FILE *f, const std::string &Text) {
  if (f != nullptr && !Text.empty()) WriteStdioFile(f, Text.data(), SIZE(Text));
}

// The query loop on ThreadCount threads: queries are read a block at a time
// and searched in parallel (queries never become references, so none waits
// for another); the side files, the log lines and the progress are then
// written in input order, as one thread writes them.
void SearchQueriesInParallel(const ChimeSearch &CS, const ChimeSettings &S,
                             const LengthLimits &Lengths, SFasta &Queries, unsigned ThreadCount,
                             std::vector<ChimeraHit> &Hits, unsigned &Processed, unsigned &Found,
                             unsigned &TooShort, unsigned &TooLong) {
  std::vector<ChimeScratch> Scratch(ThreadCount);
  for (ChimeScratch &W : Scratch) CS.InitScratch(W);
  // A block holds the queries within the length limits; every query read,
  // with the reader's progress position, in Read.
  struct ReadQuery {
    unsigned Pos = 0;
    bool Searched = false;
  };
  std::vector<ReadQuery> Read;
  std::vector<ChimeQuery> Block;
  uint64 BlockLetters = 0;
  const uint64 MaxBlockLetters = 1000000;
  auto Flush = [&]() {
    SearchChimeBlock(CS, Scratch.data(), ThreadCount, Block);
    unsigned k = 0;
    for (const ReadQuery &R : Read) {
      ProgressStep(R.Pos, PROGRESS_TOTAL, "Chimera search %s, %u found (%.1f%%)",
                   opt_tandor.c_str(), Found, GetPct(Found, Processed));
      if (!R.Searched) continue;
      ++Processed;
      ChimeQuery &Query = Block[k++];
      WriteText(CS.m_Out.SaveChunks, Query.SaveChunks);
      WriteText(CS.m_Out.ThreeWay, Query.ThreeWay);
      WriteText(CS.m_Out.ReportX, Query.ReportX);
      Hits.push_back(std::move(Query.Hit));
      ChimeraHit &Hit = Hits.back();
      Hit.QLabel = Query.Label;
      LogChimeHit(Hit, S.MinH);
      if (Hit.H >= S.MinH) ++Found;
    }
    Read.clear();
    Block.clear();
    BlockLetters = 0;
  };
  for (;;) {
    const byte *Q = Queries.GetNextSeq();
    if (Q == nullptr) break;
    ReadQuery R;
    R.Pos = ProgressPos(Queries, 0, PROGRESS_TOTAL);
    const unsigned QL = Queries.GetSeqLength();
    if (Lengths.Count(QL, TooShort, TooLong)) {
      R.Searched = true;
      Block.emplace_back();
      Block.back().Label = Queries.GetLabel();
      Block.back().Seq.assign((const char *)Q, QL);
      BlockLetters += QL;
    }
    Read.push_back(R);
    if (BlockLetters >= MaxBlockLetters) Flush();
  }
  Flush();
}

// Whether any label of FileName carries a size field (a malformed one stops
// the run).
bool AnyLabelHasSize(const std::string &FileName) {
  SFasta F;
  F.Open(FileName);
  uint64 Size;
  bool Any = false;
  while (!Any && F.GetNextSeq() != nullptr) Any = GetSize(F.GetLabel(), Size);
  F.Close();
  return Any;
}

// De novo by abundance: the query file is read whole, the queries are taken
// in decreasing size and a query's parents are the sequences taken before
// it, not found chimeric and at least --parent_abundance times as abundant
// (ParentOrder). The references start empty and grow as parents join them.
// Queries outside the length limits are not searched and count as not
// chimeric. The per-query lines and the side files follow the order taken.
void SearchByAbundance(ChimeSearch &CS, const ChimeSettings &S, const LengthLimits &Lengths,
                       SFasta &Queries, unsigned ThreadCount, std::vector<ChimeraHit> &Hits,
                       unsigned &Processed, unsigned &Found, unsigned &TooShort,
                       unsigned &TooLong) {
  std::vector<ChimeQuery> Records;
  std::vector<uint64> Sizes;
  bool AnySize = false;
  LoadSeeds(Queries, PROGRESS_TOTAL, opt_tandor.c_str(), PROGRESS_TOTAL,
            [&](const char *Label, const byte *Seq, unsigned L) {
              uint64 Size;
              AnySize |= GetSize(Label, Size);
              Sizes.push_back(Size);
              Records.emplace_back();
              Records.back().Label = Label;
              Records.back().Seq.assign((const char *)Seq, L);
            });
  const double Ratio = opt_parent_abundance;
  if (!AnySize && Ratio > 1.0 && !Records.empty())
    Warning("No label of %s has a size (;size=N): every sequence counts 1 and none can be a "
            "parent at --parent_abundance %g",
            opt_tandor.c_str(), Ratio);

  ParentOrder PO;
  PO.Init(Sizes, Ratio);
  const std::vector<unsigned> &Order = PO.GetOrder();
  const unsigned N = SIZE(Records);
  std::vector<ChimeScratch> Scratch(ThreadCount);
  for (ChimeScratch &W : Scratch) CS.InitScratch(W);
  std::vector<unsigned> NewParents, Which;
  unsigned Begin = 0, End = 0;
  // A batch is searched at once; its side texts are held until written.
  const unsigned MaxBatch = 1024;
  while (PO.NextBatch(MaxBatch, NewParents, Begin, End)) {
    for (unsigned i : NewParents) {
      ChimeQuery &P = Records[i];
      CS.m_Refs.AddSeed(P.Label.c_str(), (const byte *)P.Seq.data(), SIZE(P.Seq));
      std::string().swap(P.Seq);  // the references hold their own copy
    }
    Which.clear();
    for (unsigned Pos = Begin; Pos < End; ++Pos) {
      const unsigned QL = SIZE(Records[Order[Pos]].Seq);
      if (Lengths.Count(QL, TooShort, TooLong)) Which.push_back(Order[Pos]);
    }
    SearchChimeBlock(CS, Scratch.data(), ThreadCount, Records, Which);
    unsigned k = 0;
    for (unsigned Pos = Begin; Pos < End; ++Pos) {
      ProgressStep(unsigned(uint64(Pos) * (PROGRESS_TOTAL - 2) / N), PROGRESS_TOTAL,
                   "Chimera search %s, %u found (%.1f%%)", opt_tandor.c_str(), Found,
                   GetPct(Found, Processed));
      if (k == SIZE(Which) || Which[k] != Order[Pos]) {
        PO.SetVerdict(Pos, false);
        continue;
      }
      ++k;
      ++Processed;
      ChimeQuery &Query = Records[Order[Pos]];
      WriteText(CS.m_Out.SaveChunks, Query.SaveChunks);
      WriteText(CS.m_Out.ThreeWay, Query.ThreeWay);
      WriteText(CS.m_Out.ReportX, Query.ReportX);
      std::string().swap(Query.SaveChunks);
      std::string().swap(Query.ThreeWay);
      std::string().swap(Query.ReportX);
      Hits.push_back(std::move(Query.Hit));
      ChimeraHit &Hit = Hits.back();
      Hit.QLabel = Query.Label;
      LogChimeHit(Hit, S.MinH);
      const bool Chimeric = (Hit.H >= S.MinH);
      if (Chimeric) {
        ++Found;
        std::string().swap(Query.Seq);  // never a parent
      }
      PO.SetVerdict(Pos, Chimeric);
    }
  }
}

}  // namespace

void CmdTandor() {
  if (opt_tandor.empty()) Die("Missing --tandor");
  // The chunk length is the query length over --chunks.
  if (opt_chunks == 0) Die("--chunks must be at least 1");
  if (optset_parent_abundance) {
    if (!opt_lib.empty())
      CmdLineError("--parent_abundance is for a search without --lib (de novo)");
    if (!(opt_parent_abundance > 0.0)) CmdLineError("--parent_abundance must be more than 0");
  }

  FILE *fReport = CreateIfNamed(opt_report);
  ChimeOutputs Out;
  Out.ReportX = CreateIfNamed(opt_reportx);
  Out.SaveChunks = CreateIfNamed(opt_savechunks);
  Out.ThreeWay = CreateIfNamed(opt_threeway);

  SFasta Queries;
  Queries.Open(opt_tandor);
  IsNucleoAlphabet = true;
  SetDerivedOptions();
  const ChimeSettings S = ReadSettings();
  const LengthLimits Lengths = LengthLimitsFromOptions();

  static ChimeSearch CS;
  SearchSettings Search = SearchSettingsFromOptions();
  // De novo the references are the queries themselves: a query must not be
  // its own parent.
  if (opt_lib.empty()) Search.Self = true;
  CS.Init(S, Out, AlnScoringFromOptions(), Search);

  // De novo, abundance decides the parents when the ratio is given or the
  // labels carry sizes; without either every other query is a candidate
  // parent, as it always was.
  const bool ByAbundance =
      opt_lib.empty() && (optset_parent_abundance || AnyLabelHasSize(opt_tandor));

  // The references: --lib, or the query file itself (de novo).
  if (!ByAbundance) {
    const std::string &RefFileName = opt_lib.empty() ? opt_tandor : opt_lib;
    SFasta Refs;
    Refs.Open(RefFileName);
    LoadSeeds(
        Refs, PROGRESS_TOTAL, RefFileName.c_str(), PROGRESS_TOTAL,
        [](const char *Label, const byte *Seq, unsigned L) { CS.m_Refs.AddSeed(Label, Seq, L); });
  }

  std::vector<ChimeraHit> Hits;
  unsigned Processed = 0, Found = 0, TooShort = 0, TooLong = 0;
  const unsigned ThreadCount = GetThreadCount();
  if (ByAbundance)
    SearchByAbundance(CS, S, Lengths, Queries, ThreadCount, Hits, Processed, Found, TooShort,
                      TooLong);
  else if (ThreadCount > 1)
    SearchQueriesInParallel(CS, S, Lengths, Queries, ThreadCount, Hits, Processed, Found, TooShort,
                            TooLong);
  else
    for (;;) {
      const byte *Q = Queries.GetNextSeq();
      if (Q == nullptr) break;
      ProgressStep(ProgressPos(Queries, 0, PROGRESS_TOTAL), PROGRESS_TOTAL,
                   "Chimera search %s, %u found (%.1f%%)", opt_tandor.c_str(), Found,
                   GetPct(Found, Processed));
      const unsigned QL = Queries.GetSeqLength();
      if (!Lengths.Count(QL, TooShort, TooLong)) continue;
      ++Processed;
      Hits.emplace_back();
      ChimeraHit &Hit = Hits.back();
      CS.SearchQuery(Queries.GetLabel(), Q, QL, Hit);
      Hit.QLabel = Queries.GetLabel();
      LogChimeHit(Hit, S.MinH);
      if (Hit.H >= S.MinH) ++Found;
    }
  ProgressStep(LastPos(PROGRESS_TOTAL), PROGRESS_TOTAL, "Chimera search %s, %u found (%.1f%%)",
               opt_tandor.c_str(), Found, GetPct(Found, Processed));
  Queries.Close();
  Lengths.ReportSkipped(TooShort, TooLong);

  std::vector<unsigned> Order;
  SortChimeHits(Hits, Order);
  WriteChimeReport(fReport, Hits, Order, S.MinH, opt_tandor, opt_lib);
  CS.m_Refs.Clear();

  CloseOutputFile(fReport, opt_report);
  CloseOutputFile(Out.ReportX, opt_reportx);
  CloseOutputFile(Out.SaveChunks, opt_savechunks);
  CloseOutputFile(Out.ThreeWay, opt_threeway);
  CS.m_Out = ChimeOutputs();
}
