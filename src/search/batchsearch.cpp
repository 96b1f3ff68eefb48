#include "search/batchsearch.h"

#include <algorithm>
#include <cstring>

#include "frame/threads.h"

namespace {

// Bits per batch query and strand at most (8 KB).
const unsigned MaxBitWords = 1u << 16;

// Words of Words (distinct) whose bit is set in Bits.
unsigned CountBits(const std::vector<unsigned> &Words, const std::vector<uint64_t> &Bits) {
  const uint64_t *b = Bits.data();
  unsigned x = 0;
  for (unsigned w : Words) x += unsigned(b[w >> 6] >> (w & 63)) & 1u;
  return x;
}

// One bit per word of Words, over WordCount words.
void SetWordBits(const std::vector<unsigned> &Words, unsigned WordCount, std::vector<uint64_t> &Bits) {
  Bits.assign(WordCount / 64 + 1, 0);
  uint64_t *b = Bits.data();
  for (unsigned w : Words) b[w >> 6] |= uint64_t(1) << (w & 63);
}

}  // namespace

void BatchQuery::Set(const char *QLabel, const byte *QSeq, unsigned QL) {
  Label.assign(QLabel == nullptr ? "" : QLabel);
  Seq.assign(QSeq, QSeq + QL);
  Seq.push_back(0);
  L = QL;
  InBatch = false;
  MaySeed = false;
}

void BatchSearcher::Init(Ultra &U, unsigned ThreadCount) {
  m_U = &U;
  m_ThreadCount = (ThreadCount == 0 ? 1 : ThreadCount);
  m_Strands = (U.BothStrands() ? 2 : 1);
  m_UseBits = (U.GetIndex().GetWordCount() <= MaxBitWords);
  // A first walk that rejects its first candidate pauses when alignments
  // cost far more than taking a query's words (amino acids): the query then
  // likely becomes a seed or joins one of its batch, and its second walk,
  // which weighs the earlier queries of the batch, goes on. On 3,000
  // proteins at 0.5, two threads then spend 11.5% more instructions than one
  // instead of 19.1%; on 16S at 0.97, 8.9% instead of 7.1%, so nucleotide
  // walks never pause.
  m_PauseRejects = (U.Settings().Nucleo ? 0 : 1);
  m_Workers.clear();
  m_Keys.assign(m_ThreadCount, std::vector<unsigned>());
  m_AlnMaps.assign(m_ThreadCount, std::vector<unsigned>());
  m_NewKeys.assign(m_ThreadCount, std::vector<uint64>());
  m_Orders.assign(m_ThreadCount, std::vector<unsigned>());
  for (unsigned t = 1; t < m_ThreadCount; ++t) {
    m_Workers.emplace_back(new Searcher);
    m_Workers.back()->Attach(U);
  }
}

Searcher &BatchSearcher::ThreadSearcher(unsigned Thread) {
  return Thread == 0 ? static_cast<Searcher &>(*m_U) : *m_Workers[Thread - 1];
}

void BatchSearcher::SearchAll(std::vector<BatchQuery> &Queries, unsigned n, bool Standalone) {
  StoreWords();
  if (Standalone) {
    // Each query walks its own candidates to its stops, as one search would.
    ParallelFor(m_ThreadCount, n, [&](unsigned Thread, unsigned i) {
      BatchQuery &Q = Queries[i];
      Q.InBatch = false;
      Q.ClearRecords();
      if (!Q.Search) return;
      Select(ThreadSearcher(Thread), Q);
      Walk(Thread, Q);
    });
    return;
  }
  m_Batch = &Queries;
  m_NewSeeds.clear();
  m_WordsStored = 0;
  m_FirstNewEntry = m_U->GetEntryCount();
  // Every query's own walk and words (items 0 .. n-1), then each query's
  // second walk (items n .. 2n-1), which weighs the earlier queries of its
  // batch: it waits only until their first walks and its own are done, so
  // that a thread whose first walks end early goes on with second walks.
  m_FirstWalksDone.Reset(n);
  ParallelFor(m_ThreadCount, 2 * n, [&](unsigned Thread, unsigned k) {
    if (k >= n) {
      m_FirstWalksDone.WaitFor(k - n + 1);
      SecondWalk(Thread, k - n);
      return;
    }
    BatchQuery &Q = Queries[k];
    Q.InBatch = true;
    Q.MaySeed = false;
    Q.WordsTaken = false;
    Q.ClearRecords();
    if (Q.Search) {
      Searcher &S = ThreadSearcher(Thread);
      Select(S, Q);
      FirstWalk(Thread, k);
      // The earlier queries that later ones count their words with.
      if (Q.MaySeed) TakeSeedWords(S, Q);
    }
    m_FirstWalksDone.MarkDone(k);
  });
}

namespace {

// Aligns S's current query to one target and appends the outcome to Q's
// record, with the alignment's own counters and --check_fast statistics
// (neither counts until the replay uses the alignment).
Searcher::PairOutcome Record(Searcher &S, BatchQuery &Q, unsigned Entry, bool New,
                             const char *Label, const byte *Seq, unsigned L) {
  BatchQuery::Aln A;
  A.Entry = Entry;
  A.New = New;
  const size_t c = Q.AlnCounters.size();
  Q.AlnCounters.resize(c + COUNTER_Count, 0.0);
  const AlnCheckStats Before = S.CheckStats();
  Searcher::PairOutcome o;
  {
    CounterRedirect Own(Q.AlnCounters.data() + c);
    o = (New ? S.AlignAndJudgeTo(Label, Seq, L) : S.AlignAndJudge(Entry));
  }
  // The statistics count when the replay takes the alignment; the main
  // searcher's own total must not hold it already.
  A.Check = S.WithdrawCheckSince(Before);
  if (o.Path != nullptr) {
    A.Accepted = true;
    A.FractId = o.FractId;
    A.PathPos = Q.Paths.size();
    Q.Paths.append(o.Path);
    Q.Paths.push_back(0);
  }
  Q.Alns.push_back(A);
  return o;
}

}  // namespace

void BatchSearcher::Select(Searcher &S, BatchQuery &Q) {
  // Nothing of this search counts by itself: the replay counts what one
  // search would, taking each alignment's own counts when it uses it.
  CounterSink Discard;
  CounterRedirect Redirect(Discard.Counts());
  Q.EntryCount = S.Store().GetEntryCount();
  S.ReserveEntries();
  S.AllocSeqLength(Q.L);
  S.SetQuery(Q.Label.c_str(), Q.Seq.data(), Q.L);
  S.GetStepAndMinCount(Q.L, Q.Step, Q.MinCount);
  S.SetQueryWords(Q.Step);
  S.FindCandidates(Q.MinCount);
  Q.UniqueWords.assign(S.GetUniqueWords(), S.GetUniqueWords() + S.GetUniqueWordCount());
}

// The words of a query likely to become a seed: its distinct words at step
// 1, grouped by word part for the word index, and when the searcher counts
// with bits, the same words as one bit per word for the other queries of
// the batch; with both strands, those of its reverse complement too.
void BatchSearcher::TakeSeedWords(Searcher &S, BatchQuery &Q) {
  if (m_Strands == 2) {
    Q.RevSeq.resize(size_t(Q.L) + 1);
    RevComp(Q.Seq.data(), Q.L, Q.RevSeq.data());
    Q.RevSeq[Q.L] = 0;
  }
  S.TakeGroupedWords(Q.Seq.data(), Q.L, Q.SeedWords, Q.SeedPartEnds);
  if (m_Strands == 2) S.TakeGroupedWords(Q.RevSeq.data(), Q.L, Q.RevSeedWords, Q.RevPartEnds);
  if (m_UseBits) {
    const unsigned WordCount = S.Store().GetIndex().GetWordCount();
    SetWordBits(Q.SeedWords, WordCount, Q.WordBits[0]);
    if (m_Strands == 2) SetWordBits(Q.RevSeedWords, WordCount, Q.WordBits[1]);
  }
  Q.WordsTaken = true;
}

// Words of Q shared with strand Strand of batch query j (whose seed words
// are taken), as the tails of the word lists would count them once j is
// stored; S's marks are used and left clear.
unsigned BatchSearcher::CountNew(Searcher &S, const BatchQuery &Q, unsigned j, unsigned Strand) {
  const BatchQuery &T = (*m_Batch)[j];
  unsigned x = 0;
  if (m_UseBits)
    x = CountBits(Q.UniqueWords, T.WordBits[Strand]);
  else {
    S.MarkWords(Q.UniqueWords);
    x = S.CountMarked(Strand == 0 ? T.SeedWords : T.RevSeedWords);
    S.ClearMarks(Q.UniqueWords);
  }
  return x > 0xffffu ? 0xffffu : x;  // the counters stop there
}


// The walk of Q over its own candidates, the store's entries when it was
// selected, in the one order, to its stops: the store entries it reaches go
// to Q.Visited and the alignments it makes to Q's record. A seed added later
// is tried after every entry of equal count, so whatever joins later, the
// one-query walk reaches a prefix of Q.Visited at most (more candidates only
// bring its stops sooner). Returns whether it accepted any.
//
// MayPause: after m_PauseRejects rejects (not 0) and no accept, with every
// candidate drawn, the walk pauses (Q.Paused): Q.Visited then lists, after the
// candidates aligned, those that the walk could still reach before its
// stops, unaligned.
bool BatchSearcher::Walk(unsigned Thread, BatchQuery &Q, bool MayPause) {
  Searcher &S = ThreadSearcher(Thread);
  CounterSink Discard;
  CounterRedirect Redirect(Discard.Counts());
  const SearchSettings &Set = S.Store().Settings();
  // The query is the one Select set.
  S.ReadyAligner();
  CandidateStops Stops(Set);
  // A walk that skips its own label may skip any number of candidates: the
  // candidates it could reach are not bounded by its stops.
  const unsigned PauseRejects = m_PauseRejects;
  MayPause = MayPause && PauseRejects != 0 && !Set.Self && Stops.MaxAccepts != 0 &&
             Stops.MaxRejects > PauseRejects;
  unsigned Entry, Count;
  for (unsigned c = 0; S.CandidateInOrder(c, Entry, Count); ++c) {
    Q.Visited.push_back(Entry);
    Q.VisitedCounts.push_back(Count);
    if (Set.Self && strcmp(S.Store().GetEntryLabel(Entry), Q.Label.c_str()) == 0) continue;
    const bool Accepted = (Record(S, Q, Entry, false, nullptr, nullptr, 0).Path != nullptr);
    if (Stops.Stop(Accepted)) break;
    if (MayPause && Stops.Accepts == 0 && Stops.Rejects >= PauseRejects && !S.DrawsMore()) {
      // With no accept yet, the stops come at most after MaxAccepts accepts
      // or the rejects still allowed, whichever is first.
      const unsigned More = Stops.MaxAccepts + (Stops.MaxRejects - Stops.Rejects) - 1;
      for (unsigned k = 1; k <= More && S.CandidateInOrder(c + k, Entry, Count); ++k) {
        Q.Visited.push_back(Entry);
        Q.VisitedCounts.push_back(Count);
      }
      Q.Paused = true;
      break;
    }
  }
  // What the rule needs to go on with entries added later: the candidates
  // drawn, and the threshold and maximum of the bump rule's scan.
  Q.HotCount = S.CandidatesDrawn();
  S.GetBumpScan(Q.BumpMin, Q.BumpMax);
  return Stops.Accepts != 0;
}

// Q's walk merged with the new candidates New (keys by
// Searcher::CandidateKey, the position being a new candidate's rank in entry
// order): Out receives the order of the walk over both, a recorded entry as
// itself and a new candidate as NewBit | rank. On equal counts the recorded
// entry comes first: it was stored first.
//
// A walk tries at most MaxAccepts + MaxRejects - 1 candidates when neither
// limit is 0 and no candidate is skipped for its label: every try counts
// towards one of its stops. The new candidates below that many better ones
// are then never reached and left out (only the best are sorted).
void BatchSearcher::MergeWalk(const BatchQuery &Q, std::vector<uint64> &New,
                              std::vector<unsigned> &Out) {
  const SearchSettings &Set = m_U->Settings();
  const auto Better = [](uint64 a, uint64 b) { return a > b; };
  const size_t Reach = (Set.MaxAccepts == 0 || Set.MaxRejects == 0 || Set.Self)
                           ? 0
                           : size_t(Set.MaxAccepts) + Set.MaxRejects - 1;
  if (Reach != 0 && New.size() > Reach) {
    std::partial_sort(New.begin(), New.begin() + Reach, New.end(), Better);
    New.resize(Reach);
  } else
    std::sort(New.begin(), New.end(), Better);
  Out.clear();
  size_t k = 0;
  for (size_t v = 0; v < Q.Visited.size(); ++v) {
    const unsigned Entry = Q.Visited[v];
    const unsigned x = Q.VisitedCounts[v];
    for (; k < New.size() && unsigned(New[k] >> 32) > x; ++k)
      Out.push_back(NewBit | Searcher::CandidatePosition(New[k]));
    Out.push_back(Entry);
  }
  for (; k < New.size(); ++k) Out.push_back(NewBit | Searcher::CandidatePosition(New[k]));
}

// The walk of Q as if the earlier queries of its batch listed in Keys (j *
// strands + strand, in entry order once stored) had become seeds: it aligns,
// before the replay, the pairs with them that the replay will likely need.
// Returns whether it accepted any.
bool BatchSearcher::WalkWithNew(unsigned Thread, BatchQuery &Q, const std::vector<unsigned> &Keys) {
  Searcher &S = ThreadSearcher(Thread);
  CounterSink Discard;
  CounterRedirect Redirect(Discard.Counts());
  const SearchSettings &Set = S.Store().Settings();
  const unsigned Strands = m_Strands;
  std::vector<uint64> &New = m_NewKeys[Thread];
  New.clear();
  for (unsigned r = 0; r < unsigned(Keys.size()); ++r)
    New.push_back(Searcher::CandidateKey(Q.NewCounts[Keys[r]], r));
  std::vector<unsigned> &Order = m_Orders[Thread];
  MergeWalk(Q, New, Order);
  S.SetAlignQuery(Q.Label.c_str(), Q.Seq.data(), Q.L);
  std::vector<unsigned> &AlnOf = m_AlnMaps[Thread];
  if (AlnOf.size() < Q.EntryCount) AlnOf.resize(Q.EntryCount, 0);
  for (unsigned a = 0; a < Q.Alns.size(); ++a)
    if (!Q.Alns[a].New) AlnOf[Q.Alns[a].Entry] = a + 1;
  CandidateStops Stops(Set);
  for (const unsigned Item : Order) {
    bool Accepted;
    if ((Item & NewBit) == 0) {
      if (Set.Self && strcmp(S.Store().GetEntryLabel(Item), Q.Label.c_str()) == 0) continue;
      // Q's own walk aligned every entry it reached, unless it paused.
      if (AlnOf[Item] != 0)
        Accepted = Q.Alns[AlnOf[Item] - 1].Accepted;
      else {
        asserta(Q.Paused, "batchsearch", __LINE__);
        Accepted = (Record(S, Q, Item, false, nullptr, nullptr, 0).Path != nullptr);
      }
    } else {
      const unsigned Key = Keys[Item & ~NewBit];
      const BatchQuery &T = (*m_Batch)[Key / Strands];
      if (Set.Self && T.Label == Q.Label) continue;
      const byte *TSeq = (Key % Strands == 0 ? T.Seq.data() : T.RevSeq.data());
      Accepted = (Record(S, Q, Key, true, T.Label.c_str(), TSeq, T.L).Path != nullptr);
    }
    if (Stops.Stop(Accepted)) break;
  }
  for (const BatchQuery::Aln &A : Q.Alns)
    if (!A.New) AlnOf[A.Entry] = 0;
  return Stops.Accepts != 0;
}

// Words of Q shared with every strand of the earlier batch queries j < i
// that are likely to become seeds, into Q.NewCounts; the new candidates, as
// the threshold and the bump rule would take them in entry order, into Keys.
void BatchSearcher::CountLikelySeeds(Searcher &S, unsigned i, std::vector<unsigned> &Keys) {
  std::vector<BatchQuery> &Qs = *m_Batch;
  BatchQuery &Q = Qs[i];
  const unsigned Strands = m_Strands;
  if (Q.NewCounts.size() != size_t(i) * Strands)
    Q.NewCounts.assign(size_t(i) * Strands, BatchQuery::NotCounted);
  bool Marked = false;
  CandidateFilter F(Q.MinCount, S.Store().Settings().Bump, Q.BumpMin, Q.BumpMax);
  Keys.clear();
  for (unsigned j = 0; j < i; ++j) {
    if (!Qs[j].Search || !Qs[j].MaySeed) continue;
    for (unsigned s = 0; s < Strands; ++s) {
      const unsigned Key = j * Strands + s;
      unsigned &x = Q.NewCounts[Key];
      if (x == BatchQuery::NotCounted && m_UseBits) {
        const unsigned c = CountBits(Q.UniqueWords, Qs[j].WordBits[s]);
        x = (c > 0xffffu ? 0xffffu : c);  // the counters stop there
      } else if (x == BatchQuery::NotCounted) {
        if (!Marked) {
          S.MarkWords(Q.UniqueWords);
          Marked = true;
        }
        const unsigned c = S.CountMarked(s == 0 ? Qs[j].SeedWords : Qs[j].RevSeedWords);
        x = (c > 0xffffu ? 0xffffu : c);  // the counters stop there
      }
      if (F.Pass(x)) Keys.push_back(Key);
    }
  }
  if (Marked) S.ClearMarks(Q.UniqueWords);
}

// The first walk is Q's own, over the store of the batch's start. A query
// that accepts nothing there is likely to become a seed.
void BatchSearcher::FirstWalk(unsigned Thread, unsigned i) {
  BatchQuery &Q = (*m_Batch)[i];
  if (!Q.Search) return;
  Q.MaySeed = !Walk(Thread, Q, true);
}

// Then each query aligns, still in parallel, what its replay will likely
// need besides: the pairs with the earlier queries of its batch that are
// likely to become seeds, as far as its walk would reach them.
void BatchSearcher::SecondWalk(unsigned Thread, unsigned i) {
  std::vector<BatchQuery> &Qs = *m_Batch;
  BatchQuery &Q = Qs[i];
  if (!Q.Search) return;
  Searcher &S = ThreadSearcher(Thread);
  std::vector<unsigned> &Keys = m_Keys[Thread];
  CountLikelySeeds(S, i, Keys);
  bool Likely = Q.MaySeed;
  // A paused walk goes on here, with the likely seeds before it.
  if (!Keys.empty() || Q.Paused) Likely = !WalkWithNew(Thread, Q, Keys);
  // The word index's lists of a likely seed (the others of the batch count
  // through its bits meanwhile).
  if (Likely && !Q.WordsTaken) TakeSeedWords(S, Q);
}

// The entries added since Q was searched that are candidates, in entry
// order, into m_Added, and their keys (Searcher::CandidateKey, the position
// being the rank among them) into m_ReplayNew; returns their number.
// CountOf(Entry) gives an entry's shared words; the threshold and the bump
// rule go on from where Q's scan left them.
template <class CountFn>
unsigned BatchSearcher::AppendNewCandidates(const BatchQuery &Q, CountFn &&CountOf) {
  const SeedStore &St = *m_U;
  CandidateFilter F(Q.MinCount, St.Settings().Bump, Q.BumpMin, Q.BumpMax);
  m_Added.clear();
  m_ReplayNew.clear();
  for (unsigned Entry = Q.EntryCount; Entry < St.GetEntryCount(); ++Entry) {
    unsigned x = CountOf(Entry);
    if (x > 0xffffu) x = 0xffffu;  // the counters stop there
    if (!F.Pass(x)) continue;
    m_ReplayNew.push_back(Searcher::CandidateKey(x, unsigned(m_Added.size())));
    m_Added.push_back(Entry);
  }
  return unsigned(m_Added.size());
}

// The new candidates of a standalone record, their shared words counted
// from the tails of the word lists (the seeds of a list ascend).
unsigned BatchSearcher::AddNewCandidatesFromIndex(const BatchQuery &Q) {
  const SeedStore &St = *m_U;
  const unsigned n0 = Q.EntryCount;
  const unsigned n1 = St.GetEntryCount();
  if (n1 <= n0) {
    m_Added.clear();
    m_ReplayNew.clear();
    return 0;
  }
  m_TailCounts.assign(n1 - n0, 0);
  unsigned *Counts = m_TailCounts.data();
  for (unsigned Word : Q.UniqueWords) {
    St.GetIndex().ForEachStretchFromLast(Word, [Counts, n0](const unsigned *List, unsigned j) {
      while (j > 0 && List[j - 1] >= n0) {
        ++Counts[List[j - 1] - n0];
        --j;
      }
      // The seeds before this stretch are older still.
      return j == 0;
    });
    if (!St.MinusByComplement()) continue;
    // Minus-strand entries that the index does not list, through the
    // complement of the word in their plus entries' lists.
    St.GetIndex().ForEachStretchFromLast(
        St.ComplementWord(Word), [Counts, &St, n0](const unsigned *List, unsigned j) {
          while (j > 0 && List[j - 1] >= n0) {
            const unsigned Entry = List[j - 1];
            if (Entry % 2 == 0 && !St.IsMinusListed(Entry + 1)) ++Counts[Entry + 1 - n0];
            --j;
          }
          return j == 0;
        });
  }
  return AppendNewCandidates(Q, [Counts, n0](unsigned Entry) { return Counts[Entry - n0]; });
}

// The new candidates of a batch record, their shared words counted from the
// words of the batch queries they hold.
unsigned BatchSearcher::AddNewCandidates(const BatchQuery &Q) {
  const unsigned n0 = Q.EntryCount;
  const unsigned Strands = m_Strands;
  return AppendNewCandidates(Q, [&](unsigned Entry) {
    const unsigned j = m_NewSeeds[(Entry - n0) / Strands];
    const unsigned s = (Entry - n0) % Strands;
    const size_t Key = size_t(j) * Strands + s;
    const unsigned x = (Key < Q.NewCounts.size() ? Q.NewCounts[Key] : BatchQuery::NotCounted);
    return x != BatchQuery::NotCounted ? x : CountNew(*m_U, Q, j, s);
  });
}

bool BatchSearcher::Replay(BatchQuery &Q, HitSink *Sink, SearchHit &Best) {
  Searcher &M = *m_U;
  IncCounter(COUNTER_Search);
  M.ReserveEntries();
  M.SetAlignQuery(Q.Label.c_str(), Q.Seq.data(), Q.L);
  IncCounter(COUNTER_Step, Q.Step);

  const unsigned Added = (Q.InBatch ? AddNewCandidates(Q) : AddNewCandidatesFromIndex(Q));
  // The walk: the recorded one merged with the candidates added since, as
  // entries.
  MergeWalk(Q, m_ReplayNew, m_ReplayOrder);
  for (unsigned &Item : m_ReplayOrder)
    if ((Item & NewBit) != 0) Item = m_Added[Item & ~NewBit];
  M.AdoptWalk(m_ReplayOrder.data(), unsigned(m_ReplayOrder.size()));
  IncCounter(COUNTER_HotHits, Q.HotCount + Added);

  const unsigned AlnCount = unsigned(Q.Alns.size());
  if (m_AlnOfEntry.size() < Q.EntryCount) m_AlnOfEntry.resize(Q.EntryCount, 0);
  const unsigned NewSlots = (m_Batch == nullptr ? 0 : unsigned(m_Batch->size())) * m_Strands;
  if (m_AlnOfNew.size() < NewSlots) m_AlnOfNew.resize(NewSlots, 0);
  for (unsigned a = 0; a < AlnCount; ++a) {
    const BatchQuery::Aln &A = Q.Alns[a];
    (A.New ? m_AlnOfNew : m_AlnOfEntry)[A.Entry] = a + 1;
  }

  const unsigned n0 = Q.EntryCount;
  const bool Found = M.TryCandidates(
      [&](unsigned Entry) {
        unsigned Slot;
        if (Entry < n0)
          Slot = m_AlnOfEntry[Entry];
        else if (!Q.InBatch)
          Slot = 0;  // only the store's entries are recorded
        else
          Slot = m_AlnOfNew[m_NewSeeds[(Entry - n0) / m_Strands] * m_Strands +
                            (Entry - n0) % m_Strands];
        if (Slot != 0) {
          const unsigned a = Slot - 1;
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
      Sink, Best, nullptr);

  for (unsigned a = 0; a < AlnCount; ++a) {
    const BatchQuery::Aln &A = Q.Alns[a];
    (A.New ? m_AlnOfNew : m_AlnOfEntry)[A.Entry] = 0;
  }
  return Found;
}

unsigned BatchSearcher::AddAsSeed(const BatchQuery &Q) {
  Searcher &M = *m_U;
  SeedStore &St = *m_U;
  if (!Q.InBatch) {
    // A standalone record: the seed's words go to the index now. One search
    // at step 1 leaves its words for the seed; another takes them again
    // (and counts that).
    M.SetQuery(Q.Label.c_str(), Q.Seq.data(), Q.L);
    if (Q.Step == 1) M.SetQueryWords(1, false);
    return m_U->AddSeed();
  }
  const unsigned j = unsigned(&Q - m_Batch->data());
  asserta(j < m_Batch->size(), "batchsearch", __LINE__);
  // Later queries of the batch count their words shared with this one, and
  // StoreWords indexes them.
  if (!Q.WordsTaken) TakeSeedWords(M, (*m_Batch)[j]);
  m_NewSeeds.push_back(j);
  // What the one-query search counts for taking the seed's words: those at
  // step 1 unless its search took them, and those of the other strand.
  if (Q.Step != 1) IncCounter(COUNTER_Step, 1);
  if (m_Strands == 2) IncCounter(COUNTER_Step, 1);
  St.AllocSeedCount(St.GetEntryCount() + m_Strands);
  M.ReserveEntries();
  const unsigned Entry = St.AddEntry(Q.Label.c_str(), nullptr, Q.Seq.data(), Q.L);
  if (m_Strands == 1) return Entry;
  St.NoteMinusListing(St.AddMinusEntry(Entry, Q.RevSeq.data()));
  return Entry / 2;
}

void BatchSearcher::StoreWords() {
  const unsigned n = unsigned(m_NewSeeds.size());
  if (m_WordsStored >= n) return;
  const unsigned First = m_WordsStored;
  m_WordsStored = n;
  SeedStore &St = *m_U;
  ParallelFor(m_ThreadCount, Windex::WordParts, [&](unsigned, unsigned Part) {
    for (unsigned r = First; r < n; ++r) {
      const BatchQuery &Q = (*m_Batch)[m_NewSeeds[r]];
      const unsigned Entry = m_FirstNewEntry + r * m_Strands;
      const unsigned Lo = (Part == 0 ? 0 : Q.SeedPartEnds[Part - 1]);
      St.IndexWords(Entry, Q.SeedWords.data() + Lo, Q.SeedPartEnds[Part] - Lo);
      if (m_Strands == 2 && St.IsMinusListed(Entry + 1)) {
        const unsigned RevLo = (Part == 0 ? 0 : Q.RevPartEnds[Part - 1]);
        St.IndexWords(Entry + 1, Q.RevSeedWords.data() + RevLo, Q.RevPartEnds[Part] - RevLo);
      }
    }
  });
}
