// Chimera scoring: one trio (three-way alignment, votes, cross-over, score)
// and the all-pairs choice over a query's candidates, on 1,500-letter
// sequences with about 10% differences between the parents.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "chimera/tandor2.h"
#include "chimera/votesupport.h"
#include "seqs/randseqs.h"

namespace {

// B is A with every tenth letter, from position 0, replaced by the next letter of ACGT, so for L =
// 1,500 it differs at 150 places. Q takes A's first half and B's second, a chimera crossing over
// at L / 2 = 750. Path is L letters of M, which fits because all three sequences have length L.
struct TrioData {
  std::string Q, A, B, Path;
  TrioData(unsigned L, unsigned Seed) {
    SeqRandom Rng(Seed);
    A = RandomSeq(Rng, L, NucleoLetters);
    B = A;
    for (unsigned i = 0; i < L; i += 10) B[i] = "ACGT"[(std::string("ACGT").find(A[i]) + 1) % 4];
    Q = A.substr(0, L / 2) + B.substr(L / 2);
    Path.assign(L, 'M');
  }
};

void BM_AlignTrio(benchmark::State &State) {
  ResetOptionsForTest();
  // range(0) is the sequence length set by Arg(1500), and the seed is 1.
  TrioData d(unsigned(State.range(0)), 1);
  ChimeraHit Hit;
  for (auto _ : State) {
    AlignTrio("q", (const byte *)d.Q.c_str(), SIZE(d.Q), "a", (const byte *)d.A.c_str(), SIZE(d.A),
              d.Path.c_str(), "b", (const byte *)d.B.c_str(), SIZE(d.B), d.Path.c_str(), 90.0,
              ChimeSettings(), Hit);
    benchmark::DoNotOptimize(Hit.H);
  }
  // Counting query letters as items makes the reported rate letters per second.
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AlignTrio)->Arg(1500);

// Twenty candidates: 190 trios per query.
void BM_SearchParentPairs(benchmark::State &State) {
  ResetOptionsForTest();
  std::vector<TrioData> Data;
  // Seeds 100 to 109 give ten independent trios, and each contributes its A and its B as
  // candidates.
  for (unsigned i = 0; i < 10; ++i) Data.emplace_back(1500, 100 + i);
  ChimeCandidates Cands;
  for (unsigned i = 0; i < 10; ++i)
    for (const std::string *s : {&Data[i].A, &Data[i].B}) {
      // Labels run c0, c1, and so on by the count so far. PSeqs points into Data's strings, so
      // Data must stay alive and unresized while Cands is used.
      Cands.PLabels.push_back("c" + std::to_string(Cands.PLabels.size()));
      Cands.PSeqs.push_back((const byte *)s->c_str());
      Cands.PLs.push_back(SIZE(*s));
      Cands.Paths.push_back(Data[i].Path);
    }
  // The query is the chimera of the first trio, so its true parents are candidates c0 and c1.
  const std::string &Q = Data[0].Q;
  ChimeraHit Hit;
  for (auto _ : State) {
    SearchParentPairs(ChimeSettings(), ChimeOutputs(), 90.0, "q", (const byte *)Q.c_str(), SIZE(Q),
                      Cands, Hit);
    benchmark::DoNotOptimize(Hit.H);
  }
}
BENCHMARK(BM_SearchParentPairs);

void BM_VoteSupport(benchmark::State &State) {
  unsigned i = 0;
  for (auto _ : State) {
    // The first argument cycles 0 to 199, and the second steps every 200 iterations through 0 to
    // 49, so 10,000 combinations repeat in turn.
    benchmark::DoNotOptimize(VoteSupport(i % 200, (i / 200) % 50, 16.0));
    ++i;
  }
}
BENCHMARK(BM_VoteSupport);

}  // namespace
