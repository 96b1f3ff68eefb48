/*
 * Checks KimuraDist at three ranges: a closed form for p below 0.75, a table from p = 0.75 to 0.93
 * in steps of 0.001, and 10 beyond it. An identical pair must give negative zero, kept through
 * conversion to float, and table values must never fall as identity drops.
 */
#include "tree/kimura.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct KimuraRow {
  double FractId;
  double Dist;
  const char *What;
};

TEST(KimuraDist, FormulaTableAndSaturation) {
  // The table index is 1000 times p minus 750: identity 0.23 gives p = 0.77 and index 20.
  const KimuraRow Rows[] = {
      {0.9, 0.10758521067993743, "formula, p = 0.1"},
      {0.5, 0.7985076962177716, "formula, p = 0.5"},
      {0.2501, 1.9831863685224116, "formula just below p = 0.75"},
      {0.25, 1.95, "first table entry, p = 0.75"},
      {0.249, 1.96, "second table entry, p = 0.751"},
      {0.23, 2.13, "index 20"},
      {0.21, 2.34, "index 40"},
      {0.19, 2.60, "index 60"},
      {0.17, 2.91, "index 80"},
      {0.2, 2.46, "index 50"},
      {0.15, 3.30, "index 100"},
      {0.13, 3.83, "index 120"},
      {0.11, 4.61, "index 140"},
      {0.1, 5.17, "index 150"},
      {0.09, 5.95, "index 160"},
      {0.071, 9.45, "index 179"},
      {0.07, 9.88, "last table entry, p = 0.93"},
      {0.0699, 10.0, "just beyond the table"},
      {0.0, 10.0, "unaligned pair"},
  };
  for (const KimuraRow &Row : Rows)
    EXPECT_NEAR(KimuraDist(Row.FractId), Row.Dist, 1e-12) << Row.What;
}

TEST(KimuraDist, IdenticalPairIsNegativeZero) {
  double d = KimuraDist(1.0);
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(std::signbit(d));
  EXPECT_TRUE(std::signbit(float(d)));
}

// The table rises with p throughout. It starts below the closed form's
// value next to it (1.95 against 1.98), so only the table range is checked.
TEST(KimuraDist, TableNeverDecreases) {
  // Walks identity down from the first table entry in 0.001 steps to 0.070, the last entry.
  double Prev = KimuraDist(0.25);
  for (int i = 249; i >= 70; --i) {
    double d = KimuraDist(i / 1000.0);
    EXPECT_GE(d, Prev) << "FractId " << i / 1000.0;
    Prev = d;
  }
}

}  // namespace
