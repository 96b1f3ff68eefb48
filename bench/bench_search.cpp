// Seed search and fast pairwise alignment on real 16S sequences.
//
// Run: build with -DVEXLIN_BENCH=ON, then build/bench_search.
// Reads 16s_all.fa of the benchmark data (benchdata.h). Seeds are taken at an even
// stride through the file (which is sorted by length), queries from the
// records between them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "align/alnparams.h"
#include "benchdata.h"
#include "frame/myutils.h"
#include "search/ultra.h"
#include "search/wordparams.h"

namespace {

struct Record {
  std::string Label;
  std::string Seq;
};

const std::vector<Record> &AllRecords() {
  static std::vector<Record> Records;
  static bool Loaded = false;
  if (Loaded) return Records;
  Loaded = true;
  std::ifstream f(BenchDataFile("16s_all.fa"));
  std::string Line;
  while (std::getline(f, Line)) {
    if (!Line.empty() && Line[0] == '>')
      Records.push_back({Line.substr(1), ""});
    else if (!Records.empty())
      Records.back().Seq += Line;
  }
  return Records;
}

void SetUpRun() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  ResetOptionsForTest();
  IsNucleoAlphabet = true;
}

AlnHeuristics DefaultHeuristics() {
  AlnHeuristics AH;
  AH.MinHSPLength = opt_hsp;
  AH.BandRadius = opt_band;
  AH.MinHSPScore = opt_hspscore;
  AH.FractId = opt_id;
  return AH;
}

// A store of N seeds taken at an even stride, and the queries between them.
struct Fixture {
  AlnParams AP;
  Ultra U;
  std::vector<const Record *> Queries;
};

Fixture *GetFixture(unsigned N) {
  static std::map<unsigned, std::unique_ptr<Fixture>> Fixtures;
  auto it = Fixtures.find(N);
  if (it != Fixtures.end()) return it->second.get();
  SetUpRun();
  const std::vector<Record> &All = AllRecords();
  if (All.size() < 2 * size_t(N)) return nullptr;
  Fixture *F = new Fixture;
  Fixtures[N].reset(F);
  F->AP.Init(true, AlnScoring());
  SearchSettings Settings;
  Settings.AH = DefaultHeuristics();
  Settings.FractId = opt_id;
  F->U.Init(Settings, F->AP);
  const size_t Stride = All.size() / N;
  for (unsigned i = 0; i < N; ++i) {
    const Record &R = All[i * Stride];
    F->U.AddSeed(R.Label.c_str(), (const byte *)R.Seq.data(), unsigned(R.Seq.size()));
  }
  // 1000 queries spread over the whole length range, none of them a seed.
  const unsigned QueryStride = (N >= 1000 ? N / 1000 : 1);
  for (unsigned i = 0; i < N; i += QueryStride) F->Queries.push_back(&All[i * Stride + Stride / 2]);
  return F;
}

// Word extraction, word counting over every stored entry and candidate
// selection, as a search does them, without the alignments.
void BM_WordCountsAndCandidates(benchmark::State &State) {
  Fixture *F = GetFixture(unsigned(State.range(0)));
  if (F == nullptr) {
    State.SkipWithError("16S data not found (run make-datasets)");
    return;
  }
  Ultra &U = F->U;
  size_t q = 0;
  double Candidates = 0;
  for (auto _ : State) {
    const Record &R = *F->Queries[q++ % F->Queries.size()];
    const unsigned L = unsigned(R.Seq.size());
    U.AllocSeqLength(L);
    U.SetQuery(R.Label.c_str(), (const byte *)R.Seq.data(), L);
    const unsigned MW = MinWords(L, 8, opt_id);
    U.SetQueryWords(MW / 8 > 1 ? MW / 8 : 1);
    U.SetWordCounts();
    U.SetHotHits(MW < 4 ? MW : 4);
    Candidates += U.CandidatesDrawn();
  }
  State.counters["candidates/query"] = Candidates / double(State.iterations());
  State.counters["entries"] = U.GetEntryCount();
}
BENCHMARK(BM_WordCountsAndCandidates)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The whole search with the default options: words, candidates and the
// alignments up to one accept or eight rejects.
void BM_Search(benchmark::State &State) {
  Fixture *F = GetFixture(unsigned(State.range(0)));
  if (F == nullptr) {
    State.SkipWithError("16S data not found (run make-datasets)");
    return;
  }
  size_t q = 0;
  double Found = 0;
  SearchHit Best;
  const double Aligned0 = g_Counters[COUNTER_AlignCurrToSeed];
  for (auto _ : State) {
    const Record &R = *F->Queries[q++ % F->Queries.size()];
    Found += F->U.Search(R.Label.c_str(), (const byte *)R.Seq.data(), unsigned(R.Seq.size()),
                         nullptr, Best);
  }
  State.counters["found"] = Found / double(State.iterations());
  State.counters["aligned/query"] =
      (g_Counters[COUNTER_AlignCurrToSeed] - Aligned0) / double(State.iterations());
}
BENCHMARK(BM_Search)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Similar pairs: each query with the stored seed of most shared words that
// it reaches at 80% or more.
struct Pair {
  const Record *Query;
  unsigned Seed;
};

const std::vector<Pair> &SimilarPairs(Fixture *F) {
  static std::vector<Pair> Pairs;
  if (!Pairs.empty()) return Pairs;
  const SearchSettings Saved = F->U.Settings();
  SearchSettings At80 = Saved;
  At80.FractId = 0.8;
  F->U.Retune(At80);
  SearchHit Best;
  for (const Record *R : F->Queries)
    if (F->U.Search(R->Label.c_str(), (const byte *)R->Seq.data(), unsigned(R->Seq.size()), nullptr,
                    Best))
      Pairs.push_back({R, Best.SeedIndex});
  F->U.Retune(Saved);
  return Pairs;
}

void AlignPairs(benchmark::State &State, const AlnHeuristics &AH) {
  Fixture *F = GetFixture(10000);
  if (F == nullptr) {
    State.SkipWithError("16S data not found (run make-datasets)");
    return;
  }
  const std::vector<Pair> &Pairs = SimilarPairs(F);
  if (Pairs.empty()) {
    State.SkipWithError("no similar pairs");
    return;
  }
  PWA Aligner;
  Aligner.Init(4);
  size_t p = 0;
  double Letters = 0;
  for (auto _ : State) {
    const Pair &P = Pairs[p++ % Pairs.size()];
    const Record &Q = *P.Query;
    Aligner.SetQuery(Q.Label.c_str(), (const byte *)Q.Seq.data(), unsigned(Q.Seq.size()));
    Aligner.SetTarget(F->U.GetSeedLabel(P.Seed), F->U.GetSeedSeq(P.Seed),
                      F->U.GetSeedLength(P.Seed));
    benchmark::DoNotOptimize(Aligner.Align(F->AP, AH));
    Letters += Q.Seq.size();
  }
  State.counters["pairs"] = double(Pairs.size());
  State.counters["query letters"] = Letters / double(State.iterations());
}

// HSPs joined by banded dynamic programming (the default).
void BM_PWA_Align(benchmark::State &State) {
  AlnHeuristics AH = DefaultHeuristics();
  AH.FractId = 0.0;  // align every pair to the end
  AlignPairs(State, AH);
}
BENCHMARK(BM_PWA_Align)->Unit(benchmark::kMicrosecond);

// HSP finding alone: the query's index, the target's words and the scan.
void BM_GetHSPs(benchmark::State &State) {
  Fixture *F = GetFixture(10000);
  if (F == nullptr) {
    State.SkipWithError("16S data not found (run make-datasets)");
    return;
  }
  const std::vector<Pair> &Pairs = SimilarPairs(F);
  HSPFinder HF;
  HF.Init(4);
  HSPList HSPs;
  const AlnHeuristics AH = DefaultHeuristics();
  size_t p = 0;
  double Count = 0;
  for (auto _ : State) {
    const Pair &P = Pairs[p++ % Pairs.size()];
    const Record &Q = *P.Query;
    HF.SetA(Q.Label.c_str(), (const byte *)Q.Seq.data(), unsigned(Q.Seq.size()));
    HF.SetB(F->U.GetSeedLabel(P.Seed), F->U.GetSeedSeq(P.Seed), F->U.GetSeedLength(P.Seed));
    benchmark::DoNotOptimize(HF.GetHSPs(F->AP, AH, HSPs));
    Count += double(HSPs.size());
  }
  State.counters["HSPs/pair"] = Count / double(State.iterations());
}
BENCHMARK(BM_GetHSPs)->Unit(benchmark::kMicrosecond);

// The same pairs by the banded aligner alone, for comparison.
void BM_WholePairBanded(benchmark::State &State) {
  AlnHeuristics AH;
  AH.BandRadius = opt_band;
  AlignPairs(State, AH);
}
BENCHMARK(BM_WholePairBanded)->Unit(benchmark::kMicrosecond);

}  // namespace
