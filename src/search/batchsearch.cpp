#include "search/batchsearch.h"

#include <cstring>

#include "frame/threads.h"

void BatchQuery::Set(const char *QLabel, const byte *QSeq, unsigned QL) {
  Label.assign(QLabel == nullptr ? "" : QLabel);
  Seq.assign(QSeq, QSeq + QL);
  Seq.push_back(0);
  L = QL;
}

void BatchSearcher::Init(Ultra &U, unsigned ThreadCount) {
  m_U = &U;
  m_ThreadCount = (ThreadCount == 0 ? 1 : ThreadCount);
  m_Workers.clear();
  for (unsigned t = 1; t < m_ThreadCount; ++t) {
    m_Workers.emplace_back(new Searcher);
    m_Workers.back()->Attach(U);
  }
}

void BatchSearcher::SearchAll(std::vector<BatchQuery> &Queries, unsigned n) {
  ParallelFor(m_ThreadCount, n, [&](unsigned Thread, unsigned i) {
    BatchQuery &Q = Queries[i];
    if (!Q.Search) return;
    Searcher &S = (Thread == 0 ? static_cast<Searcher &>(*m_U) : *m_Workers[Thread - 1]);
    SearchOne(S, Q);
  });
}

void BatchSearcher::SearchOne(Searcher &S, BatchQuery &Q) {
  // Nothing of this search counts by itself: the replay counts what one
  // search would, taking each alignment's own counts when it uses it.
  CounterSink Discard;
  CounterRedirect Redirect(Discard.Counts());
  Q.EntryCount = S.m_Store->m_SeedCount;
  S.ReserveEntries();
  S.AllocSeqLength(Q.L);
  const byte *Seq = Q.Seq.data();
  S.SetQuery(Q.Label.c_str(), Seq, Q.L);
  S.GetStepAndMinCount(Q.L, Q.Step, Q.MinCount);
  S.SetQueryWords(Q.Step);
  S.SetWordCounts();
  S.SetHotHits(Q.MinCount);
  Q.HotCount = S.m_HotCount;
  Q.BumpMin = S.m_BumpMin;
  Q.BumpMax = S.m_BumpMax;
  Q.UniqueWords.assign(S.m_UniqueWords, S.m_UniqueWords + S.m_UniqueWordCount);
  Q.HotSeeds.assign(S.m_HotSeeds, S.m_HotSeeds + S.m_HotCount);
  Q.HotCounts.assign(S.m_HotCounts, S.m_HotCounts + S.m_HotCount);
  Q.Alns.clear();
  Q.Paths.clear();
  Q.AlnCounters.clear();

  S.m_PWA.SetQuery(Q.Label.c_str(), Seq, Q.L);
  SearchHit Unused;
  unsigned Visited = 0;
  S.TryCandidates(
      [&](unsigned Entry) {
        BatchQuery::Aln A;
        A.Entry = Entry;
        const size_t c = Q.AlnCounters.size();
        Q.AlnCounters.resize(c + COUNTER_Count, 0.0);
        const AlnCheckStats Before = S.m_PWA.m_Stats;
        Searcher::PairOutcome o;
        {
          CounterRedirect Own(Q.AlnCounters.data() + c);
          o = S.AlignAndJudge(Entry);
        }
        A.Check = S.m_PWA.m_Stats.Minus(Before);
        // The statistics count when the replay takes the alignment; the
        // main searcher's own total must not hold it already.
        S.m_PWA.m_Stats = Before;
        if (o.Path != nullptr) {
          A.Accepted = true;
          A.FractId = o.FractId;
          A.PathPos = Q.Paths.size();
          Q.Paths.append(o.Path);
          Q.Paths.push_back(0);
        }
        Q.Alns.push_back(A);
        return o;
      },
      nullptr, Unused, &Visited);
  Q.Visited.resize(Visited);
  for (unsigned i = 0; i < Visited; ++i) Q.Visited[i] = S.m_HotSeeds[S.m_HotOrder[i]];
}

// The entries added since Q was searched that are candidates, appended to
// the searcher's candidate arrays from position Q.HotCount on, in entry
// order; returns their number. Their shared words are counted from the
// tails of the query's word lists, and the threshold and the bump rule go
// on from where Q's scan left them.
unsigned BatchSearcher::AddNewCandidates(const BatchQuery &Q) {
  const SeedStore &St = *m_U;
  Searcher &M = *m_U;
  const unsigned n0 = Q.EntryCount;
  const unsigned n1 = St.m_SeedCount;
  if (n1 <= n0) return 0;
  m_NewCounts.assign(n1 - n0, 0);
  unsigned *NewCounts = m_NewCounts.data();
  for (unsigned Word : Q.UniqueWords) {
    St.m_Windex.ForEachStretchFromLast(Word, [NewCounts, n0](const unsigned *List, unsigned j) {
      while (j > 0 && List[j - 1] >= n0) {
        ++NewCounts[List[j - 1] - n0];
        --j;
      }
      // The seeds before this stretch are older still.
      return j == 0;
    });
  }
  const unsigned Bump = St.m_Settings.Bump;
  const double BumpFract = Bump / 100.0;
  unsigned t = Q.BumpMin;
  unsigned Max = Q.BumpMax;
  unsigned k = Q.HotCount;
  for (unsigned Entry = n0; Entry < n1; ++Entry) {
    unsigned x = m_NewCounts[Entry - n0];
    if (x > 0xffffu) x = 0xffffu;  // the counters stop there
    if (Q.MinCount != 0) {
      if (x < Q.MinCount) continue;
      if (Bump != 0) {
        if (x < t) continue;
        if (x > Max) {
          const unsigned b = unsigned(x * BumpFract);
          if (t < b && b < Max) t = b;
          Max = x;
        }
      }
    }
    M.m_HotSeeds[k] = Entry;
    M.m_HotCounts[k] = x;
    ++k;
  }
  return k - Q.HotCount;
}

bool BatchSearcher::Replay(BatchQuery &Q, SearchHitCallback Callback, SearchHit &Best) {
  Searcher &M = *m_U;
  IncCounter(COUNTER_Search);
  M.ReserveEntries();
  M.AllocSeqLength(Q.L);
  M.SetQuery(Q.Label.c_str(), Q.Seq.data(), Q.L);
  M.m_Step = 0;  // the word arrays do not hold this query's words
  IncCounter(COUNTER_Step, Q.Step);

  const unsigned Added = AddNewCandidates(Q);
  if (Added == 0) {
    // The candidates are those of the parallel search, so their order and
    // the walk are too: the walk only needs the candidates it reached.
    const unsigned V = unsigned(Q.Visited.size());
    for (unsigned i = 0; i < V; ++i) {
      M.m_HotSeeds[i] = Q.Visited[i];
      M.m_HotOrder[i] = i;
    }
    M.m_HotCount = V;
    M.m_OrderReady = V;
    IncCounter(COUNTER_HotHits, Q.HotCount);
  } else {
    const unsigned n = Q.HotCount;
    if (n > 0) {
      memcpy(M.m_HotSeeds, Q.HotSeeds.data(), n * sizeof(unsigned));
      memcpy(M.m_HotCounts, Q.HotCounts.data(), n * sizeof(unsigned));
    }
    M.m_HotCount = n + Added;
    M.StartCandidateOrder();
    IncCounter(COUNTER_HotHits, M.m_HotCount);
  }

  const unsigned AlnCount = unsigned(Q.Alns.size());
  if (m_AlnOfEntry.size() < Q.EntryCount) m_AlnOfEntry.resize(Q.EntryCount, 0);
  for (unsigned a = 0; a < AlnCount; ++a) m_AlnOfEntry[Q.Alns[a].Entry] = a + 1;

  M.m_PWA.SetQuery(Q.Label.c_str(), Q.Seq.data(), Q.L);
  const bool Found = M.TryCandidates(
      [&](unsigned Entry) {
        if (Entry < Q.EntryCount && m_AlnOfEntry[Entry] != 0) {
          const unsigned a = m_AlnOfEntry[Entry] - 1;
          const BatchQuery::Aln &A = Q.Alns[a];
          AddCounters(Q.AlnCounters.data() + size_t(a) * COUNTER_Count);
          m_TakenCheck.Add(A.Check);
          Searcher::PairOutcome o;
          if (A.Accepted) {
            o.Path = Q.Paths.data() + A.PathPos;
            o.FractId = A.FractId;
          }
          return o;
        }
        return M.AlignAndJudge(Entry);
      },
      Callback, Best, nullptr);

  for (unsigned a = 0; a < AlnCount; ++a) m_AlnOfEntry[Q.Alns[a].Entry] = 0;
  return Found;
}

unsigned BatchSearcher::AddAsSeed(const BatchQuery &Q) {
  Searcher &M = *m_U;
  // One search at step 1 leaves its words for the seed; another takes them
  // again (and counts that).
  if (Q.Step == 1) M.SetQueryWords(1, false);
  return m_U->AddSeed();
}
