// The clustering engine: the seed store, the events to the sinks, the
// cluster tables and the run's summary.

#include "search/clusterer.h"

#include <chrono>
#include <ctime>

namespace {

// Logs a score of MINUS_INFINITY as "*". Any other score is negated so the penalty prints as a
// positive number; for example, a score of -10 logs as "10.00". Each caption carries its own
// newline.
void LogGapPenalty(float Score, const char *Caption) {
  if (Score == MINUS_INFINITY)
    Log("%10.10s  %s", "*", Caption);
  else
    Log("%10.2f  %s", -Score, Caption);
}

// Writes each setting as a value right-aligned in ten columns, followed by its caption. Settings
// that are switched off print "Off" in place of a number.
void LogParameters(const AlnParams &AP, const AlnScoring &Scoring, const SearchSettings &S) {
  const AlnHeuristics &AH = S.AH;
  Log("\n");
  Log("Database search:\n");
  Log("%10.10s  Alphabet\n", S.Nucleo ? "Nucleo" : "Amino");
  // Strands are listed only for nucleotides. The Rev setting chooses between both strands and the
  // plus strand only.
  if (S.Nucleo) Log("%10.10s  Strand(s)\n", S.Rev ? "Both" : "Plus only");
  Log("%10u  Max accepts\n", S.MaxAccepts);
  Log("%10u  Max rejects\n", S.MaxRejects);
  Log("%10u  Word length for unique word matching\n", S.WordLength);
  Log("%10.10s  Word count rejection\n", S.WordCountReject ? "On" : "Off");
  if (S.StepWords != 0)
    Log("%10u  Step words\n", S.StepWords);
  else
    Log("%10.10s  Step words\n", "Off");
  if (S.Bump != 0)
    Log("%10u  Bump percent\n", S.Bump);
  else
    Log("%10.10s  Bumping\n", "Off");
  if (S.CovShort > 0.0) Log("%10.3g  Least coverage of the shorter sequence\n", S.CovShort);
  if (S.CovLong > 0.0) Log("%10.3g  Least coverage of the longer sequence\n", S.CovLong);

  Log("\n");
  Log("Alignment:\n");
  if (S.Nucleo) {
    Log("%10.2f  Match score\n", Scoring.Match);
    Log("%10.2f  Mis-match score\n", Scoring.Mismatch);
  } else
    Log("%10.10s  Substitution matrix\n", "BLOSUM62");
  // The heuristics count as on when either the HSP length or the band radius is nonzero. The four
  // HSP and band lines are logged only in that case.
  bool Fast = (AH.MinHSPLength != 0 || AH.BandRadius != 0);
  Log("%10.10s  Fast heuristics\n", Fast ? "On" : "Off");
  if (Fast) {
    Log("%10u  HSP length\n", AH.MinHSPLength);
    Log("%10u  Word length for HSP finding\n", S.HSPWordLength);
    Log("%10.2f  Minimum score/col of HSP\n", AH.MinHSPScore);
    Log("%10u  Band radius\n", AH.BandRadius);
  }
  // The set of penalties logged depends on the layout of AP. Is2 shares one open and one extension
  // penalty across all gaps. Is4 separates internal gaps from end gaps. Otherwise twelve values
  // are logged, one for each sequence, side and kind.
  if (AP.Is2()) {
    LogGapPenalty(AP.gA, "Gap open penalty (internal and terminal)\n");
    LogGapPenalty(AP.eA, "Gap ext. penalty (internal and terminal)\n");
  } else if (AP.Is4()) {
    LogGapPenalty(AP.gA, "Open penalty (internal gaps)\n");
    LogGapPenalty(AP.gAL, "Open penalty (end gaps)\n");
    LogGapPenalty(AP.eA, "Ext. penalty (internal gaps)\n");
    LogGapPenalty(AP.eAL, "Ext. penalty (end gaps)\n");
  } else {
    LogGapPenalty(AP.gA, "Open penalty (query, internal)\n");
    LogGapPenalty(AP.gAL, "Open penalty (query, left end)\n");
    LogGapPenalty(AP.gAR, "Open penalty (query, right end)\n");
    LogGapPenalty(AP.gB, "Open penalty (target, internal)\n");
    LogGapPenalty(AP.gBL, "Open penalty (target, left end)\n");
    LogGapPenalty(AP.gBR, "Open penalty (target, right end)\n");
    LogGapPenalty(AP.eA, "Ext. penalty (query, internal)\n");
    LogGapPenalty(AP.eAL, "Ext. penalty (query, left end)\n");
    LogGapPenalty(AP.eAR, "Ext. penalty (query, right end)\n");
    LogGapPenalty(AP.eB, "Ext. penalty (target, internal)\n");
    LogGapPenalty(AP.eBL, "Ext. penalty (target, left end)\n");
    LogGapPenalty(AP.eBR, "Ext. penalty (target, right end)\n");
  }
}

}  // namespace

// Gives the mean identity of matched queries as a percent, or 0 when nothing matched. For example,
// SumFractId 1.8 over 2 matches gives 90.
double AvgFractIdPct(const ClusterRunCounts &C) {
  return C.Matched == 0 ? 0.0 : C.SumFractId * 100 / C.Matched;
}

// Counts clusters as library seeds plus new seeds, and divides the query count by that. For
// example, 10 queries with 2 library seeds and 3 new seeds give 2.0; with no clusters the result
// is 0.
double AvgClusterSize(const ClusterRunCounts &C) {
  const unsigned Clusters = C.LibSeeds + C.NewSeeds;
  return Clusters == 0 ? 0.0 : double(C.Seqs) / Clusters;
}

// m_AP is set up before m_U because m_U's Init takes it. The sinks hear OnStart only after the
// parameters are logged.
void Clusterer::Init(const AlnScoring &Scoring, const SearchSettings &Settings,
                     const ClusterSettings &Run) {
  m_Run = Run;
  m_AP.Init(Settings.Nucleo, Scoring);
  m_U.Init(Settings, m_AP);
  LogParameters(m_AP, Scoring, Settings);
  for (ClusterSink *S : m_Sinks) S->OnStart();
}

// Library seeds must all be added before StartQueries, which sizes the cluster tables from
// m_NumLibSeeds.
void Clusterer::AddLibSeed(const char *Label, const byte *Seq, unsigned L) {
  m_Outcomes->StoreLibSeed(m_U, Label, Seq, L);
  ++m_NumLibSeeds;
}

// Each library seed starts as a cluster of one with no identity total. New seeds are appended
// later, so a seed's index is its slot in both vectors.
void Clusterer::StartQueries() {
  m_ClusterSize.assign(m_NumLibSeeds, 1);
  m_TotalFractId.assign(m_NumLibSeeds, 0.0f);
  m_TotalClusterCount = m_NumLibSeeds;
}

// Passes every hit to each sink in turn, and returns true for every hit.
bool Clusterer::OnHit(const SearchHit &Hit) {
  for (ClusterSink *S : m_Sinks) S->OnHit(Hit);
  return true;
}

namespace {

// Queries per batch and thread: enough that the threads stay busy to the
// end of a batch, few enough that most seeds a query needs existed when its
// batch began.
const unsigned QueriesPerThread = 8;

// Uses the steady clock, so the readings are meaningful only as differences.
double WallSecs() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Processor time of the whole process (every thread) so far.
double CPUSecs() {
  timespec t;
  // Returns 0.0 when the process clock cannot be read.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

}  // namespace

void Clusterer::SetThreadCount(unsigned ThreadCount) {
  // A thread count of zero is taken as one.
  m_ThreadCount = (ThreadCount == 0 ? 1 : ThreadCount);
  // The diagnostics that log as each alignment or buffer growth happens
  // keep the order of one thread only when there is one.
  const SearchSettings &S = m_U.Settings();
  if (S.Check.LogBadHSPs || S.LogMemGrows) m_ThreadCount = 1;
  // With one thread there is no batch searcher: each query is clustered directly in AddQuery.
  if (m_ThreadCount <= 1) return;
  m_Replay.Init(m_U, m_ThreadCount);
  m_Outcomes = &m_Replay;
  // Batch size grows with the thread count; for example, 4 threads give batches of 32 queries.
  m_Batches.Init(QueriesPerThread * m_ThreadCount, m_Run.Lengths, *this);
}

void Clusterer::AddQuery(const char *Label, const byte *Seq, unsigned L, unsigned Pos,
                         const std::string &Read) {
  // With batches, a query is counted and reported to the sinks only when the batch hands it back
  // through TakeQuery.
  if (m_ThreadCount > 1) {
    m_Batches.Add(Label, Seq, L, Pos, Read);
    return;
  }
  ++m_SeqCount;
  for (ClusterSink *S : m_Sinks) S->OnQuery(Label, L);
  if (m_Progress) m_Progress(GetCounts(), Pos, Read);
  // The length filter tallies queries that are too short or too long, and only those that pass are
  // clustered. The query index is zero-based, counted before filtering.
  if (m_Run.Lengths.Count(L, m_TooShortCount, m_TooLongCount))
    ClusterQuery(QueryRef{Label, Seq, L, m_SeqCount - 1, nullptr});
}

// Flush handles the last partial batch, if any.
void Clusterer::EndQueries() { m_Batches.Flush(); }

void Clusterer::SearchBatch(std::vector<BatchQuery> &Queries, unsigned n) {
  const double t0 = WallSecs();
  const double c0 = CPUSecs();
  // Wall and processor time of SearchAll count as parallel. m_BatchStart marks where the in-order
  // replays begin.
  m_Replay.Batcher().SearchAll(Queries, n);
  m_BatchStart = WallSecs();
  m_BatchStartCPU = CPUSecs();
  m_ParallelSecs += m_BatchStart - t0;
  m_ParallelCPU += m_BatchStartCPU - c0;
}

void Clusterer::TakeQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) {
  ReplayQuery(Q, Pos, Read);
}

// The time from m_BatchStart to t2 is the in-order replay of the batch; the time spent in
// StoreWords is added to the parallel totals.
void Clusterer::EndBatch() {
  const double t2 = WallSecs();
  const double c2 = CPUSecs();
  // The new seeds' words reach the word index in parallel, before anything
  // reads it again.
  m_Replay.Batcher().StoreWords();
  m_CommitSecs += t2 - m_BatchStart;
  m_CommitCPU += c2 - m_BatchStartCPU;
  m_ParallelSecs += WallSecs() - t2;
  m_ParallelCPU += CPUSecs() - c2;
}

// A query either joins the cluster of its best seed, or is reported unmatched in LibOnly runs, or
// else becomes a new seed.
void Clusterer::ClusterQuery(const QueryRef &Q) {
  SearchHit &Best = m_Best;
  if (m_Outcomes->Find(m_U, Q, this, Best)) {
    // The test is negated so that a NaN identity also fails.
    if (!(Best.FractId >= 0.0 && Best.FractId <= 1.0))
      AssertFailed("FractId >= 0.0 && FractId <= 1.0", "vxcluster", 283);
    ++m_MatchedCount;
    m_SumFractId += Best.FractId;
    ++m_ClusterSize[Best.SeedIndex];
    m_TotalFractId[Best.SeedIndex] += float(Best.FractId);
    for (ClusterSink *S : m_Sinks) S->OnMember(Q.Label, Q.L, Best);
  } else if (m_Run.LibOnly) {
    ++m_NotMatchedCount;
    for (ClusterSink *S : m_Sinks) S->OnNoHit(Q.Label, Q.L);
  } else {
    ++m_NewClusterCount;
    ++m_TotalClusterCount;
    // The store must hand out the next index, equal to the size of the cluster tables, so that the
    // push_backs below line up with it.
    const unsigned SeedIndex = m_Outcomes->StoreSeed(m_U, Q);
    if (SeedIndex != SIZE(m_ClusterSize))
      AssertFailed("SeedIndex == SIZE(ClusterSize)", "vxcluster", 306);
    m_ClusterSize.push_back(1);
    m_TotalFractId.push_back(0.0f);
    for (ClusterSink *S : m_Sinks) S->OnNewSeed(SeedIndex, Q.Label, Q.L);
  }
}

// Uses a separate, standalone searcher. The records it makes can be replayed later after
// UseRecordedSearches, without touching m_Replay's batch.
void Clusterer::SearchRecorded(std::vector<BatchQuery> &Queries, unsigned n,
                               unsigned ThreadCount) {
  BatchSearcher B;
  B.Init(m_U, ThreadCount);
  B.SearchAll(Queries, n, true);
}

void Clusterer::UseRecordedSearches() {
  // Replays run one at a time, so a single thread is enough.
  m_Replay.Init(m_U, 1);
  m_Outcomes = &m_Replay;
}

// Follows the single-thread path of AddQuery but passes Q along, so Find can replay its record.
void Clusterer::ReplayQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) {
  ++m_SeqCount;
  for (ClusterSink *S : m_Sinks) S->OnQuery(Q.Label.c_str(), Q.L);
  if (m_Progress) m_Progress(GetCounts(), Pos, Read);
  // Q.Search was set by the same length filter.
  if (m_Run.Lengths.Count(Q.L, m_TooShortCount, m_TooLongCount))
    ClusterQuery(QueryRef{Q.Label.c_str(), Q.Seq.data(), Q.L, m_SeqCount - 1, &Q});
}

void Clusterer::LogSummary() const {
  const ClusterRunCounts C = GetCounts();
  Log("\n");
  if (m_TooShortCount > 0 || m_TooLongCount > 0)
    Log("%u seqs < minlen=%u, %u seqs > maxlen=%u\n", m_TooShortCount, m_Run.Lengths.MinLen,
        m_TooLongCount, m_Run.Lengths.MaxLen);
  m_Run.Lengths.ReportSkipped(m_TooShortCount, m_TooLongCount);
  // Runs without a library report only new clusters; runs with one report library and new clusters
  // separately.
  if (!m_Run.WithLib)
    Log("%u seqs, %u clusters, avg size %.1f, avg id %.1f%%\n", m_SeqCount, m_NewClusterCount,
        AvgClusterSize(C), AvgFractIdPct(C));
  else
    Log("%u seqs, %u lib/%u new clusters, avg size %.1f, avg id %.1f%%\n", m_SeqCount,
        m_NumLibSeeds, m_NewClusterCount, AvgClusterSize(C), AvgFractIdPct(C));
  // The percent is taken over all queries, filtered ones included. A nonzero unmatched count
  // implies m_SeqCount is nonzero.
  if (m_NotMatchedCount > 0)
    Log("%u (%.1f%%) not matched\n", m_NotMatchedCount, 100.0 * m_NotMatchedCount / m_SeqCount);
}

ClusterRunCounts Clusterer::GetCounts() const {
  ClusterRunCounts C;
  C.Seqs = m_SeqCount;
  C.LibSeeds = m_NumLibSeeds;
  C.NewSeeds = m_NewClusterCount;
  C.Matched = m_MatchedCount;
  C.NotMatched = m_NotMatchedCount;
  C.TooShort = m_TooShortCount;
  C.TooLong = m_TooLongCount;
  C.SumFractId = m_SumFractId;
  return C;
}

void Clusterer::Finish() {
  LogTimersAndCounters();
  if (m_ThreadCount > 1) {
    // Total is the wall time of all batches, split between the parallel and in-order phases.
    const double Total = m_ParallelSecs + m_CommitSecs;
    Log("Threads %u, batches %u: %.2f s parallel, %.2f s in order (%.1f%% of %.2f s)\n",
        m_ThreadCount, m_Batches.BatchCount(), m_ParallelSecs, m_CommitSecs,
        Total > 0 ? 100.0 * m_CommitSecs / Total : 0.0, Total);
    // On otherwise idle cores the parallel phases would take their processor
    // time shared out over the threads.
    const double Idle = m_CommitCPU + m_ParallelCPU / m_ThreadCount;
    Log("Threads %u, processor time: %.2f s parallel, %.2f s in order (%.1f%% on idle cores)\n",
        m_ThreadCount, m_ParallelCPU, m_CommitCPU, Idle > 0 ? 100.0 * m_CommitCPU / Idle : 0.0);
  }
  // The searches are over: this thread's traceback rows (sized for the
  // longest pair) go before the statistics take memory of their own.
  GetTBBand().Release();
  m_U.LogIndexStats(10);
  if (m_U.Settings().Check.CheckFast) {
    AlnCheckStats Stats = m_U.CheckStats();
    // The check statistics join the aligner's own with those the replays took from the parallel
    // phase.
    Stats.Add(m_Replay.Batcher().m_TakenCheck);
    PWA::LogStats(Stats);
  }
  // Every cluster counted must have a slot in the cluster tables.
  if (m_TotalClusterCount != SIZE(m_ClusterSize))
    AssertFailed("SIZE(ClusterSize) == TotalClusterCount", "vxcluster", 341);
  for (ClusterSink *S : m_Sinks) S->OnEnd();
  // The store is cleared before the summary, which reads only the counters.
  m_U.Clear();
  LogSummary();
}
