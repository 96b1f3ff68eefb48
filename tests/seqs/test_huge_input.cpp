// A FASTA file of 4 GiB or more cannot be indexed in memory; it must be
// refused before it is read, not after gigabytes have been loaded.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "seqs/seqdb.h"

namespace {

void LoadWithLittleMemory(const std::string &Path) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Loading the file first would now fail as out of memory.
  struct rlimit Limit;
  Limit.rlim_cur = Limit.rlim_max = 1u << 30;
  setrlimit(RLIMIT_AS, &Limit);
#endif
  opt_quiet = true;
  SeqDB DB;
  DB.FromFasta(Path);
}

}  // namespace

TEST(HugeInput, SeqDBRefusesFileOver4GiBBeforeReading) {
  const std::string Path = "huge_input_sparse.fa";
  FILE *f = fopen(Path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(">s1\nACGT\n", f);
  fclose(f);
  // Sparse: no disk space is taken for the zeros.
  ASSERT_EQ(truncate(Path.c_str(), (off_t(1) << 32) + 100), 0);
  EXPECT_EXIT(LoadWithLittleMemory(Path), ::testing::ExitedWithCode(1),
              "SeqDB::FromFasta, off_t overflow");
  unlink(Path.c_str());
}
