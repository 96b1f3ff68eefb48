// Searches of many queries at once over one seed store, with the result of
// searching them one after the other.
//
// A batch of queries, in input order, is searched in parallel against the
// store as it stands when the batch begins (nothing changes it meanwhile):
// each query's candidates, the bump rule's state, the candidates its walk
// reached and every alignment it made are recorded. Candidates are tried by
// decreasing shared words, then the seed stored first, so a seed added later
// never comes before an entry of equal count: whatever the batch adds, the
// one-query walk reaches a prefix of the recorded walk at most (more
// candidates only bring its stops sooner). Then, in input order, each
// query's search is replayed against the store as it has grown since: the
// shared words of the new entries are counted (from the words of the batch
// queries they hold, or from the tails of the word lists), those that pass
// the threshold and the bump rule where its scan left off are merged into
// the recorded walk, and the walk takes recorded alignments where it can and
// aligns only the pairs the parallel phase did not. Counters and
// --check_fast statistics of a recorded alignment count only when the replay
// uses it, so that the totals are those of one thread.
//
// Most of a batch's new seeds are the queries whose own walk accepted
// nothing. So the parallel phase goes on: those queries' words are taken,
// and every query whose candidates they would be also aligns, still in
// parallel, the pairs with them that its merged walk would reach. The replay
// then finds nearly every alignment recorded; what differs (a query that did
// not become a seed after all) costs only alignments made in order, never a
// different result.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/threads.h"
#include "search/ultra.h"

// One query of a batch and what its parallel search found.
struct BatchQuery {
  std::string Label;  // the query, owned
  std::vector<byte> Seq;
  unsigned L = 0;
  bool Search = false;  // false: filtered out, not searched

  unsigned EntryCount = 0;  // store entries when searched
  unsigned Step = 0;
  unsigned MinCount = 0;
  unsigned HotCount = 0;  // candidates its walk drew
  unsigned BumpMin = 0;   // the bump rule's threshold and maximum after them
  unsigned BumpMax = 0;
  std::vector<unsigned> UniqueWords;
  // The candidates its own walk reached, in walk order, and their shared
  // words. A paused walk (Paused) lists after the candidates it aligned
  // those its walk could still reach; the second walk aligns them as far
  // as it goes, the replay any further ones it needs.
  std::vector<unsigned> Visited;
  std::vector<unsigned> VisitedCounts;
  bool Paused = false;

  // Its distinct words at step 1 (and with both strands those of its
  // reverse complement RevSeq), when WordsTaken (it may become a seed): in
  // SeedWords (RevSeedWords), grouped by word part, part p ending at
  // SeedPartEnds[p] (RevPartEnds[p]), for the word index; and when the
  // searcher counts with bits, as one bit per word in WordBits[0]
  // (WordBits[1]), for the other queries of the batch to count their shared
  // words.
  bool WordsTaken = false;
  std::vector<uint64_t> WordBits[2];
  // Made by SearchAll in batch mode: the replay and AddAsSeed may use the
  // other queries of the batch. Otherwise (standalone, or Set since) the
  // record holds only the query's own search.
  bool InBatch = false;
  // Its own walk accepted nothing: it is likely to become a seed.
  bool MaySeed = false;
  std::vector<unsigned> SeedWords;
  std::vector<byte> RevSeq;
  std::vector<unsigned> RevSeedWords;
  unsigned SeedPartEnds[Windex::WordParts] = {};
  unsigned RevPartEnds[Windex::WordParts] = {};

  // Shared words with each strand of the earlier queries of the batch that
  // may become seeds, at [j * strands + strand]; NotCounted for the others.
  static constexpr unsigned NotCounted = ~0u;
  std::vector<unsigned> NewCounts;

  // Every alignment the parallel walks made, in their order: to a store
  // entry, or (New) to strand Entry % strands of batch query Entry / strands.
  struct Aln {
    unsigned Entry = 0;
    bool New = false;
    bool Accepted = false;
    double FractId = 0.0;
    size_t PathPos = 0;  // in Paths
    AlnCheckStats Check;
  };
  std::vector<Aln> Alns;
  std::string Paths;                // accepted paths, each with its terminator
  std::vector<double> AlnCounters;  // COUNTER_Count per alignment

  void Set(const char *QLabel, const byte *QSeq, unsigned QL);
  // Forgets what an earlier batch recorded for this slot.
  void ClearRecords() {
    NewCounts.clear();
    Alns.clear();
    Paths.clear();
    AlnCounters.clear();
    Visited.clear();
    VisitedCounts.clear();
    Paused = false;
  }
};

class BatchSearcher {
 public:
  // Searches over U's store with ThreadCount threads; thread 0 uses U's own
  // searcher.
  void Init(Ultra &U, unsigned ThreadCount);

  // The parallel phase: searches Queries[0..n-1] (those with Search set).
  // The replays and AddAsSeed that follow take queries of this batch.
  // Standalone: each record holds one search of its own, to be replayed
  // alone against any later store (by this searcher or another one).
  void SearchAll(std::vector<BatchQuery> &Queries, unsigned n, bool Standalone = false);

  // Replays Q's search against the store as it is now, reporting to Sink as
  // the one-query search would; true when a seed was accepted (the best in
  // Best).
  bool Replay(BatchQuery &Q, HitSink *Sink, SearchHit &Best);

  // Stores the query of the last Replay as a new seed; returns its index.
  // Its words reach the word index at StoreWords.
  unsigned AddAsSeed(const BatchQuery &Q);

  // Adds the words of the batch's new seeds to the word index, the word
  // parts in parallel. Due after the batch's last AddAsSeed (SearchAll does
  // it too).
  void StoreWords();

  // --check_fast statistics of the alignments the replays took from the
  // parallel phase (U's aligner holds those it made itself).
  AlnCheckStats m_TakenCheck;

 private:
  Searcher &ThreadSearcher(unsigned Thread);
  void Select(Searcher &S, BatchQuery &Q);
  void TakeSeedWords(Searcher &S, BatchQuery &Q);
  void CountLikelySeeds(Searcher &S, unsigned i, std::vector<unsigned> &Keys);
  bool Walk(unsigned Thread, BatchQuery &Q, bool MayPause = false);
  static constexpr unsigned NewBit = 1u << 31;
  void MergeWalk(const BatchQuery &Q, std::vector<uint64> &New, std::vector<unsigned> &Out);
  bool WalkWithNew(unsigned Thread, BatchQuery &Q, const std::vector<unsigned> &Keys);
  void FirstWalk(unsigned Thread, unsigned i);
  void SecondWalk(unsigned Thread, unsigned i);
  unsigned CountNew(Searcher &S, const BatchQuery &Q, unsigned j, unsigned Strand);
  template <class CountFn>
  unsigned AppendNewCandidates(const BatchQuery &Q, CountFn &&CountOf);
  unsigned AddNewCandidates(const BatchQuery &Q);
  unsigned AddNewCandidatesFromIndex(const BatchQuery &Q);

  Ultra *m_U = nullptr;
  unsigned m_ThreadCount = 1;
  unsigned m_Strands = 1;
  // Words are counted through each batch query's bit per word (when the
  // words are few enough for that), else through the searcher's marks.
  bool m_UseBits = false;
  unsigned m_PauseRejects = 0;  // rejects after which a first walk pauses; 0: never
  std::vector<std::unique_ptr<Searcher>> m_Workers;  // threads 1 .. ThreadCount-1
  std::vector<std::vector<unsigned>> m_Keys;          // per thread: new candidates of a walk
  std::vector<std::vector<unsigned>> m_AlnMaps;       // per thread: recorded alignment of an entry + 1
  std::vector<std::vector<uint64>> m_NewKeys;         // per thread: new candidates of a walk, keyed
  std::vector<std::vector<unsigned>> m_Orders;        // per thread: a merged walk's order
  std::vector<BatchQuery> *m_Batch = nullptr;         // the batch of the last SearchAll
  DonePrefix m_FirstWalksDone;                        // the batch's first walks
  std::vector<unsigned> m_NewSeeds;    // batch queries made seeds since, in order
  unsigned m_FirstNewEntry = 0;        // the store's entries when the batch began
  unsigned m_WordsStored = 0;          // new seeds whose words are in the index
  std::vector<unsigned> m_AlnOfEntry;  // recorded alignment of an entry + 1, or 0
  std::vector<unsigned> m_TailCounts;  // shared words of entries added since a standalone record
  std::vector<unsigned> m_AlnOfNew;    // the same for the strands of the batch's queries
  std::vector<unsigned> m_Added;       // new candidates of a replay, while its order is set
  std::vector<uint64> m_ReplayNew;     // their keys
  std::vector<unsigned> m_ReplayOrder; // the replay's walk
};
