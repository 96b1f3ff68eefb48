// The search's sort of candidates against the index sort it replaces.
#include <algorithm>
#include <vector>

#include "search/ultra.h"
#include "searchtest.h"
#include "seqs/sortbylength.h"

namespace {

// Checks that Ultra::SortCandidates leaves in m_HotOrder the same order of the first m_HotCount
// entries of m_HotCounts that SortDescending gives, for many sizes and value spreads drawn from a
// fixed random seed.
class UltraSelectTest : public ::testing::Test {
 protected:
  void SetUp() override { AP = SetUpAlphabet(true); }
  void TearDown() override { ResetOptionsForTest(); }
  AlnParams AP;
};

TEST_F(UltraSelectTest, SortMatchesIndexSort) {
  TestRandom r(3);
  Ultra U;
  AlnHeuristics AH;
  U.Init(8, 4, AP, AH, 0.9);
  U.AllocSeedCount(5000);
  // The sizes cover none, one, either side of 16, and the full 5000 allocated; small spreads make
  // many equal counts, so the order of ties must match too.
  for (unsigned n : {0u, 1u, 2u, 15u, 16u, 17u, 100u, 1000u, 4999u}) {
    for (unsigned Spread : {1u, 3u, 50u, 100000u}) {
      for (unsigned i = 0; i < n; ++i) U.m_HotCounts[i] = r.Next(Spread);
      U.m_HotCount = n;
      U.SortCandidates();
      std::vector<unsigned> Want;
      SortDescending(U.m_HotCounts, n, Want);
      ASSERT_EQ(std::vector<unsigned>(U.m_HotOrder, U.m_HotOrder + n), Want)
          << "n " << n << " spread " << Spread;
    }
  }
}

}  // namespace
