#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "kit/testkit.h"
#include "records/conversions.h"

namespace {

const char *const OUT_PATH = "conversions_test_gapped.txt";

// The row WriteGappedSeq writes for Letters; the letters sit in a buffer of
// exactly their length, so a read past them is caught by the sanitizers.
std::string Gapped(const char *Letters, const char *Alignment) {
  const unsigned L = unsigned(strlen(Letters));
  std::unique_ptr<byte[]> Seq(new byte[L]);
  memcpy(Seq.get(), Letters, L);
  FILE *f = CreateStdioFile(OUT_PATH);
  WriteGappedSeq(f, Seq.get(), L, Alignment);
  CloseStdioFile(f);
  std::string Row = ReadFile(OUT_PATH);
  unlink(OUT_PATH);
  return Row;
}

}  // namespace

TEST(WriteGappedSeq, WritesTheAlignedRow) {
  struct Row {
    const char *Letters;
    const char *Alignment;
    const char *Expected;
  } Rows[] = {
      {"acgtacgt", "3M2I5M", "ACG--TACGT\n"},
      {"ACGTAC", "2MD3M", "ACgTAC\n"},
      {"ACGT", "I4MI", "-ACGT-\n"},
      {"AcGt", "4D", "acgt\n"},
      {"acgt", "0M3M", "ACGT\n"},  // a count of 0 stands for 1
      {"acgt", "*", "ACGT\n"},
      {"acgt", "?", "ACGT\n"},
      {"acgt", "(4M)", "ACGT\n"},
      {"acgt", "", "ACGT\n"},
      {"acgt", nullptr, "ACGT\n"},
  };
  for (const Row &r : Rows)
    EXPECT_EQ(Gapped(r.Letters, r.Alignment), r.Expected)
        << r.Letters << " " << (r.Alignment ? r.Alignment : "(null)");
}

TEST(WriteGappedSeq, PathThatDoesNotFitIsFatal) {
  struct Row {
    const char *Letters;
    const char *Alignment;
    const char *Message;
  } Rows[] = {
      {"ACGT", "6M", "Seq length 4, compressed L 6 6M"},
      {"ACGT", "2M1000D", "Seq length 4, compressed L 1002 2M1000D"},
      {"ACGT", "2M", "Seq length 4, compressed L 2 2M"},
      {"ACGT", "2MX2M", "Invalid state in path X, compressed 2MX2M"},
  };
  for (const Row &r : Rows) {
    EXPECT_EXIT(Gapped(r.Letters, r.Alignment), ::testing::ExitedWithCode(1), r.Message)
        << r.Alignment;
    // Nothing of the failed row reaches the file.
    EXPECT_EQ(ReadFile(OUT_PATH), "") << r.Alignment;
    unlink(OUT_PATH);
  }
}
