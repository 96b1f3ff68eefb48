/*
 * Runs the chimera search for each query. GetChunkRanges cuts the query into chunks. SearchChunks
 * searches each chunk against the reference seeds and collects the distinct seeds hit. SearchQuery
 * aligns the query with each of those candidates and hands the aligned set to SearchParentPairs to
 * find the best pair. The single-query overloads use ChimeSearch's own members as work space,
 * while the ChimeScratch overloads use per-thread work space and only read the shared references
 * and settings; this lets SearchChimeBlock spread a block of queries over threads, with each
 * query's side-file text captured in memory. LogChimeHit, SortChimeHits and WriteChimeReport then
 * log, rank and tabulate the hits.
 */
#include "chimera/searchchime.h"

#include "frame/outfiles.h"
#include "frame/threads.h"

#include <algorithm>
#include <cmath>
#include "align/scorepath.h"
#include "seqs/sfasta.h"

// Rebuilds the list on every call. Example without overlap: QL 100, Chunks 4 and MinChunk 20 give
// length max(20, 25) = 25 and chunks at 0, 25, 50 and 75, the last one 24 letters wide. With
// overlap the span is 200 and the length 50, so starts fall every 25 letters at 0, 25 and 50, and
// the last chunk is 49 wide.
void GetChunkRanges(unsigned QL, const ChimeSettings &S, std::vector<ChunkRange> &Chunks) {
  Chunks.clear();
  const bool Overlap = S.OvChunks;
  const uint64 Span = Overlap ? 2 * uint64(QL) : uint64(QL);
  asserta(S.Chunks > 0, "searchchime", __LINE__);
  // A chunk holds at least one letter: with --minchunk 0 or 1 a query shorter
  // than --chunks would otherwise get chunks of no letters and no end.
  const unsigned ChunkLength =
      unsigned(std::max(uint64(1), std::max(uint64(S.MinChunk), Span / S.Chunks)));

  // With overlapping chunks the series ends at the first chunk that reaches
  // the end of the query: a later start could lie at or past the end.
  auto ChunkPos = [&](unsigned ChunkIndex) -> uint64 {
    uint64 Pos = uint64(ChunkIndex) * ChunkLength;
    return Overlap ? Pos / 2 : Pos;
  };
  unsigned ChunkCount = 0;
  // Without overlap the count is QL / ChunkLength rounded up, so a query of no letters gets no
  // chunks in either mode.
  if (!Overlap)
    ChunkCount = unsigned((uint64(QL) + ChunkLength - 1) / ChunkLength);
  else if (QL > 0) {
    while (ChunkPos(ChunkCount) + ChunkLength < QL) ++ChunkCount;
    ++ChunkCount;
  }

  for (unsigned ChunkIndex = 0; ChunkIndex < ChunkCount; ++ChunkIndex) {
    const unsigned Pos = unsigned(ChunkPos(ChunkIndex));
    asserta(Pos < QL, "searchchime", __LINE__);
    unsigned Width = ChunkLength;
    if (uint64(Pos) + ChunkLength >= QL) Width = QL - Pos - 1;  // stop one letter early
    // Example: QL 70, Chunks 4 and MinChunk 64 give length 64 and a count of 2; the second chunk
    // starts at 64 with width 5, and since 5 + 8 < 64 it is dropped.
    if (Width + 8 < S.MinChunk) {
      // Only the last chunk can be short.
      if (ChunkIndex + 1 != ChunkCount)
        AssertFailed("ChunkIndex+1 == ChunkCount", "searchchime", __LINE__);
      break;
    }
    ChunkRange r;
    r.Pos = Pos;
    r.Width = Width;
    Chunks.push_back(r);
  }
}

void ChimeSearch::Init(const ChimeSettings &S, const ChimeOutputs &Out, const AlnScoring &Scoring,
                       SearchSettings Search) {
  m_S = S;
  m_Out = Out;
  m_AP.Init(true, Scoring);
  // The references are searched at identity 0.7, plus strand only, with
  // full dynamic programming, and without coverage thresholds (a chunk
  // covers only a part of its reference by design).
  Search.FractId = 0.7;
  Search.Rev = false;
  Search.CovShort = 0.0;
  Search.CovLong = 0.0;
  Search.AH = AlnHeuristics();
  Search.Check = AlnCheckSettings();
  m_Refs.Init(Search, m_AP);
  m_PWA.Init(S.HSPWordLength);
  // Default heuristics for the candidate alignments, which the header records as full dynamic
  // programming with no band.
  m_AH = AlnHeuristics();
}

void ChimeSearch::SearchChunks(const char *QLabel, const byte *Q, unsigned QL) {
  // Uses the object's members as work space, so this overload serves only one query at a time.
  SearchChunks(m_Refs, m_Chunks, m_CandSet, m_Out.SaveChunks, QLabel, Q, QL);
}

void ChimeSearch::SearchChunks(Searcher &Refs, std::vector<ChunkRange> &Chunks,
                               std::vector<unsigned> &CandSet, FILE *SaveChunks, const char *QLabel,
                               const byte *Q, unsigned QL) const {
  CandSet.clear();
  GetChunkRanges(QL, m_S, Chunks);
  SearchHit Best;
  for (const ChunkRange &Chunk : Chunks) {
    if (SaveChunks != nullptr) {
      // Each chunk becomes a FASTA record labelled with its start and the query label; the
      // precision bound prints exactly Width letters of the unterminated query.
      fprintf(SaveChunks, ">%u|%s\n", Chunk.Pos, QLabel);
      fprintf(SaveChunks, "%*.*s\n", int(Chunk.Width), int(Chunk.Width),
              (const char *)Q + Chunk.Pos);
    }
    // A chunk with no hit adds nothing; Best is read only when the search succeeds.
    if (!Refs.Search(QLabel, Q + Chunk.Pos, Chunk.Width, nullptr, Best)) continue;
    // Sorted insertion keeps CandSet ascending and free of duplicates whatever the chunk order:
    // hits on seeds 7, 3, 7 leave {3, 7}.
    auto It = std::lower_bound(CandSet.begin(), CandSet.end(), Best.SeedIndex);
    if (It == CandSet.end() || *It != Best.SeedIndex) CandSet.insert(It, Best.SeedIndex);
  }
}

void ChimeSearch::SearchQuery(const char *QLabel, const byte *Q, unsigned QL, ChimeraHit &Hit) {
  SearchQuery(m_Refs, m_PWA, m_Chunks, m_CandSet, m_Cands, m_Out, QLabel, Q, QL, Hit);
}

void ChimeSearch::InitScratch(ChimeScratch &W) const {
  W.Refs.Attach(m_Refs);
  W.Aligner.Init(m_S.HSPWordLength);
}

void ChimeSearch::SearchQuery(ChimeScratch &W, const ChimeOutputs &Out, const char *QLabel,
                              const byte *Q, unsigned QL, ChimeraHit &Hit) const {
  SearchQuery(W.Refs, W.Aligner, W.Chunks, W.CandSet, W.Cands, Out, QLabel, Q, QL, Hit);
}

void ChimeSearch::SearchQuery(Searcher &Refs, PWA &Aligner, std::vector<ChunkRange> &Chunks,
                              std::vector<unsigned> &CandSet, ChimeCandidates &Cands,
                              const ChimeOutputs &Out, const char *QLabel, const byte *Q,
                              unsigned QL, ChimeraHit &Hit) const {
  Hit.Clear();
  SearchChunks(Refs, Chunks, CandSet, Out.SaveChunks, QLabel, Q, QL);
  // With fewer than two distinct references there is no pair to score, so Hit stays cleared,
  // TopLabel included.
  if (SIZE(CandSet) < 2) return;

  Cands.Clear();
  Aligner.SetQuery(QLabel, Q, QL);
  double BestId = 0.0;
  const char *TopLabel = "";
  for (unsigned SeedIndex : CandSet) {
    // Seed indexes name seeds of the shared store, so labels and letters are read from m_Refs even
    // when Refs is a scratch searcher.
    const char *Label = m_Refs.GetSeedLabel(SeedIndex);
    const byte *Seq = m_Refs.GetSeedSeq(SeedIndex);
    const unsigned L = m_Refs.GetSeedLength(SeedIndex);
    Aligner.SetTarget(Label, Seq, L);
    const char *Path = Aligner.Align(m_AP, m_AH);
    // A candidate with no path is left out of Cands entirely, so it can be neither a parent nor
    // the top label.
    if (Path == nullptr) continue;
    const double Id = GetFractIdGivenPath(Q, Seq, Path, m_Refs.Settings().IdPrefix);
    // The comparison is strict: among equal identities the earlier seed in ascending index order
    // stays on top, and if every identity is 0, TopLabel stays empty.
    if (Id > BestId) {
      BestId = Id;
      TopLabel = Label;
    }
    Cands.PLabels.push_back(Label);
    Cands.PSeqs.push_back(Seq);
    Cands.PLs.push_back(L);
    Cands.Paths.push_back(Path);
  }
  // The closest candidate's identity in percent, passed on so the pair score can require the model
  // to beat it.
  const double PctIdQT = 100.0 * BestId;
  SearchParentPairs(m_S, Out, PctIdQT, QLabel, Q, QL, Cands, Hit);
  // Assigned after SearchParentPairs, which clears Hit first and would otherwise erase it.
  Hit.TopLabel = TopLabel;
}

namespace {

// A side file kept in memory for one query: a stream when the run writes
// that file, nothing otherwise.
class SideText {
 public:
  explicit SideText(bool Wanted) {
    if (!Wanted) return;
    // The stream grows m_Buffer as text is written; m_Buffer and m_Size are final only after the
    // stream is flushed or closed.
    m_File = open_memstream(&m_Buffer, &m_Size);
    if (m_File == nullptr) Die("Out of memory, open_memstream");
  }
  // Frees the buffer whether or not TakeText ran; when the file was not wanted the buffer is
  // nullptr and free does nothing.
  ~SideText() { free(m_Buffer); }
  SideText(const SideText &) = delete;
  SideText &operator=(const SideText &) = delete;
  FILE *File() const { return m_File; }
  // Closes the stream and moves its text to Text.
  void TakeText(std::string &Text) {
    Text.clear();
    if (m_File == nullptr) return;
    // Closing flushes the last text into m_Buffer and m_Size, and this must happen before either
    // is read.
    if (fclose(m_File) != 0) Die("Out of memory, open_memstream");
    m_File = nullptr;
    Text.assign(m_Buffer, m_Size);
  }

 private:
  FILE *m_File = nullptr;
  char *m_Buffer = nullptr;
  size_t m_Size = 0;
};

// Searches one query of a block with the work space W, its side files into
// its own texts.
void SearchBlockQuery(const ChimeSearch &CS, ChimeScratch &W, ChimeQuery &Query) {
  // Each query writes its side files into its own memory streams, so threads never interleave
  // lines in the shared files and the caller can write the texts in input order.
  SideText SaveChunks(CS.m_Out.SaveChunks != nullptr);
  SideText ThreeWay(CS.m_Out.ThreeWay != nullptr);
  SideText ReportX(CS.m_Out.ReportX != nullptr);
  ChimeOutputs Out;
  Out.SaveChunks = SaveChunks.File();
  Out.ThreeWay = ThreeWay.File();
  Out.ReportX = ReportX.File();
  CS.SearchQuery(W, Out, Query.Label.c_str(), (const byte *)Query.Seq.data(), SIZE(Query.Seq),
                 Query.Hit);
  SaveChunks.TakeText(Query.SaveChunks);
  ThreeWay.TakeText(Query.ThreeWay);
  ReportX.TakeText(Query.ReportX);
}

}  // namespace

void SearchChimeBlock(const ChimeSearch &CS, ChimeScratch *Scratch, unsigned ThreadCount,
                      std::vector<ChimeQuery> &Block) {
  ParallelFor(ThreadCount, SIZE(Block), [&](unsigned Thread, unsigned i) {
    // Thread selects the work space, so Scratch needs one entry per thread, each readied by
    // InitScratch; CS is only read.
    SearchBlockQuery(CS, Scratch[Thread], Block[i]);
  });
}

void SearchChimeBlock(const ChimeSearch &CS, ChimeScratch *Scratch, unsigned ThreadCount,
                      std::vector<ChimeQuery> &Queries, const std::vector<unsigned> &Which) {
  // Only the queries named by Which are searched; the other entries of Queries are left untouched.
  ParallelFor(ThreadCount, SIZE(Which), [&](unsigned Thread, unsigned i) {
    SearchBlockQuery(CS, Scratch[Thread], Queries[Which[i]]);
  });
}

void LogChimeHit(const ChimeraHit &Hit, double MinH) {
  Log("%c Q=%s A=%s B=%s L=%u+/%u-/%u=/%u? R=%u+/%u-/%u=/%u? Div=%.3f H=%.4f\n",
      Hit.H >= MinH ? 'Y' : 'n', Hit.QLabel.c_str(), Hit.ALabel.c_str(), Hit.BLabel.c_str(),
      Hit.LeftYes, Hit.LeftNo, Hit.LeftAgainst, Hit.LeftAbstain, Hit.RightYes, Hit.RightNo,
      Hit.RightAgainst, Hit.RightAbstain, Hit.Div, Hit.H);
}

void SortChimeHits(const std::vector<ChimeraHit> &Hits, std::vector<unsigned> &Order) {
  const unsigned N = SIZE(Hits);
  Order.resize(N);
  for (unsigned i = 0; i < N; ++i) Order[i] = i;
  // NaN scores map to minus infinity, because a NaN inside the comparison would break the strict
  // ordering std::sort needs; this also puts them last.
  auto Key = [&](unsigned i) { return std::isnan(Hits[i].H) ? -HUGE_VAL : Hits[i].H; };
  // Equal scores keep the queries' order.
  std::sort(Order.begin(), Order.end(), [&](unsigned i, unsigned j) {
    // The index tie-break makes the order total, so equal scores come out in input order.
    return Key(i) > Key(j) || (Key(i) == Key(j) && i < j);
  });
}

void WriteChimeReport(FILE *f, const std::vector<ChimeraHit> &Hits,
                      const std::vector<unsigned> &Order, double MinH,
                      const std::string &QueryFileName, const std::string &RefFileName) {
  if (f == nullptr) return;
  fprintf(f,
          ">         H      Div  L.SNPs y/n/?  R.SNPs y/n/?     IdP     IdT    IdAB     IdM  "
          "Labels\n");
  fprintf(f,
          "-  --------  -------  ------------  ------------  ------  ------  ------  ------  "
          "------\n");
  unsigned LineCount = 0, HitCount = 0;
  char Votes[64];
  for (unsigned i : Order) {
    const ChimeraHit &Hit = Hits[i];
    const double IdP = std::max(Hit.PctIdQA, Hit.PctIdQB);
    const bool IsHit = (Hit.H >= MinH);
    ++LineCount;
    if (IsHit) ++HitCount;
    fputc(IsHit ? 'Y' : 'n', f);
    fprintf(f, "  %8.3f", Hit.H);
    // The Div column is the model's identity divided by the closer parent's, printed as 0 when the
    // model identity is 0. Example: PctIdQM 98 and IdP 90 print 1.089.
    fprintf(f, "  %7.3f", Hit.PctIdQM == 0 ? 0.0 : Hit.PctIdQM / IdP);
    // Each vote field is built as one string so the whole field pads to 12 columns; 64 bytes hold
    // four counts of up to ten digits each.
    snprintf(Votes, sizeof(Votes), "A%u/b%u/N%u/?%u", Hit.LeftYes, Hit.LeftNo, Hit.LeftAgainst,
             Hit.LeftAbstain);
    fprintf(f, "  %12s", Votes);
    snprintf(Votes, sizeof(Votes), "B%u/a%u/N%u/?%u", Hit.RightYes, Hit.RightNo, Hit.RightAgainst,
             Hit.RightAbstain);
    fprintf(f, "  %12s", Votes);
    fprintf(f, "  %5.1f%%", IdP);
    fprintf(f, "  %5.1f%%", Hit.PctIdQT);
    fprintf(f, "  %5.1f%%", Hit.PctIdAB);
    fprintf(f, "  %5.1f%%", Hit.PctIdQM);
    fprintf(f, "  %s", Hit.QLabel.c_str());
    fprintf(f, " (");
    // A '+' marks the parent that is also the closest candidate; when the closest candidate is
    // neither parent it is appended, as in (A1,B2,+C3).
    const bool HasTop = !Hit.TopLabel.empty();
    if (HasTop && Hit.TopLabel == Hit.ALabel) fputc('+', f);
    fprintf(f, "%s,", Hit.ALabel.c_str());
    if (HasTop && Hit.TopLabel == Hit.BLabel) fputc('+', f);
    fprintf(f, "%s", Hit.BLabel.c_str());
    if (HasTop && Hit.TopLabel != Hit.ALabel && Hit.TopLabel != Hit.BLabel)
      fprintf(f, ",+%s", Hit.TopLabel.c_str());
    fprintf(f, ")\n");
  }
  // With no lines the summary is skipped, which also avoids the division by LineCount.
  if (LineCount == 0) return;
  Log("\n");
  Log("@TANDOR;Input=%s;Ref=%s;N=%u;Hits=%u;Pct=%.1f%%\n", QueryFileName.c_str(),
      RefFileName.c_str(), LineCount, HitCount, 100.0 * HitCount / LineCount);
}
