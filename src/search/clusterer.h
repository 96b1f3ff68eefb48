// The greedy clustering and library search of one run: queries arrive in
// file order; a query at or above --id to a seed joins that seed's cluster,
// any other becomes a new seed (or, under --libonly, is reported as not
// matched). Library sequences, added before the first query, are the first
// seeds. The engine writes no file: what it decides goes as events to the
// sinks its command added (clustersink.h).
//
// The calls come in this order: AddSink for each sink, Init (once the
// alphabet is known), AddLibSeed for each library sequence, StartQueries,
// AddQuery for each query, EndQueries, Finish.
//
// Each query's outcome comes from one provider (queryoutcomes.h), chosen
// for the run: its own search by default; with more than one thread the
// queries are taken in batches (querybatches.h), searched in parallel
// against the seeds of the batch's start, then replayed and clustered one
// by one in input order (BatchSearcher), with the results of one thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "align/alnparams.h"
#include "search/batchsearch.h"
#include "search/clustersink.h"
#include "search/querybatches.h"
#include "search/queryoutcomes.h"
#include "search/runcounts.h"
#include "search/ultra.h"
#include "seqs/lengthlimits.h"

// How the engine treats the queries, read once from the options by the
// command.
struct ClusterSettings {
  LengthLimits Lengths;  // --minlen, --maxlen: other queries are counted, not searched
  bool LibOnly = false;  // --libonly: a query without hit is reported, never made a seed
  bool WithLib = false;  // --lib: the summary counts library and new clusters apart
};

class Clusterer : private HitSink, private QueryBatches::Steps {
 public:
  Clusterer() = default;
  Clusterer(const Clusterer &) = delete;
  Clusterer &operator=(const Clusterer &) = delete;

  // Sink gets every event from now on, after the sinks added before it; it
  // must outlive the run.
  void AddSink(ClusterSink *Sink) { m_Sinks.push_back(Sink); }

  // Scoring tables and seed store for the alphabet of Settings,
  // and the search and alignment parameters in the log; then OnStart.
  void Init(const AlnScoring &Scoring, const SearchSettings &Settings, const ClusterSettings &Run);

  // One library sequence, stored as the next seed (by the outcome
  // provider set before it).
  void AddLibSeed(const char *Label, const byte *Seq, unsigned L);

  // Ends the library: every seed so far is a library cluster.
  void StartQueries();

  // Threads that search the queries (1 by default); after Init, before
  // StartQueries. One with the diagnostics that log each bad HSP or buffer
  // growth as it happens (their lines then come in the order of one thread).
  void SetThreadCount(unsigned ThreadCount);

  // Called as each query's turn comes, in input order, before it is
  // clustered: the counts with the query included, and the progress
  // position and text given with the query.
  typedef std::function<void(const ClusterRunCounts &Shown, unsigned Pos, const std::string &Read)>
      ProgressFn;
  void SetProgress(ProgressFn Fn) { m_Progress = Fn; }

  // One query: counted, filtered by its length, then searched and
  // clustered (with several threads, when its batch is full or at
  // EndQueries). Pos and Read go to the progress function.
  void AddQuery(const char *Label, const byte *Seq, unsigned L, unsigned Pos = 0,
                const std::string &Read = std::string());

  // Clusters the queries still waiting.
  void EndQueries();

  // Timer and counter reports, OnEnd, the summary lines.
  void Finish();

  // Sharded runs. Outcomes (null: the engine's own search) gives each
  // query's outcome and stores the new seeds from now on; it must outlive
  // the run. A run that plays outcomes gives its queries one by one (one
  // thread).
  void SetOutcomes(QueryOutcomes *Outcomes) { m_Outcomes = Outcomes ? Outcomes : &m_Search; }

  // De novo chunks. SearchRecorded searches Queries[0..n-1] against the
  // seeds as they stand, with ThreadCount threads, keeping what each search
  // found (the records a chunk's in-order step replays); nothing is
  // clustered. UseRecordedSearches makes the replay of such records the
  // outcome provider; ReplayQuery then counts and clusters one query of a
  // chunk, in input order, from its record, as AddQuery would have.
  void SearchRecorded(std::vector<BatchQuery> &Queries, unsigned n, unsigned ThreadCount);
  void UseRecordedSearches();
  void ReplayQuery(BatchQuery &Q, unsigned Pos = 0, const std::string &Read = std::string());

  // What the sinks read: the seeds, the scoring, and by seed index each
  // cluster's members (seed included) and their summed identities with the
  // seed (the seed's own not counted).
  const Ultra &GetStore() const { return m_U; }
  // The store, to load its word index whole (a chunk of a sharded run).
  SeedStore &GetStoreToLoad() { return m_U; }
  const AlnParams &GetAlnParams() const { return m_AP; }
  unsigned GetLibSeedCount() const { return m_NumLibSeeds; }
  unsigned GetTotalClusterCount() const { return m_TotalClusterCount; }
  const std::vector<unsigned> &GetClusterSizes() const { return m_ClusterSize; }
  const std::vector<float> &GetTotalFractIds() const { return m_TotalFractId; }
  const ClusterSettings &GetSettings() const { return m_Run; }
  ClusterRunCounts GetCounts() const;

 private:
  bool OnHit(const SearchHit &Hit) override;
  void ClusterQuery(const QueryRef &Q);
  // The threads' batches: searched together, replayed in input order.
  void SearchBatch(std::vector<BatchQuery> &Queries, unsigned n) override;
  void TakeQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) override;
  void EndBatch() override;
  void LogSummary() const;

  std::vector<ClusterSink *> m_Sinks;
  ClusterSettings m_Run;
  Ultra m_U;
  AlnParams m_AP;
  unsigned m_NumLibSeeds = 0;
  std::vector<unsigned> m_ClusterSize;  // members including the seed
  // The best hit of the current query; kept so that its path's room is
  // reused (only read when the search accepted a seed).
  SearchHit m_Best;
  std::vector<float> m_TotalFractId;    // summed identities of the hits

  unsigned m_SeqCount = 0;  // every query given
  unsigned m_MatchedCount = 0;
  unsigned m_NewClusterCount = 0;
  unsigned m_TotalClusterCount = 0;
  unsigned m_TooShortCount = 0;
  unsigned m_TooLongCount = 0;
  unsigned m_NotMatchedCount = 0;
  double m_SumFractId = 0.0;

  SearchOutcomes m_Search;
  ReplayOutcomes m_Replay;
  QueryOutcomes *m_Outcomes = &m_Search;
  ProgressFn m_Progress;
  unsigned m_ThreadCount = 1;
  QueryBatches m_Batches;
  double m_BatchStart = 0.0;    // wall and processor time when the batch's in-order phase began
  double m_BatchStartCPU = 0.0;
  double m_ParallelSecs = 0.0;  // wall time of the parallel phases
  double m_CommitSecs = 0.0;    // wall time of the in-order phases
  double m_ParallelCPU = 0.0;   // processor time of the parallel phases, every thread
  double m_CommitCPU = 0.0;     // processor time of the in-order phases
};

// Average identity of the matched queries in percent (0 when none).
double AvgFractIdPct(const ClusterRunCounts &C);

// Sequences per cluster (0 when no cluster).
double AvgClusterSize(const ClusterRunCounts &C);
