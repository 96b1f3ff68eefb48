// Candidates by levels against the count of every list: the same candidates
// with the same counts in the same order, and the same hits.
#include <fstream>
#include <string>
#include <vector>

#include "search/ultra.h"
#include "searchprobe.h"
#include "searchtest.h"

namespace {

class LevelsTest : public ::testing::Test {
 protected:
  void SetUp() override { AP = SetUpAlphabet(true); }
  void TearDown() override { ResetOptionsForTest(); }
  AlnParams AP;
};

struct Drawn {
  std::vector<unsigned> Entries;
  std::vector<unsigned> Counts;
};

// Every candidate of the current query in trial order, all counted first.
Drawn FullOrder(Ultra &U, unsigned MinCount) {
  U.SetWordCounts();
  U.SetHotHits(MinCount);
  U.SortCandidates();
  Drawn d;
  unsigned Entry, Count;
  for (unsigned i = 0; i < U.CandidatesDrawn() && U.CandidateInOrder(i, Entry, Count); ++i) {
    d.Entries.push_back(Entry);
    d.Counts.push_back(Count);
  }
  return d;
}

// The same drawn a candidate at a time, as a walk draws them.
Drawn LevelOrder(Ultra &U, unsigned MinCount, bool &UsedLevels) {
  U.FindCandidates(MinCount);
  UsedLevels = SearchProbe::CountedByLevels(U);
  Drawn d;
  unsigned Entry, Count;
  for (unsigned i = 0; U.CandidateInOrder(i, Entry, Count); ++i) {
    d.Entries.push_back(Entry);
    d.Counts.push_back(Count);
  }
  return d;
}

// Families of related sequences with exact copies among them (ties), some
// with a letter outside ACGT (their minus strands are listed), and their
// labels.
void MakeSet(SeqRandom &r, unsigned n, unsigned L, std::vector<std::string> &Seqs) {
  for (unsigned i = 0; i < n; ++i) {
    std::string s;
    if (i % 8 == 0)
      s = RandomSeq(r, L, "ACGT");
    else if (i % 8 == 5)
      s = Seqs[i - 1];  // a copy
    else
      s = Mutate(r, Seqs[i - i % 8], 2 + 3 * (i % 8), "ACGT");
    if (i % 16 == 3 && !s.empty()) s[s.size() / 2] = 'N';
    Seqs.push_back(s);
  }
}

// The same candidates, counts and order, for every threshold, bump and word
// step, with and without minus strands; the stores keep bits for most words
// so that levels are used. The last query is longer than the counters hold.
TEST_F(LevelsTest, LevelsDrawTheFullCountsCandidatesInOrder) {
  for (bool Rev : {false, true}) {
    SeqRandom r(Rev ? 21 : 20);
    AlnHeuristics AH;
    SearchSettings S = TestSettings(5, 4, AH, 0.9);
    S.Rev = Rev;
    Ultra U;
    U.SetDenseRule(16, 8);
    U.Init(S, AP);
    std::vector<std::string> Seqs;
    MakeSet(r, 240, 180, Seqs);
    for (unsigned i = 0; i < Seqs.size(); ++i) {
      const std::string Label = "s" + std::to_string(i);
      U.AddSeed(Label.c_str(), Bytes(Seqs[i]), unsigned(Seqs[i].size()));
    }
    unsigned ByLevel = 0;
    for (unsigned q = 0; q < 30; ++q) {
      const std::string Query = Mutate(r, Seqs[r.Next(unsigned(Seqs.size()))], 3 * (q % 5), "ACGT");
      U.AllocSeqLength(unsigned(Query.size()));
      U.SetQuery("q", Bytes(Query), unsigned(Query.size()));
      for (unsigned Bump : {0u, 50u, 90u}) {
        for (unsigned MinCount : {1u, 4u, 12u, 40u, 100u}) {
          for (unsigned Step : {1u, 3u}) {
            Tune(U, [&](SearchSettings &Set) { Set.Bump = Bump; });
            U.SetQueryWords(Step, false);
            const Drawn Want = FullOrder(U, MinCount);
            unsigned BumpMin, BumpMax;
            U.GetBumpScan(BumpMin, BumpMax);
            bool Used = false;
            const Drawn Got = LevelOrder(U, MinCount, Used);
            ByLevel += Used;
            const std::string Where = "rev " + std::to_string(Rev) + " query " +
                                      std::to_string(q) + " bump " + std::to_string(Bump) +
                                      " min " + std::to_string(MinCount) + " step " +
                                      std::to_string(Step);
            ASSERT_EQ(Got.Entries, Want.Entries) << Where;
            ASSERT_EQ(Got.Counts, Want.Counts) << Where;
            if (Bump != 0 && !Want.Entries.empty()) {
              // Drawn to the end, the rule stands where the full scan left it.
              unsigned LevelMin, LevelMax;
              U.GetBumpScan(LevelMin, LevelMax);
              EXPECT_EQ(LevelMin, BumpMin) << Where;
              EXPECT_EQ(LevelMax, BumpMax) << Where;
            }
          }
        }
      }
    }
    EXPECT_GT(ByLevel, 100u) << "rev " << Rev;
  }
}

// Counts near the counters' limit: a query with 65,535 distinct words or
// fewer is drawn by levels, one with more is counted whole (its counts stop
// at the limit); both as the full count.
TEST_F(LevelsTest, CountsAtTheCountersLimit) {
  SeqRandom r(8);
  AlnHeuristics AH;
  Ultra U;
  U.SetDenseRule(2, 2);
  U.Init(TestSettings(10, 4, AH, 0.9), AP);
  const std::string Long = RandomSeq(r, 70000, "ACGT");
  const std::string Short = Long.substr(0, 60000);
  for (const std::string &s : {Long, Short, Long, Mutate(r, Short, 5, "ACGT")})
    U.AddSeed("s", Bytes(s), unsigned(s.size()));
  for (const std::string &Query : {Short, Long}) {
    U.AllocSeqLength(unsigned(Query.size()));
    U.SetQuery("q", Bytes(Query), unsigned(Query.size()));
    U.SetQueryWords(1, false);
    const Drawn Want = FullOrder(U, 3);
    bool Used = false;
    const Drawn Got = LevelOrder(U, 3, Used);
    EXPECT_EQ(Used, U.GetUniqueWordCount() <= 0xffffu) << Query.size();
    ASSERT_EQ(Got.Entries, Want.Entries) << Query.size();
    ASSERT_EQ(Got.Counts, Want.Counts) << Query.size();
    ASSERT_FALSE(Want.Counts.empty());
  }
}

// Whole searches on the bundled amplicons, each of its sequences against a
// store of all of them, with the stops of a default run, with every hit
// reported and no stops, and with minus strands: the same hits in the same
// order with the bits as without.
TEST_F(LevelsTest, SearchesReportTheSameHitsWithBits) {
  std::vector<std::string> Seqs;
  {
    std::ifstream In(VX_EXAMPLES "/amplicons.fa");
    ASSERT_TRUE(In.good());
    std::string Line;
    while (std::getline(In, Line)) {
      if (Line.empty()) continue;
      if (Line[0] == '>')
        Seqs.emplace_back();
      else
        Seqs.back() += Line;
    }
  }
  ASSERT_GT(Seqs.size(), 100u);
  static std::vector<std::string> *Hits;
  FnHitSink Collect([](const SearchHit &h) {
    Hits->push_back(std::string(h.TargetLabel) + h.Strand + std::to_string(h.FractId) + h.Path);
    return true;
  });
  struct Case {
    bool AllHits;
    unsigned MaxAccepts, MaxRejects;
    bool Rev;
    double Id;
  };
  for (const Case &c : {Case{false, 1, 8, false, 0.97}, Case{true, 0, 0, false, 0.9},
                        Case{true, 4, 16, true, 0.8}, Case{false, 1, 8, true, 0.7}}) {
    std::vector<std::string> Runs[2];
    for (unsigned Bits = 0; Bits < 2; ++Bits) {
      AlnHeuristics AH;
      SearchSettings S = TestSettings(8, 4, AH, c.Id);
      S.AllHits = c.AllHits;
      S.MaxAccepts = c.MaxAccepts;
      S.MaxRejects = c.MaxRejects;
      S.Rev = c.Rev;
      Ultra U;
      U.SetDenseRule(8, (Bits == 1 ? 4 : 0));
      U.Init(S, AP);
      for (unsigned i = 0; i < Seqs.size(); ++i) {
        const std::string Label = "a" + std::to_string(i);
        U.AddSeed(Label.c_str(), Bytes(Seqs[i]), unsigned(Seqs[i].size()));
      }
      EXPECT_EQ(U.GetIndex().GetDenseBytes() > 0.0, Bits == 1);
      Hits = &Runs[Bits];
      for (const std::string &Query : Seqs) {
        SearchHit Best;
        Hits->push_back(U.Search("q", Bytes(Query), unsigned(Query.size()), &Collect, Best) ? "+"
                                                                                            : "-");
      }
    }
    EXPECT_EQ(Runs[1], Runs[0]) << "allhits " << c.AllHits << " rev " << c.Rev << " id " << c.Id;
    EXPECT_GT(Runs[0].size(), Seqs.size());
  }
}

}  // namespace
