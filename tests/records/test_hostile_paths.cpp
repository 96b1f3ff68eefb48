// Compressed paths from damaged or hostile record files: counts of billions
// must fail on the compressed text, before any memory is taken for them.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "align/comppath.h"
#include "records/conversions.h"

namespace {

// In the child of a death test: caps the address space at 1 GiB so that an
// attempt to expand a path of billions of columns fails with "Out of memory"
// instead of the expected message. The sanitizers reserve far more address
// space up front, so their builds keep the check of the message only.
void CapMemory() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  struct rlimit Limit = {1u << 30, 1u << 30};
  setrlimit(RLIMIT_AS, &Limit);
#endif
}

void Gapped(const char *Letters, const char *Alignment) {
  CapMemory();
  FILE *f = fopen("/dev/null", "w");
  WriteGappedSeq(f, (const byte *)Letters, 4, Alignment);
  fclose(f);
}

}  // namespace

TEST(HostilePaths, HugeCountsFailBeforeExpanding) {
  struct Row {
    const char *Alignment;
    const char *Message;
  } Rows[] = {
      {"4000000000M", "Seq length 4, compressed L 4000000000 4000000000M"},
      {"2M4000000000D", "Seq length 4, compressed L 4000000002 2M4000000000D"},
      {"4000000000I2M", "Seq length 4, compressed L 2 4000000000I2M"},
      {"3000000000I2MX", "Invalid state in path X, compressed 3000000000I2MX"},
      {"4294967295I4294967295I4M", "ExpandPath, path too long"},
  };
  for (const Row &r : Rows)
    EXPECT_EXIT(Gapped("ACGT", r.Alignment), ::testing::ExitedWithCode(1), r.Message)
        << r.Alignment;
}

TEST(HostilePaths, ExpandPathRefusesTooLongPathFirst) {
  std::string Path;
  EXPECT_EXIT((CapMemory(), ExpandPath("4294967295M4294967295M", Path)),
              ::testing::ExitedWithCode(1), "ExpandPath, path too long");
  EXPECT_EXIT((CapMemory(), ExpandPath("2M4294967295M", Path)), ::testing::ExitedWithCode(1),
              "ExpandPath, path too long");
}
