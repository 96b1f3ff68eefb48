// The search's sort of candidates against the index sort it replaces.
#include <algorithm>
#include <vector>

#include "search/ultra.h"
#include "searchtest.h"
#include "seqs/sortbylength.h"

namespace {

class UltraSelectTest : public ::testing::Test {
 protected:
  void SetUp() override { AP = SetUpAlphabet(true); }
  void TearDown() override { ResetOptionsForTest(); }
  AlnParams AP;
};

TEST_F(UltraSelectTest, SortMatchesIndexSort) {
  SeqRandom r(3);
  Ultra U;
  AlnHeuristics AH;
  U.Init(TestSettings(8, 4, AH, 0.9), AP);
  U.AllocSeedCount(5000);
  for (unsigned n : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u, 4999u}) {
    for (unsigned Spread : {1u, 3u, 50u, 100000u}) {
      for (unsigned i = 0; i < n; ++i) U.m_HotCounts[i] = r.Next(Spread);
      U.m_HotCount = n;
      U.SortCandidates();
      std::vector<unsigned> Want;
      SortDescending(U.m_HotCounts, n, Want);
      ASSERT_EQ(std::vector<unsigned>(U.m_HotOrder, U.m_HotOrder + n), Want)
          << "n " << n << " spread " << Spread;
      // Ordered a prefix at a time, each position gets the same candidate.
      for (unsigned Step : {1u, 7u, 300u}) {
        U.StartCandidateOrder();
        for (unsigned k = 0; k < n; k += Step) {
          const unsigned Need = (k + Step < n ? k + Step : n);
          U.OrderCandidates(Need);
          ASSERT_GE(U.m_OrderReady, Need);
          ASSERT_EQ(std::vector<unsigned>(U.m_HotOrder + k, U.m_HotOrder + Need),
                    std::vector<unsigned>(Want.begin() + k, Want.begin() + Need))
              << "n " << n << " spread " << Spread << " step " << Step << " at " << k;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The candidates found through the touched counters are those of a scan of
// every counter, with the same counts, for every bump and threshold.
TEST_F(UltraSelectTest, TouchedCountersGiveTheFullScansCandidates) {
  SeqRandom r(11);
  Ultra U;
  AlnHeuristics AH;
  U.Init(TestSettings(10, 4, AH, 0.9), AP);
  std::vector<std::string> Seqs;
  std::vector<std::string> Labels;
  for (unsigned i = 0; i < 400; ++i) {
    // Families of related sequences, so that counts vary.
    Seqs.push_back(i % 4 == 0 ? RandomSeq(r, 150, NucleoLetters)
                              : Mutate(r, Seqs[i - i % 4], 8, NucleoLetters));
    Labels.push_back("s" + std::to_string(i));
    U.AddSeed(Labels.back().c_str(), Bytes(Seqs.back()), unsigned(Seqs.back().size()));
  }
  unsigned FromTouched = 0;
  for (unsigned q = 0; q < 40; ++q) {
    const std::string Query = Mutate(r, Seqs[r.Next(400)], 10, NucleoLetters);
    U.AllocSeqLength(unsigned(Query.size()));
    U.SetQuery("q", Bytes(Query), unsigned(Query.size()));
    U.SetQueryWords(1 + q % 3);
    for (unsigned Bump : {0u, 50u, 90u}) {
      for (unsigned T : {1u, 3u, 10u}) {
        U.m_Settings.Bump = Bump;
        U.SetWordCounts();
        FromTouched += U.m_TouchedKnown;
        if (U.m_TouchedKnown && Bump == 0 && T == 1) {
          // Listed: exactly the entries whose counter is set, once each.
          std::vector<unsigned> Listed(U.m_Touched, U.m_Touched + U.m_TouchedCount);
          std::sort(Listed.begin(), Listed.end());
          std::vector<unsigned> Set;
          for (unsigned e = 0; e < U.m_SeedCount; ++e)
            if (U.m_WordCounts[e] != 0) Set.push_back(e);
          ASSERT_EQ(Listed, Set) << "query " << q;
        }
        U.SetHotHits(T);
        const std::vector<unsigned> Hot(U.m_HotSeeds, U.m_HotSeeds + U.m_HotCount);
        const std::vector<unsigned> Counts(U.m_HotCounts, U.m_HotCounts + U.m_HotCount);
        U.m_TouchedKnown = false;
        U.SetHotHits(T);
        ASSERT_EQ(std::vector<unsigned>(U.m_HotSeeds, U.m_HotSeeds + U.m_HotCount), Hot)
            << "query " << q << " bump " << Bump << " T " << T;
        ASSERT_EQ(std::vector<unsigned>(U.m_HotCounts, U.m_HotCounts + U.m_HotCount), Counts);
      }
    }
  }
  EXPECT_GT(FromTouched, 0u);
}

}  // namespace

namespace {

// The scan of every counter takes exactly the entries at or above the
// threshold, over the whole 16-bit range and at any length.
TEST_F(UltraSelectTest, CounterScanTakesEveryEntryAtTheThreshold) {
  SeqRandom r(5);
  Ultra U;
  AlnHeuristics AH;
  U.Init(TestSettings(8, 4, AH, 0.9), AP);
  U.AllocSeedCount(1000);
  U.m_Settings.Bump = 0;
  for (unsigned n : {0u, 7u, 8u, 9u, 999u}) {
    for (unsigned Spread : {3u, 70000u}) {
      for (unsigned i = 0; i < n; ++i) U.m_WordCounts[i] = uint16_t(r.Next(Spread));
      if (n > 0) U.m_WordCounts[n - 1] = 65535;
      U.m_SeedCount = n;
      for (unsigned T : {1u, 2u, 32768u, 65535u, 65536u}) {
        U.m_TouchedKnown = false;
        U.SetHotHits(T);
        std::vector<unsigned> Want;
        for (unsigned e = 0; e < n; ++e)
          if (U.m_WordCounts[e] >= T) Want.push_back(e);
        ASSERT_EQ(std::vector<unsigned>(U.m_HotSeeds, U.m_HotSeeds + U.m_HotCount), Want)
            << "n " << n << " spread " << Spread << " T " << T;
      }
    }
  }
  U.m_SeedCount = 0;
}

}  // namespace
