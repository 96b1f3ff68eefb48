// Writing cluster records: H lines with their compressed alignments, S and C
// lines, as the clustering driver writes them, to a real file in /tmp.
//
// Run: build with -DVEXLIN_BENCH=ON, then build/bench_records (or
// bench/run-benchmark micro for every micro-benchmark).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "frame/myutils.h"
#include "search/searchhit.h"
#include "records/vxfile.h"

namespace {

// A 16S-like alignment path: long runs of M broken by short gaps.
std::string MakePath(unsigned Length) {
  std::string Path;
  unsigned i = 0;
  while (Path.size() < Length) {
    Path.append(40 + (i * 37) % 200, 'M');
    Path.append(1 + i % 3, (i % 2) ? 'D' : 'I');
    ++i;
  }
  Path.resize(Length);
  return Path;
}

std::string TempName() { return "/tmp/vx_bench_records_" + std::to_string(getpid()) + ".vx"; }

void BM_WriteHits(benchmark::State &State) {
  ResetOptionsForTest();
  const std::string Path = MakePath(unsigned(State.range(0)));
  const std::string QueryLabel = "gi|123456789:1-1500 Escherichia coli K-12 [R=16S] [B/A]";
  const std::string TargetLabel = "gi|987654321:2-1501 Salmonella enterica [R=16S] [B/A]";
  SearchHit Hit;
  Hit.QueryLabel = QueryLabel.c_str();
  Hit.TargetLabel = TargetLabel.c_str();
  Hit.QueryLength = unsigned(State.range(0));
  Hit.TargetLength = Hit.QueryLength;
  Hit.Strand = '+';
  Hit.FractId = 0.987;
  Hit.Path = Path;
  const std::string FileName = TempName();
  VXFile VX;
  VX.Create(FileName, 0.9, "vexlin");
  unsigned n = 0;
  for (auto _ : State) {
    Hit.SeedIndex = n++;
    VX.WriteHit(Hit);
  }
  VX.Close();
  remove(FileName.c_str());
  State.SetItemsProcessed(int64_t(State.iterations()));
}
BENCHMARK(BM_WriteHits)->Arg(300)->Arg(1500);

void BM_WriteSeedsAndClusters(benchmark::State &State) {
  ResetOptionsForTest();
  const std::string Label = "gi|5835792:1106-2668 Erinaceus europaeus [R=LSU] [MT=Euth]";
  const std::string FileName = TempName();
  VXFile VX;
  VX.Create(FileName, 0.9, "vexlin");
  unsigned n = 0;
  for (auto _ : State) {
    VX.WriteNewSeed(n, 1400 + n % 200, Label.c_str());
    VX.WriteNewCluster(n, 1 + n % 3, Label.c_str(), 0.973);
    ++n;
  }
  VX.Close();
  remove(FileName.c_str());
  State.SetItemsProcessed(int64_t(State.iterations()) * 2);
}
BENCHMARK(BM_WriteSeedsAndClusters);

}  // namespace
