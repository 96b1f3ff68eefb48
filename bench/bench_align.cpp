// Speed of the production aligners on realistic pairs: 1,500-letter
// nucleotide sequences about 90% identical and 400-letter proteins, whole
// rectangle and band of radius 16. Reports DP cells per second (the band
// counts only the cells it visits). With the 16S set of the benchmark data
// (benchdata.h), also real 16S pairs.
#include "align/dp.h"
#include "frame/myutils.h"
#include "seqs/randseqs.h"
#include "seqs/seqdb.h"
#include "benchdata.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct PairSet {
  std::vector<std::string> A, B;
};

// Eight random pairs, each B a relative of its A with about Pct% of the
// letters changed.
PairSet MakePairs(bool Nucleo, unsigned L, unsigned Pct) {
  const char *Alpha = Nucleo ? NucleoLetters : AminoLetters;
  SeqRandom Rng(Nucleo ? 1 : 2);
  PairSet P;
  for (unsigned k = 0; k < 8; ++k) {
    P.A.push_back(RandomSeq(Rng, L, Alpha));
    P.B.push_back(Mutate(Rng, P.A.back(), Pct, Alpha));
  }
  return P;
}

const AlnParams &Params(bool Nucleo) {
  static AlnParams Nuc, Amino;
  static bool Done = false;
  if (!Done) {
    Amino.Init(false, AlnScoring());
    Nuc.Init(true, AlnScoring());
    Done = true;
  }
  return Nucleo ? Nuc : Amino;
}

SegPair Pair(const PairSet &P, size_t k) {
  return MakeWholeSegPair("A", (const byte *)P.A[k].c_str(), unsigned(P.A[k].size()), "B",
                          (const byte *)P.B[k].c_str(), unsigned(P.B[k].size()));
}

double BandCells(const SegPair &SP, unsigned Radius) {
  unsigned Lo, Hi;
  GetBandDiags(SP.SA, SP.SB, Radius, Lo, Hi);
  const DiagBox Box(SP.SA, SP.SB, Lo, Hi);
  double n = 0;
  for (unsigned i = 0; i < SP.SA; ++i) {
    unsigned Startj, Endj;
    Box.GetRange_j(i, Startj, Endj);
    n += Endj - Startj;
  }
  return n;
}

// Radius 0 aligns the whole rectangle.
void Run(benchmark::State &State, const PairSet &P, bool Nucleo, unsigned Radius) {
  const AlnParams &AP = Params(Nucleo);
  double Cells = 0;
  double Ids = 0;
  size_t k = 0;
  for (auto _ : State) {
    const SegPair SP = Pair(P, k);
    const char *Path = Radius == 0 ? ViterbiFast(SP, AP) : ViterbiFastBand(SP, AP, Radius);
    benchmark::DoNotOptimize(Path);
    Cells += Radius == 0 ? double(SP.SA) * SP.SB : BandCells(SP, Radius);
    Ids += GetFractIdGivenPath(SP.SeqA, SP.SeqB, Path, 0);
    k = (k + 1) % P.A.size();
  }
  State.counters["cells/s"] = benchmark::Counter(Cells, benchmark::Counter::kIsRate);
  State.counters["id"] = benchmark::Counter(Ids / double(State.iterations()));
}

const PairSet &Nuc1500() {
  static PairSet P = MakePairs(true, 1500, 10);
  return P;
}

const PairSet &Prot400() {
  static PairSet P = MakePairs(false, 400, 30);
  return P;
}

// Distinct 8-mers of a sequence, sorted.
std::vector<uint64_t> Words(const byte *Seq, unsigned L) {
  std::vector<uint64_t> w;
  for (unsigned k = 0; k + 8 <= L; ++k) {
    uint64_t x = 0;
    for (unsigned i = 0; i < 8; ++i) x = (x << 8) | Seq[k + i];
    w.push_back(x);
  }
  std::sort(w.begin(), w.end());
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return w;
}

size_t Shared(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b) {
  size_t n = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] < b[j])
      ++i;
    else if (b[j] < a[i])
      ++j;
    else {
      ++n;
      ++i;
      ++j;
    }
  }
  return n;
}

// Real 16S pairs from the benchmark set, when it is there: each of the
// first eight sequences with the one of the next 500 that shares most
// 8-mers with it, as a clustering run would align them.
const PairSet &Real16S() {
  static PairSet P;
  static bool Done = false;
  if (Done) return P;
  Done = true;
  const std::string FileName = BenchDataFile("16s_5k.fa");
  struct stat st;
  if (stat(FileName.c_str(), &st) != 0) return P;
  opt_quiet = true;
  static SeqDB DB;
  DB.FromFasta(FileName);
  const unsigned N = std::min(DB.GetSeqCount(), 508u);
  std::vector<std::vector<uint64_t>> W;
  for (unsigned k = 0; k < N; ++k) W.push_back(Words(DB.GetSeq(k), DB.GetSeqLength(k)));
  for (unsigned q = 0; q < 8 && q + 8 < N; ++q) {
    unsigned Best = 8;
    for (unsigned t = 8; t < N; ++t)
      if (Shared(W[q], W[t]) > Shared(W[q], W[Best])) Best = t;
    P.A.emplace_back((const char *)DB.GetSeq(q), DB.GetSeqLength(q));
    P.B.emplace_back((const char *)DB.GetSeq(Best), DB.GetSeqLength(Best));
  }
  return P;
}

void BM_ViterbiFast_Nuc1500(benchmark::State &S) { Run(S, Nuc1500(), true, 0); }
void BM_ViterbiFastBand_Nuc1500_R16(benchmark::State &S) { Run(S, Nuc1500(), true, 16); }
void BM_ViterbiFast_Prot400(benchmark::State &S) { Run(S, Prot400(), false, 0); }
void BM_ViterbiFastBand_Prot400_R16(benchmark::State &S) { Run(S, Prot400(), false, 16); }

void BM_ViterbiFastBand_16S_R16(benchmark::State &S) {
  const PairSet &P = Real16S();
  if (P.A.empty()) {
    S.SkipWithError("16S benchmark data not found");
    return;
  }
  Run(S, P, true, 16);
}

// The same pairs through each fill the processor offers: the float fill,
// the 32-bit fill, the 16-bit fill in 256-bit and in 512-bit registers
// (where the processor has them; otherwise the next narrower one runs).
void RunFill(benchmark::State &S, const PairSet &P, bool Nucleo, unsigned Radius) {
  const int Fill = int(S.range(0));
  g_ViterbiIntKernel = (Fill != 0);
  g_ViterbiInt16Kernel = (Fill >= 2);
  g_ViterbiAVX512 = (Fill == 3);
  Run(S, P, Nucleo, Radius);
  g_ViterbiIntKernel = true;
  g_ViterbiInt16Kernel = true;
  g_ViterbiAVX512 = true;
  S.SetLabel(Fill == 0 ? "float" : Fill == 1 ? "int32" : Fill == 2 ? "int16x16" : "int16x32");
}

void BM_Fill_Nuc1500(benchmark::State &S) { RunFill(S, Nuc1500(), true, 0); }
void BM_Fill_Prot400_R16(benchmark::State &S) { RunFill(S, Prot400(), false, 16); }
// A 400-letter protein against one of 3,000 letters: the band spans the rectangle.
void BM_Fill_Prot400x3000_R16(benchmark::State &S) {
  static PairSet P;
  if (P.A.empty()) {
    const PairSet &Q = Prot400();
    SeqRandom Rng(4);
    for (size_t k = 0; k < Q.A.size(); ++k) {
      P.A.push_back(Q.A[k]);
      P.B.push_back(RandomSeq(Rng, 1300, AminoLetters) + Q.B[k] +
                    RandomSeq(Rng, 1300, AminoLetters));
    }
  }
  RunFill(S, P, false, 16);
}

BENCHMARK(BM_Fill_Nuc1500)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill_Prot400_R16)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill_Prot400x3000_R16)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViterbiFast_Nuc1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViterbiFastBand_Nuc1500_R16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViterbiFast_Prot400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViterbiFastBand_Prot400_R16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViterbiFastBand_16S_R16)->Unit(benchmark::kMicrosecond);

}  // namespace
