// Where the micro-benchmarks find the benchmark inputs (built by the shared
// make-datasets script; bench/run-benchmark builds them when missing): the
// folder named by the environment variable VEXLIN_BENCH_DATA, else
// bench-data/ in the repository, as for bench/run-benchmark.
#pragma once

#include <cstdlib>
#include <string>

inline std::string BenchDataFile(const std::string &Name) {
  const char *Dir = getenv("VEXLIN_BENCH_DATA");
  return std::string(Dir != nullptr && *Dir != 0 ? Dir : VEXLIN_DEFAULT_BENCH_DATA) + "/" + Name;
}
