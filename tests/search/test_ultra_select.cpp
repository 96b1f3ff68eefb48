// The search's sort of candidates against the index sort it replaces.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "search/ultra.h"
#include "searchprobe.h"
#include "searchtest.h"

namespace {

class UltraSelectTest : public ::testing::Test {
 protected:
  void SetUp() override { AP = SetUpAlphabet(true); }
  void TearDown() override { ResetOptionsForTest(); }
  AlnParams AP;
};

TEST_F(UltraSelectTest, CandidatesComeByDecreasingCountThenPosition) {
  SeqRandom r(3);
  Ultra U;
  AlnHeuristics AH;
  U.Init(TestSettings(8, 4, AH, 0.9), AP);
  U.AllocSeedCount(5000);
  for (unsigned n : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u, 4999u}) {
    for (unsigned Spread : {1u, 3u, 50u, 100000u}) {
      std::vector<unsigned> Counts(n);
      for (unsigned i = 0; i < n; ++i) Counts[i] = r.Next(Spread);
      SearchProbe::SetDrawnCounts(U, Counts);
      U.SortCandidates();
      // Equal counts keep their positions' order.
      std::vector<unsigned> Want(n);
      for (unsigned i = 0; i < n; ++i) Want[i] = i;
      std::stable_sort(Want.begin(), Want.end(),
                       [&Counts](unsigned a, unsigned b) { return Counts[a] > Counts[b]; });
      ASSERT_EQ(SearchProbe::Order(U, 0, n), Want)
          << "n " << n << " spread " << Spread;
      // Ordered a prefix at a time, each position gets the same candidate.
      for (unsigned Step : {1u, 7u, 300u}) {
        U.StartCandidateOrder();
        for (unsigned k = 0; k < n; k += Step) {
          const unsigned Need = (k + Step < n ? k + Step : n);
          U.OrderCandidates(Need);
          ASSERT_GE(SearchProbe::OrderReady(U), Need);
          ASSERT_EQ(SearchProbe::Order(U, k, Need),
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
        Tune(U, [&](SearchSettings &Set) { Set.Bump = Bump; });
        U.SetWordCounts();
        bool Known;
        std::vector<unsigned> Listed = SearchProbe::Touched(U, Known);
        FromTouched += Known;
        if (Known && Bump == 0 && T == 1) {
          // Listed: exactly the entries whose counter is set, once each.
          std::sort(Listed.begin(), Listed.end());
          std::vector<unsigned> Set;
          for (unsigned e = 0; e < U.GetEntryCount(); ++e)
            if (SearchProbe::WordCounts(U)[e] != 0) Set.push_back(e);
          ASSERT_EQ(Listed, Set) << "query " << q;
        }
        U.SetHotHits(T);
        const std::vector<unsigned> Hot = SearchProbe::DrawnEntries(U);
        const std::vector<unsigned> Counts = SearchProbe::DrawnCounts(U);
        SearchProbe::ForgetTouched(U);
        U.SetHotHits(T);
        ASSERT_EQ(SearchProbe::DrawnEntries(U), Hot)
            << "query " << q << " bump " << Bump << " T " << T;
        ASSERT_EQ(SearchProbe::DrawnCounts(U), Counts);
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
  Tune(U, [&](SearchSettings &Set) { Set.Bump = 0; });
  for (unsigned n : {0u, 7u, 8u, 9u, 999u}) {
    for (unsigned Spread : {3u, 70000u}) {
      uint16_t *WordCounts = SearchProbe::WordCounts(U);
      for (unsigned i = 0; i < n; ++i) WordCounts[i] = uint16_t(r.Next(Spread));
      if (n > 0) WordCounts[n - 1] = 65535;
      SearchProbe::SetEntryCount(U, n);
      for (unsigned T : {1u, 2u, 32768u, 65535u, 65536u}) {
        SearchProbe::ForgetTouched(U);
        U.SetHotHits(T);
        std::vector<unsigned> Want;
        for (unsigned e = 0; e < n; ++e)
          if (WordCounts[e] >= T) Want.push_back(e);
        ASSERT_EQ(SearchProbe::DrawnEntries(U), Want)
            << "n " << n << " spread " << Spread << " T " << T;
      }
    }
  }
  SearchProbe::SetEntryCount(U, 0);
}

}  // namespace

namespace {

// Distinct words of Seq at step 1.
std::set<unsigned> WordSet(const Windex &WX, const byte *Seq, unsigned L) {
  std::vector<unsigned> Words(L + 1);
  const unsigned n = WX.SeqToWords(Seq, L, 1, Words.data());
  return std::set<unsigned>(Words.begin(), Words.begin() + n);
}

// Every entry's counter is the number of distinct query words among the
// entry's own words, on both strands, whether the minus entry's words are
// listed or found through its plus entry's lists (letters without a
// complement code, soft-masked and U letters, words that are their own
// reverse complement); the logged list lengths are those of an index that
// lists every entry.
TEST_F(UltraSelectTest, CountsOnBothStrandsEqualEachEntrysSharedWords) {
  struct Row {
    const char *Name;
    bool Rev;
    const char *Letters;  // drawn from for point changes
  } Rows[] = {
      {"plus strand only", false, "ACGT"},
      {"both strands, ACGT", true, "ACGT"},
      {"both strands, soft-masked and U", true, "ACGTacgtU"},
      {"both strands, ambiguity codes", true, "ACGTNRY"},
  };
  for (const Row &Rw : Rows) {
    SeqRandom r(17);
    Ultra U;
    AlnHeuristics AH;
    SearchSettings S = TestSettings(5, 4, AH, 0.9);
    S.Rev = Rw.Rev;
    U.Init(S, AP);
    std::vector<std::string> Seqs;
    for (unsigned i = 0; i < 120; ++i) {
      std::string Seq = (i % 6 == 0 ? RandomSeq(r, 40 + r.Next(200), NucleoLetters)
                                     : Mutate(r, Seqs[i - i % 6], 6, NucleoLetters));
      for (unsigned k = r.Next(4); k > 0; --k)
        Seq[r.Next(unsigned(Seq.size()))] = Rw.Letters[r.Next(unsigned(strlen(Rw.Letters)))];
      // ACGTA's reverse complement is TACGT; AACGTT is its own.
      if (i % 10 == 3) Seq += "AACGTTACGTA";
      Seqs.push_back(Seq);
      const std::string Label = "s" + std::to_string(i);
      U.AddSeed(Label.c_str(), Bytes(Seq), unsigned(Seq.size()));
    }
    const bool Ambiguous = (strchr(Rw.Letters, 'N') != nullptr);
    EXPECT_EQ(U.GetMinusListedCount() > 0, Rw.Rev && Ambiguous) << Rw.Name;

    for (unsigned q = 0; q < 30; ++q) {
      std::string Query = Mutate(r, Seqs[r.Next(120)], 5, NucleoLetters);
      if (q % 2 == 1) Query = std::string(Query.rbegin(), Query.rend());
      if (q % 5 == 0) Query[0] = 'N';
      const unsigned L = unsigned(Query.size());
      U.AllocSeqLength(L);
      U.SetQuery("q", Bytes(Query), L);
      U.SetQueryWords(1 + q % 3);
      const std::set<unsigned> QWords(U.GetUniqueWords(),
                                      U.GetUniqueWords() + U.GetUniqueWordCount());
      U.SetWordCounts();
      for (unsigned e = 0; e < U.GetEntryCount(); ++e) {
        unsigned Want = 0;
        for (unsigned w : WordSet(U.GetIndex(), U.GetEntrySeq(e), U.GetEntryLength(e)))
          Want += QWords.count(w);
        ASSERT_EQ(SearchProbe::WordCounts(U)[e], Want) << Rw.Name << ", query " << q << ", entry " << e;
      }
      bool Known;
      std::vector<unsigned> Listed = SearchProbe::Touched(U, Known);
      if (Known) {
        std::sort(Listed.begin(), Listed.end());
        std::vector<unsigned> Set;
        for (unsigned e = 0; e < U.GetEntryCount(); ++e)
          if (SearchProbe::WordCounts(U)[e] != 0) Set.push_back(e);
        ASSERT_EQ(Listed, Set) << Rw.Name << ", query " << q;
      }
    }

    Windex All;
    All.Init(5);
    for (unsigned e = 0; e < U.GetEntryCount(); ++e) {
      const std::set<unsigned> Words = WordSet(U.GetIndex(), U.GetEntrySeq(e), U.GetEntryLength(e));
      const std::vector<unsigned> Unique(Words.begin(), Words.end());
      All.AddWords(e, Unique.data(), unsigned(Unique.size()));
    }
    std::vector<unsigned> Sizes;
    U.GetAllEntryListSizes(Sizes);
    std::vector<unsigned> AllSizes;
    for (unsigned Word = 0; Word < All.GetWordCount(); ++Word) AllSizes.push_back(All.ListSize(Word));
    ASSERT_EQ(Sizes, AllSizes) << Rw.Name;
  }
}

}  // namespace
