// FASTA reading speed: the streaming reader and the in-memory set over
// generated files (about 64 MB each, 16S-like lengths), one with letters
// wrapped at 80 per line and CR-free, one with each sequence on one line;
// and the index sort over the lengths of a large set.
#include "frame/myutils.h"
#include "seqs/randseqs.h"
#include "seqs/seqdb.h"
#include "seqs/sfasta.h"
#include "seqs/sortbylength.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The record count fixes the file size, and with it the bytes each iteration reports as processed.
const unsigned RECORD_COUNT = 42000;

// Writes the generated file once per process; removed at exit.
std::string MakeFile(unsigned LineLength) {
  // The random_device suffix keeps runs sharing the temporary folder from writing to the same file
  // name.
  const std::string FileName =
      (std::filesystem::temp_directory_path() / ("bench_fasta_" + std::to_string(LineLength) + "_" +
                                                 std::to_string(std::random_device()()) + ".fa"))
          .string();
  // Both files use the fixed seed 1, so they hold the same headers and letters and differ only in
  // their line breaks.
  SeqRandom Rng(1);
  FILE *f = fopen(FileName.c_str(), "wb");
  for (unsigned i = 0; i < RECORD_COUNT; ++i) {
    const unsigned L = 1200 + Rng.Next(400);
    const std::string Seq = RandomSeq(Rng, L, NucleoLetters);
    fprintf(f, ">NR_%06u.1 Bacterium sp. strain %u 16S ribosomal RNA, partial sequence\n", i,
            Rng.Next(100000));
    // With LineLength 80 a 1,234-letter sequence gives fifteen full lines and one of 34 letters.
    // With 1 << 20 each sequence fits on one line.
    for (unsigned Pos = 0; Pos < L; Pos += LineLength) {
      const unsigned n = (L - Pos < LineLength ? L - Pos : LineLength);
      fwrite(Seq.data() + Pos, 1, n, f);
      fputc('\n', f);
    }
  }
  fclose(f);
  // The exit handler is registered once, on the first file. It reads the static list at exit, so
  // it also removes every name added later.
  static std::vector<std::string> ToRemove;
  if (ToRemove.empty())
    atexit([] {
      for (const std::string &Name : ToRemove) remove(Name.c_str());
    });
  ToRemove.push_back(FileName);
  return FileName;
}

const std::string &WrappedFile() {
  // The static makes each file generated once, on first use, and shared by the SFasta and SeqDB
  // benchmarks.
  static const std::string Name = MakeFile(80);
  return Name;
}

const std::string &OneLineFile() {
  static const std::string Name = MakeFile(1u << 20);
  return Name;
}

void ReadWithSFasta(benchmark::State &State, const std::string &FileName) {
  // The file size is taken once, outside the timed loop, and each pass counts as that many bytes.
  const uint64 Bytes = std::filesystem::file_size(FileName);
  SFasta SF;
  for (auto _ : State) {
    // Reopening on each iteration makes every pass read the whole file from its start.
    SF.Open(FileName);
    uint64 Letters = 0;
    while (const byte *Seq = SF.GetNextSeq()) {
      benchmark::DoNotOptimize(Seq);
      Letters += SF.GetSeqLength();
    }
    benchmark::DoNotOptimize(Letters);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes));
}

void ReadWithSeqDB(benchmark::State &State, const std::string &FileName) {
  opt_quiet = true;
  const uint64 Bytes = std::filesystem::file_size(FileName);
  for (auto _ : State) {
    // A new SeqDB on each iteration, so every pass also includes building and freeing the
    // in-memory set.
    SeqDB DB;
    DB.FromFasta(FileName);
    benchmark::DoNotOptimize(DB.GetSeqCount());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes));
}

void BM_SFasta_Wrapped80(benchmark::State &State) { ReadWithSFasta(State, WrappedFile()); }
void BM_SFasta_OneLine(benchmark::State &State) { ReadWithSFasta(State, OneLineFile()); }
void BM_SeqDB_Wrapped80(benchmark::State &State) { ReadWithSeqDB(State, WrappedFile()); }
void BM_SeqDB_OneLine(benchmark::State &State) { ReadWithSeqDB(State, OneLineFile()); }

// 220,000 lengths, as many as a full 16S reference set.
void BM_SortDescending(benchmark::State &State) {
  std::mt19937 Rng(2);
  std::vector<unsigned> Keys(220000);
  // 220,000 keys over 1,000 values from 1,000 to 1,999 give many ties for the sort.
  for (unsigned &k : Keys) k = 1000 + Rng() % 1000;
  std::vector<unsigned> Order;
  for (auto _ : State) {
    // Keys is never changed, so every pass sorts the same input; Order is reused from the previous
    // pass.
    SortDescending(Keys, Order);
    benchmark::DoNotOptimize(Order.data());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Keys.size()));
}

}  // namespace

BENCHMARK(BM_SFasta_Wrapped80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SFasta_OneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeqDB_Wrapped80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeqDB_OneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDescending)->Unit(benchmark::kMillisecond);
