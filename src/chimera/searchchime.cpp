#include "chimera/searchchime.h"

#include "frame/outfiles.h"

#include <algorithm>
#include <cmath>
#include "align/scorepath.h"
#include "seqs/sfasta.h"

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
  // full dynamic programming.
  Search.FractId = 0.7;
  Search.Rev = false;
  Search.AH = AlnHeuristics();
  Search.Check = AlnCheckSettings();
  m_Refs.Init(Search, m_AP);
  m_PWA.Init(S.HSPWordLength);
  m_AH = AlnHeuristics();
}

void ChimeSearch::SearchChunks(const char *QLabel, const byte *Q, unsigned QL) {
  m_CandSet.clear();
  GetChunkRanges(QL, m_S, m_Chunks);
  SearchHit Best;
  for (const ChunkRange &Chunk : m_Chunks) {
    if (m_Out.SaveChunks != nullptr) {
      fprintf(m_Out.SaveChunks, ">%u|%s\n", Chunk.Pos, QLabel);
      fprintf(m_Out.SaveChunks, "%*.*s\n", int(Chunk.Width), int(Chunk.Width),
              (const char *)Q + Chunk.Pos);
    }
    if (!m_Refs.Search(QLabel, Q + Chunk.Pos, Chunk.Width, nullptr, Best)) continue;
    auto It = std::lower_bound(m_CandSet.begin(), m_CandSet.end(), Best.SeedIndex);
    if (It == m_CandSet.end() || *It != Best.SeedIndex) m_CandSet.insert(It, Best.SeedIndex);
  }
}

void ChimeSearch::SearchQuery(const char *QLabel, const byte *Q, unsigned QL,
                              ChimeraHit &Hit) {
  Hit.Clear();
  SearchChunks(QLabel, Q, QL);
  if (SIZE(m_CandSet) < 2) return;

  m_Cands.Clear();
  m_PWA.SetQuery(QLabel, Q, QL);
  double BestId = 0.0;
  const char *TopLabel = "";
  for (unsigned SeedIndex : m_CandSet) {
    const char *Label = m_Refs.GetSeedLabel(SeedIndex);
    const byte *Seq = m_Refs.GetSeedSeq(SeedIndex);
    const unsigned L = m_Refs.GetSeedLength(SeedIndex);
    m_PWA.SetTarget(Label, Seq, L);
    const char *Path = m_PWA.Align(m_AP, m_AH);
    if (Path == nullptr) continue;
    const double Id = GetFractIdGivenPath(Q, Seq, Path, m_Refs.m_Settings.IdPrefix);
    if (Id > BestId) {
      BestId = Id;
      TopLabel = Label;
    }
    m_Cands.PLabels.push_back(Label);
    m_Cands.PSeqs.push_back(Seq);
    m_Cands.PLs.push_back(L);
    m_Cands.Paths.push_back(Path);
  }
  const double PctIdQT = 100.0 * BestId;
  SearchParentPairs(m_S, m_Out, PctIdQT, QLabel, Q, QL, m_Cands, Hit);
  Hit.TopLabel = TopLabel;
}

void LogChimeHit(const ChimeraHit &Hit, double MinH) {
  Log("%c Q=%s A=%s B=%s L=%u+/%u-/%u=/%u? R=%u+/%u-/%u=/%u? Div=%.3f H=%.4f\n",
      Hit.H >= MinH ? 'Y' : 'n', Hit.QLabel.c_str(), Hit.ALabel.c_str(),
      Hit.BLabel.c_str(), Hit.LeftYes, Hit.LeftNo, Hit.LeftAgainst, Hit.LeftAbstain,
      Hit.RightYes, Hit.RightNo, Hit.RightAgainst, Hit.RightAbstain, Hit.Div, Hit.H);
}

void SortChimeHits(const std::vector<ChimeraHit> &Hits, std::vector<unsigned> &Order) {
  const unsigned N = SIZE(Hits);
  Order.resize(N);
  for (unsigned i = 0; i < N; ++i) Order[i] = i;
  auto Key = [&](unsigned i) { return std::isnan(Hits[i].H) ? -HUGE_VAL : Hits[i].H; };
  std::sort(Order.begin(), Order.end(), [&](unsigned i, unsigned j) { return Key(i) > Key(j); });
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
    fprintf(f, "  %7.3f", Hit.PctIdQM == 0 ? 0.0 : Hit.PctIdQM / IdP);
    snprintf(Votes, sizeof(Votes), "A%u/b%u/N%u/?%u", Hit.LeftYes, Hit.LeftNo, Hit.LeftAgainst,
             Hit.LeftAbstain);
    fprintf(f, "  %12s", Votes);
    snprintf(Votes, sizeof(Votes), "B%u/a%u/N%u/?%u", Hit.RightYes, Hit.RightNo,
             Hit.RightAgainst, Hit.RightAbstain);
    fprintf(f, "  %12s", Votes);
    fprintf(f, "  %5.1f%%", IdP);
    fprintf(f, "  %5.1f%%", Hit.PctIdQT);
    fprintf(f, "  %5.1f%%", Hit.PctIdAB);
    fprintf(f, "  %5.1f%%", Hit.PctIdQM);
    fprintf(f, "  %s", Hit.QLabel.c_str());
    fprintf(f, " (");
    const bool HasTop = !Hit.TopLabel.empty();
    if (HasTop && Hit.TopLabel == Hit.ALabel) fputc('+', f);
    fprintf(f, "%s,", Hit.ALabel.c_str());
    if (HasTop && Hit.TopLabel == Hit.BLabel) fputc('+', f);
    fprintf(f, "%s", Hit.BLabel.c_str());
    if (HasTop && Hit.TopLabel != Hit.ALabel && Hit.TopLabel != Hit.BLabel)
      fprintf(f, ",+%s", Hit.TopLabel.c_str());
    fprintf(f, ")\n");
  }
  if (LineCount == 0) return;
  Log("\n");
  Log("@TANDOR;Input=%s;Ref=%s;N=%u;Hits=%u;Pct=%.1f%%\n", QueryFileName.c_str(),
      RefFileName.c_str(),
      LineCount, HitCount, 100.0 * HitCount / LineCount);
}
