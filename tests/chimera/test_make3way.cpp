// Merging two query-anchored paths into a three-row alignment.
#include <gtest/gtest.h>
#include <string>
#include "chimera/make3way.h"

namespace {

// The returned pointer aims into the string's own buffer, so it stays valid only while that string
// lives unchanged; the const rows below keep their strings alive through each call.
const byte *Bytes(const std::string &s) { return (const byte *)s.c_str(); }

struct Make3WayRow {
  const char *Name;
  std::string Q, A, PathQA, B, PathQB;
  std::string Q3, A3, B3;
};

// In the third row, A inserts T and B inserts GGG after the same query letter C, so the two share
// three columns. The single letter fills the first of them and gaps fill the rest, which gives
// "ACT--GT" against "ACGGGGT".
TEST(Make3Way, HandWorkedTrios) {
  const Make3WayRow Rows[] = {
      {"leading insert in A, inner block of two in B", "ACGT", "TACGT", "IMMMM", "ACGAAT", "MMMIIM",
       "-ACG--T", "TACG--T", "-ACGAAT"},
      {"trailing insert in A, query letter deleted in B", "ACGT", "ACGTGG", "MMMMII", "AGT", "MDMM",
       "ACGT--", "ACGTGG", "A-GT--"},
      {"inserts of one and three at one position: left-aligned", "ACGT", "ACTGT", "MMIMM",
       "ACGGGGT", "MMIIIMM", "AC---GT", "ACT--GT", "ACGGGGT"},
      {"no insertions", "ACGT", "AGGT", "MMMM", "TCGA", "MMMM", "ACGT", "AGGT", "TCGA"},
  };
  // The outputs start non-empty, so a row passes only if Make3Way replaces each string rather than
  // appending to it.
  std::string Q3 = "stale", A3 = "stale", B3 = "stale";
  for (const Make3WayRow &r : Rows) {
    Make3Way(Bytes(r.Q), SIZE(r.Q), Bytes(r.A), SIZE(r.A), r.PathQA.c_str(), Bytes(r.B), SIZE(r.B),
             r.PathQB.c_str(), Q3, A3, B3);
    EXPECT_EQ(Q3, r.Q3) << r.Name;
    EXPECT_EQ(A3, r.A3) << r.Name;
    EXPECT_EQ(B3, r.B3) << r.Name;
  }
}

struct BadPathRow {
  const char *Name;
  std::string A, PathQA, B, PathQB;
  // This is the exact text of the assertion expected to fail; it is matched literally after the
  // prefix.
  const char *Check;
};

// Every row keeps Q = "ACGT" and breaks exactly one rule tying a path to the lengths of the query
// and of A or B.
TEST(Make3WayDeathTest, InconsistentPathsStopWithTheirCheck) {
  const std::string Q = "ACGT";
  const BadPathRow Rows[] = {
      {"letter other than M, D, I", "ACGT", "MMXM", "ACGT", "MMMM", "c == 'I'"},
      {"insert after more query letters than the query has", "ACGTA", "MMMMMI", "ACGT", "MMMM",
       "QPos <= QL"},
      {"path longer than the query", "ACGTA", "MMMMM", "ACGT", "MMMM", "QPos < QL"},
      {"path shorter than the query", "ACG", "MMM", "ACGT", "MMMM", "QPos == QL"},
      {"path needs more letters of A", "ACG", "MMMM", "ACGT", "MMMM", "APos < AL"},
      {"path leaves letters of A", "ACGTT", "MMMM", "ACGT", "MMMM", "APos == AL"},
      {"path needs more letters of B", "ACGT", "MMMM", "ACG", "MMMM", "BPos < BL"},
      {"path leaves letters of B", "ACGT", "MMMM", "ACGTT", "MMMM", "BPos == BL"},
  };
  for (const BadPathRow &r : Rows) {
    std::string Q3, A3, B3;
    // The file name and the escaped parentheses around the line number form a regular expression
    // matched against the child's standard error.
    std::string Pattern = std::string("make3way\\([0-9]+\\) assert failed: ") + r.Check;
    EXPECT_EXIT(Make3Way(Bytes(Q), SIZE(Q), Bytes(r.A), SIZE(r.A), r.PathQA.c_str(), Bytes(r.B),
                         SIZE(r.B), r.PathQB.c_str(), Q3, A3, B3),
                ::testing::ExitedWithCode(1), Pattern)
        << r.Name;
  }
}

}  // namespace
