// The chimera search command (--tandor): reads the references (--lib, or the
// queries themselves de novo), searches every query for a pair of parents
// and writes the per-query log lines and the reports.
#include <string>
#include <vector>

#include "chimera/searchchime.h"
#include "chimera/tandor2.h"
#include "cmd/commands.h"
#include "cmd/readprogress.h"
#include "cmd/settings.h"
#include "frame/outfiles.h"
#include "frame/threads.h"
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
void SearchQueriesInParallel(const ChimeSearch &CS, const ChimeSettings &S, SFasta &Queries,
                             unsigned ThreadCount, std::vector<ChimeraHit> &Hits,
                             unsigned &Processed, unsigned &Found, unsigned &TooShort,
                             unsigned &TooLong) {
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
    if (QL < opt_minlen)
      ++TooShort;
    else if (opt_maxlen != 0 && QL > opt_maxlen)
      ++TooLong;
    else {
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

}  // namespace

void CmdTandor() {
  if (opt_tandor.empty()) Die("Missing --tandor");
  // The chunk length is the query length over --chunks.
  if (opt_chunks == 0) Die("--chunks must be at least 1");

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

  static ChimeSearch CS;
  SearchSettings Search = SearchSettingsFromOptions();
  // De novo the references are the queries themselves: a query must not be
  // its own parent.
  if (opt_lib.empty()) Search.Self = true;
  CS.Init(S, Out, AlnScoringFromOptions(), Search);

  // The references: --lib, or the query file itself (de novo).
  {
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
  if (ThreadCount > 1)
    SearchQueriesInParallel(CS, S, Queries, ThreadCount, Hits, Processed, Found, TooShort, TooLong);
  else
    for (;;) {
      const byte *Q = Queries.GetNextSeq();
      if (Q == nullptr) break;
      ProgressStep(ProgressPos(Queries, 0, PROGRESS_TOTAL), PROGRESS_TOTAL,
                   "Chimera search %s, %u found (%.1f%%)", opt_tandor.c_str(), Found,
                   GetPct(Found, Processed));
      const unsigned QL = Queries.GetSeqLength();
      if (QL < opt_minlen) {
        ++TooShort;
        continue;
      }
      if (opt_maxlen != 0 && QL > opt_maxlen) {
        ++TooLong;
        continue;
      }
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
  ReportSkippedForLength(TooShort, TooLong);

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
