// Where the clustering engine gets each query's outcome, and how it stores
// a query that joined no seed: one interface, chosen once for a run (or for
// a phase of it), so that the engine itself only decides and reports.
//
//   SearchOutcomes  the query is searched now, against the store as it is;
//   ReplayOutcomes  the query was searched ahead (a batch of the threads, or
//                   a recorded search of a chunk): its search is replayed
//                   against the store as it has grown since;
//   and a sharded run's playback of recorded outcomes (cmd/shardrun.cpp).
#pragma once

#include "search/batchsearch.h"
#include "search/clustersink.h"
#include "search/searchhit.h"
#include "search/ultra.h"

// One query as the engine hands it over.
struct QueryRef {
  const char *Label = nullptr;
  const byte *Seq = nullptr;
  unsigned L = 0;
  unsigned Number = 0;            // its place among the queries the engine was given, from 0
  BatchQuery *Record = nullptr;   // its search record when searched ahead, else null
};

class QueryOutcomes {
 public:
  virtual ~QueryOutcomes() = default;

  // The outcome of Q against U (the engine's store): its hits go to Sink in
  // their order; true when a seed was accepted (the best in Best).
  virtual bool Find(Ultra &U, const QueryRef &Q, HitSink *Sink, SearchHit &Best) = 0;

  // Stores Q, which Find has just given no seed, as U's next seed; returns
  // its seed index.
  virtual unsigned StoreSeed(Ultra &U, const QueryRef &Q) = 0;

  // Stores a library sequence (never searched) as U's next seed; returns its
  // seed index. By default with its words indexed.
  virtual unsigned StoreLibSeed(Ultra &U, const char *Label, const byte *Seq, unsigned L) {
    return U.AddSeed(Label, Seq, L);
  }
};

// Each query searched when its turn comes.
class SearchOutcomes : public QueryOutcomes {
 public:
  bool Find(Ultra &U, const QueryRef &Q, HitSink *Sink, SearchHit &Best) override {
    return U.Search(Q.Label, Q.Seq, Q.L, Sink, Best);
  }
  // The search has just taken the query's words: the seed reuses them.
  unsigned StoreSeed(Ultra &U, const QueryRef &) override { return U.AddSeed(); }
};

// Each query's recorded search (Q.Record, never null) replayed by one
// BatchSearcher over the engine's store.
class ReplayOutcomes : public QueryOutcomes {
 public:
  // Searches of batches over U with ThreadCount threads (1 for records
  // searched elsewhere).
  void Init(Ultra &U, unsigned ThreadCount) { m_Batcher.Init(U, ThreadCount); }
  BatchSearcher &Batcher() { return m_Batcher; }

  bool Find(Ultra &U, const QueryRef &Q, HitSink *Sink, SearchHit &Best) override;
  unsigned StoreSeed(Ultra &U, const QueryRef &Q) override;

 private:
  BatchSearcher m_Batcher;
};
