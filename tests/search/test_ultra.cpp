/*
 * Tests of Ultra: each builds an Ultra with Init, fills its store through AddSeed (often via
 * AddAll), adjusts settings with Tune, then calls Search and checks the hits, the Best hit and how
 * far the global counter COUNTER_AlignCurrToSeed moved. Hits reach the test through the g_Record
 * sink, which appends to g_Hits and answers with g_Answer; the fixture's SetUp resets both and
 * picks the nucleotide alphabet. SearchProbe reads and sets internal state such as per-entry word
 * counts and drawn candidates, so rule tests can run without real sequences. Init must come before
 * AddSeed, Tune or Search.
 */
#include <algorithm>
#include <climits>

#include "search/ultra.h"
#include "searchprobe.h"
#include "searchtest.h"

namespace {

// Heuristics shared by every nucleotide test; the amino test sets the same four values by hand.
AlnHeuristics DefaultHeuristics() {
  AlnHeuristics AH;
  AH.MinHSPLength = 32;
  AH.BandRadius = 16;
  AH.MinHSPScore = 1.0;
  AH.FractId = 0.9;
  return AH;
}

// Every hit the callback sees, in order.
std::vector<SearchHit> g_Hits;
// What Record returns to the search. Only the --allhits test sets it to false, to check that a
// false answer ends the search at once.
bool g_Answer = true;
// Appends every hit in call order, so tests can check both how many hits were reported and their
// sequence.
bool Record(const SearchHit &Hit) {
  g_Hits.push_back(Hit);
  return g_Answer;
}
// Passed to Search by address; tests that ignore the reported hits pass nullptr instead.
FnHitSink g_Record(Record);

struct Store {
  std::vector<std::string> Labels;
  std::vector<std::string> Seqs;
};

// A nucleotide store of the given sequences, labelled s0, s1, ...
void AddAll(Ultra &U, Store &S) {
  for (size_t i = 0; i < S.Seqs.size(); ++i) {
    // Labels are added only at positions the caller left empty, so a Store with preset labels (as
    // in the Self test) keeps them, and afterwards S.Labels[i] names seed i.
    if (S.Labels.size() <= i) S.Labels.push_back("s" + std::to_string(i));
    U.AddSeed(S.Labels[i].c_str(), Bytes(S.Seqs[i]), unsigned(S.Seqs[i].size()));
  }
}

std::string RevComp(const std::string &s) {
  std::string r(s.rbegin(), s.rend());
  // Only A, C, G and T are expected here; any other letter, T included, becomes A.
  for (char &c : r) c = (c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A');
  return r;
}

class UltraTest : public ::testing::Test {
 protected:
  // Clears the global sink state so hits or a false answer from an earlier test cannot leak into
  // this one.
  void SetUp() override {
    AP = SetUpAlphabet(true);
    g_Hits.clear();
    g_Answer = true;
  }
  AlnParams AP;
};

// Each row sets the entries' word counts directly, then checks which entries SetHotHits(T) draws
// for a given Bump. For example, with counts {3, 0, 4, 9} and T = 4, only entries 2 and 3 reach 4,
// giving Hot {2, 3}.
TEST_F(UltraTest, BumpRuleExamples) {
  struct Row {
    const char *Name;
    unsigned T, Bump;
    std::vector<uint16_t> Counts;
    std::vector<unsigned> Hot;  // candidate entries, in entry order
  } Rows[] = {
      {"new maximum too high to raise", 4, 50, {10, 30, 12}, {0, 1, 2}},
      {"raised between old threshold and maximum", 4, 50, {20, 25, 11}, {0, 1}},
      {"below the threshold from the start", 4, 50, {3, 0, 4, 9}, {2, 3}},
      {"bump off keeps every entry at T", 4, 0, {20, 25, 11, 3}, {0, 1, 2}},
      {"T of 0 takes every entry", 0, 50, {0, 25, 0, 1}, {0, 1, 2, 3}},
      {"taken entries stay", 2, 50, {2, 30, 40, 10, 19}, {0, 1, 2}},
      {"threshold never passes the old maximum", 2, 50, {2, 8, 40, 3, 19}, {0, 1, 2, 3, 4}},
  };
  for (const Row &r : Rows) {
    Ultra U;
    U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
    U.AllocSeedCount(unsigned(r.Counts.size()));
    // Makes the store report Counts.size() entries even though none were added, so the counts
    // alone drive the selection.
    SearchProbe::SetEntryCount(U, unsigned(r.Counts.size()));
    std::copy(r.Counts.begin(), r.Counts.end(), SearchProbe::WordCounts(U));
    Tune(U, [&](SearchSettings &Set) { Set.Bump = r.Bump; });
    U.SetHotHits(r.T);
    EXPECT_EQ(SearchProbe::DrawnEntries(U), r.Hot) << r.Name;
    // Tried in decreasing order of count.
    unsigned Entry, Count, Before = ~0u;
    // CandidateInOrder returns false once every drawn candidate has been visited.
    for (unsigned i = 0; U.CandidateInOrder(i, Entry, Count); ++i) {
      EXPECT_GE(Before, Count) << r.Name;
      Before = Count;
    }
    // Resets the forced entry count before U is destroyed, because those entries were never really
    // added.
    SearchProbe::SetEntryCount(U, 0);
  }
}

TEST_F(UltraTest, NoSeedsNoAlignment) {
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  SearchHit Best;
  // The counter is global and cumulative, so every test compares a difference rather than an
  // absolute value.
  const double Aligned = g_Counters[COUNTER_AlignCurrToSeed];
  EXPECT_FALSE(U.Search("q", Bytes("ACGTACGTACGTAAAC"), 16, &g_Record, Best));
  EXPECT_EQ(g_Counters[COUNTER_AlignCurrToSeed], Aligned);
  EXPECT_TRUE(g_Hits.empty());
}

TEST_F(UltraTest, ZeroThresholdAlignsEveryEntryWithoutLimits) {
  SeqRandom r(21);
  Store S;
  for (unsigned i = 0; i < 7; ++i) S.Seqs.push_back(RandomSeq(r, 80, NucleoLetters));
  S.Seqs.push_back("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");  // shares no word
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  AddAll(U, S);
  // With word-count rejection off and both limits at 0, no entry is filtered out and the search
  // never stops early. The expected 8 alignments are therefore the 7 random seeds plus the poly-C
  // one.
  Tune(U, [&](SearchSettings &Set) {
    Set.WordCountReject = false;
    Set.MaxAccepts = 0;
    Set.MaxRejects = 0;
  });
  SearchHit Best;
  const double Aligned = g_Counters[COUNTER_AlignCurrToSeed];
  const std::string Q = RandomSeq(r, 80, NucleoLetters);
  U.Search("q", Bytes(Q), 80, nullptr, Best);
  EXPECT_EQ(g_Counters[COUNTER_AlignCurrToSeed] - Aligned, 8.0);
}

TEST_F(UltraTest, AcceptAndRejectLimitsStopTheSearch) {
  SeqRandom r(22);
  Store S;
  const std::string Q = RandomSeq(r, 300, NucleoLetters);
  for (unsigned i = 0; i < 6; ++i)
    S.Seqs.push_back(Mutate(r, Q, 33, NucleoLetters));  // far below 90%
  for (unsigned i = 0; i < 3; ++i) S.Seqs.push_back(Mutate(r, Q, 1, NucleoLetters));  // near copies
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  AddAll(U, S);
  // Every entry is a candidate.
  Tune(U, [&](SearchSettings &Set) { Set.WordCountReject = false; });
  // The near copies share the most words, so they are tried first.
  struct Row {
    unsigned MaxAccepts, MaxRejects, Aligned;
  } Rows[] = {{1, 1, 1}, {0, 0, 9}, {2, 0, 2}, {0, 2, 5}, {0, 1, 4}, {3, 8, 3}};
  for (const Row &Rw : Rows) {
    Tune(U, [&](SearchSettings &Set) {
      Set.MaxAccepts = Rw.MaxAccepts;
      Set.MaxRejects = Rw.MaxRejects;
    });
    SearchHit Best;
    const double Before = g_Counters[COUNTER_AlignCurrToSeed];
    ASSERT_TRUE(U.Search("q", Bytes(Q), 300, nullptr, Best));
    EXPECT_EQ(g_Counters[COUNTER_AlignCurrToSeed] - Before, double(Rw.Aligned))
        << "accepts " << Rw.MaxAccepts << ", rejects " << Rw.MaxRejects;
    // The near copies are seeds 6 to 8, and one of them must be the best hit.
    EXPECT_GE(Best.SeedIndex, 6u);
  }
}

TEST_F(UltraTest, LaterEqualIdentityBecomesTheBestHit) {
  SeqRandom r(23);
  const std::string Q = RandomSeq(r, 200, NucleoLetters);
  Store S;
  S.Seqs = {Q, Q, Q};
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  AddAll(U, S);
  Tune(U, [&](SearchSettings &Set) {
    // AllHits with no accept limit reports all three identical seeds. Best must match the last one
    // reported, so a later hit of equal identity replaces an earlier one.
    Set.AllHits = true;
    Set.MaxAccepts = 0;
  });
  SearchHit Best;
  ASSERT_TRUE(U.Search("q", Bytes(Q), 200, &g_Record, Best));
  ASSERT_EQ(g_Hits.size(), 3u);
  EXPECT_EQ(Best.SeedIndex, g_Hits.back().SeedIndex);
  EXPECT_EQ(Best.FractId, 1.0);
  // 200 identical letters give a path of 200 'M' columns.
  EXPECT_EQ(Best.Path, std::string(200, 'M'));
  EXPECT_STREQ(Best.TargetLabel, ("s" + std::to_string(Best.SeedIndex)).c_str());
}

TEST_F(UltraTest, CallbackSeesTheBestOnceOrEveryAcceptAndRejects) {
  SeqRandom r(24);
  const std::string Q = RandomSeq(r, 300, NucleoLetters);
  Store S;
  S.Seqs = {Mutate(r, Q, 33, NucleoLetters), Q, Mutate(r, Q, 33, NucleoLetters)};
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  AddAll(U, S);
  Tune(U, [&](SearchSettings &Set) {
    Set.WordCountReject = false;
    Set.MaxAccepts = 0;
    Set.MaxRejects = 0;
  });
  SearchHit Best;

  ASSERT_TRUE(U.Search("q", Bytes(Q), 300, &g_Record, Best));
  ASSERT_EQ(g_Hits.size(), 1u);  // the best only, after the search
  EXPECT_EQ(g_Hits[0].SeedIndex, 1u);
  EXPECT_STREQ(g_Hits[0].QueryLabel, "q");
  EXPECT_EQ(g_Hits[0].QueryLength, 300u);
  EXPECT_EQ(g_Hits[0].TargetLength, 300u);
  EXPECT_EQ(g_Hits[0].Strand, '+');

  g_Hits.clear();
  // OutputRejects adds one report per reject as it happens. A reject is recognisable by its path
  // "?" and identity 0.
  Tune(U, [&](SearchSettings &Set) { Set.OutputRejects = true; });
  ASSERT_TRUE(U.Search("q", Bytes(Q), 300, &g_Record, Best));
  ASSERT_EQ(g_Hits.size(), 3u);  // two rejects as they come, then the best
  unsigned Rejects = 0;
  for (const SearchHit &h : g_Hits)
    if (h.Path == "?") {
      ++Rejects;
      EXPECT_EQ(h.FractId, 0.0);
      EXPECT_NE(h.SeedIndex, 1u);
    }
  EXPECT_EQ(Rejects, 2u);
  EXPECT_EQ(g_Hits.back().SeedIndex, 1u);

  // With --allhits a callback that answers false stops at once, and that
  // accept is neither counted nor kept.
  g_Hits.clear();
  Tune(U, [&](SearchSettings &Set) {
    Set.OutputRejects = false;
    Set.AllHits = true;
  });
  g_Answer = false;
  // Untouched must come back with a null TargetLabel, which shows that the accept refused by the
  // callback was never stored into Best.
  SearchHit Untouched;
  EXPECT_FALSE(U.Search("q", Bytes(Q), 300, &g_Record, Untouched));
  EXPECT_EQ(g_Hits.size(), 1u);
  EXPECT_EQ(Untouched.TargetLabel, nullptr);
}

TEST_F(UltraTest, SelfSkipsTheSeedWithTheQuerysLabelWithoutCountingIt) {
  SeqRandom r(25);
  const std::string Q = RandomSeq(r, 200, NucleoLetters);
  Store S;
  S.Labels = {"q", "other"};
  S.Seqs = {Q, Mutate(r, Q, 1, NucleoLetters)};
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  AddAll(U, S);
  // With MaxRejects 1, if skipping seed 0 were counted as a reject, the search would stop before
  // it ever reached seed 1.
  Tune(U, [&](SearchSettings &Set) { Set.MaxRejects = 1; });
  SearchHit Best;
  ASSERT_TRUE(U.Search("q", Bytes(Q), 200, nullptr, Best));
  EXPECT_EQ(Best.SeedIndex, 0u);
  Tune(U, [&](SearchSettings &Set) { Set.Self = true; });
  ASSERT_TRUE(U.Search("q", Bytes(Q), 200, nullptr, Best));
  EXPECT_EQ(Best.SeedIndex, 1u);
  EXPECT_STREQ(Best.TargetLabel, "other");
}

TEST_F(UltraTest, ReverseStrandHitsReportThePlusSeedIndex) {
  SeqRandom r(26);
  Store S;
  for (unsigned i = 0; i < 4; ++i) S.Seqs.push_back(RandomSeq(r, 250, NucleoLetters));
  Ultra U;
  SearchSettings Both = TestSettings(8, 4, DefaultHeuristics(), 0.9);
  Both.Rev = true;
  U.Init(Both, AP);
  AddAll(U, S);
  // With Rev each seed gives two entries, a plus entry 2i and a minus entry 2i+1, while seed-level
  // getters still count 4 seeds.
  EXPECT_EQ(U.GetEntryCount(), 8u);
  EXPECT_EQ(U.GetSeedIndexCount(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_STREQ(U.GetSeedLabel(i), S.Labels[i].c_str());
    EXPECT_EQ(U.GetSeedLength(i), 250u);
    EXPECT_EQ(std::string((const char *)U.GetSeedSeq(i), 250), S.Seqs[i]);
    EXPECT_EQ(U.GetEntryLabel(2 * i + 1), U.GetEntryLabel(2 * i));  // one shared copy
  }
  SearchHit Best;
  const std::string Minus = RevComp(S.Seqs[2]);
  ASSERT_TRUE(U.Search("q", Bytes(Minus), 250, nullptr, Best));
  EXPECT_EQ(Best.SeedIndex, 2u);
  EXPECT_EQ(Best.Strand, '-');
  // For a minus-strand hit, TargetSeq is the reverse complement of the stored seed, which here
  // equals the query letter for letter.
  EXPECT_EQ(std::string((const char *)Best.TargetSeq, 250), Minus);
  EXPECT_EQ(Best.FractId, 1.0);
  ASSERT_TRUE(U.Search("q", Bytes(S.Seqs[3]), 250, nullptr, Best));
  EXPECT_EQ(Best.SeedIndex, 3u);
  EXPECT_EQ(Best.Strand, '+');

  // A query that found nothing becomes seed 4, on both strands.
  const std::string New = RandomSeq(r, 250, NucleoLetters);
  EXPECT_FALSE(U.Search("new", Bytes(New), 250, nullptr, Best));
  // AddSeed() with no arguments stores the last query and returns its new seed index.
  EXPECT_EQ(U.AddSeed(), 4u);
  ASSERT_TRUE(U.Search("q", Bytes(RevComp(New)), 250, nullptr, Best));
  EXPECT_EQ(Best.SeedIndex, 4u);
  EXPECT_EQ(Best.Strand, '-');
}

TEST_F(UltraTest, SearchAfterSteppedWordsAddsTheQueryWithAllItsWords) {
  SeqRandom r(27);
  const std::string Q = RandomSeq(r, 1200, NucleoLetters);
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.97), AP);
  SearchHit Best;
  EXPECT_FALSE(U.Search("q", Bytes(Q), 1200, nullptr, Best));
  // At identity 0.97 over 1200 letters the search samples words with a step above 1. AddSeed must
  // still index every word of the query, so each of its unique words lists seed 0 exactly once.
  EXPECT_GT(SearchProbe::Step(U), 1u);  // MinWords 912 / 8
  EXPECT_EQ(U.AddSeed(), 0u);
  unsigned All[1200], Unique[1200];
  const unsigned n = U.GetIndex().SeqToWords(Bytes(Q), 1200, 1, All);
  // A zeroed mark buffer, one byte per possible word, is passed to GetUniqueWords.
  std::vector<byte> Marks(U.GetIndex().GetWordCount(), 0);
  const unsigned u = U.GetIndex().GetUniqueWords(All, n, Unique, Marks.data());
  for (unsigned i = 0; i < u; ++i) {
    const unsigned Word = Unique[i];
    ASSERT_EQ(U.GetIndex().ListSize(Word), 1u) << "word " << i;
    EXPECT_EQ(U.GetIndex().GetSeed(Word, 0), 0u);
  }
  ASSERT_TRUE(U.Search("q2", Bytes(Q), 1200, nullptr, Best));
  EXPECT_STREQ(Best.TargetLabel, "q");
}

// Word counts are 16-bit. The long seed has more than 65535 unique 10-letter words, so its count
// must stop at 65535 instead of wrapping. The short seed is a prefix of Long, so all of its words
// are among the query words and its count equals ShortWords.
TEST_F(UltraTest, WordCountsSaturateInsteadOfWrapping) {
  SeqRandom r(28);
  const std::string Long = RandomSeq(r, 90000, NucleoLetters);
  Ultra U;
  U.Init(TestSettings(10, 4, DefaultHeuristics(), 0.9), AP);
  U.AddSeed("short", Bytes(Long), 100);
  const unsigned ShortWords = U.GetUniqueWordCount();
  // The query words are now those of the long seed.
  U.AddSeed("long", Bytes(Long), 90000);
  ASSERT_GT(U.GetUniqueWordCount(), 65535u);
  U.SetWordCounts();
  EXPECT_EQ(SearchProbe::WordCounts(U)[0], ShortWords);
  EXPECT_EQ(SearchProbe::WordCounts(U)[1], 65535u);
}

TEST_F(UltraTest, StoreGrowthPolicies) {
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  Tune(U, [&](SearchSettings &Set) { Set.LogMemGrows = true; });
  LogCapture Cap;
  U.AllocSeedCount(1);
  // The first request already reserves 100000 entries, so asking for 100000 afterwards causes no
  // growth and no log line. Asking for 100001 grows the store to 150001, and the existing label
  // must survive that growth.
  EXPECT_EQ(SearchProbe::EntryCapacity(U), 100000u);
  U.AllocSeedCount(100000);
  EXPECT_EQ(SearchProbe::EntryCapacity(U), 100000u);
  U.AddSeed("first", Bytes("ACGTACGTAC"), 10);
  U.AllocSeedCount(100001);
  EXPECT_EQ(SearchProbe::EntryCapacity(U), 150001u);
  EXPECT_STREQ(U.GetSeedLabel(0), "first");
  U.AllocSeqLength(10);
  // In both calls the sequence buffer ends up 1024 letters larger than requested (10 → 1034, 2000
  // → 3024), and each growth logs the new size.
  EXPECT_EQ(SearchProbe::SeqCapacity(U), 1034u);
  U.AllocSeqLength(2000);
  EXPECT_EQ(SearchProbe::SeqCapacity(U), 3024u);
  EXPECT_EQ(Cap.Text(),
            "Ultra::AllocSeedCount(100000)\n"
            "Ultra::AllocSeqLength(1034)\n"
            "Ultra::AllocSeedCount(150001)\n"
            "Ultra::AllocSeqLength(3024)\n");
}

TEST_F(UltraTest, SoftMaskedCopyOfASeedIsAccepted) {
  SeqRandom r(29);
  const std::string Seed = RandomSeq(r, 400, NucleoLetters);
  std::string Masked = Seed;
  // A fully lower-case (soft-masked) copy must still match the upper-case seed at full identity.
  for (char &c : Masked) c = char(tolower(c));
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  U.AddSeed("seed", Bytes(Seed), 400);
  SearchHit Best;
  ASSERT_TRUE(U.Search("masked", Bytes(Masked), 400, nullptr, Best));
  EXPECT_EQ(Best.FractId, 1.0);
}

TEST_F(UltraTest, SeedIndexOutOfRangeIsAnAssertion) {
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  U.AddSeed("a", Bytes("ACGTACGTAC"), 10);
  EXPECT_EXIT(U.GetSeedLabel(1), ::testing::ExitedWithCode(1),
              "ultra\\([0-9]+\\) assert failed: SeedIndex < m_SeedCount");
  Ultra R;
  SearchSettings Both = TestSettings(8, 4, DefaultHeuristics(), 0.9);
  Both.Rev = true;
  R.Init(Both, AP);
  R.AddSeed("a", Bytes("ACGTACGTAC"), 10);
  EXPECT_EXIT(R.GetSeedLength(1), ::testing::ExitedWithCode(1),
              "ultra\\([0-9]+\\) assert failed: SeedIndex\\*2 < m_SeedCount");
  EXPECT_EXIT(R.GetSeedSeq(3000000000u), ::testing::ExitedWithCode(1),
              "SeedIndex\\*2 < m_SeedCount");
}

TEST_F(UltraTest, RetuningKeepsWhatShapedTheStore) {
  Ultra U;
  U.Init(TestSettings(8, 4, DefaultHeuristics(), 0.9), AP);
  U.AddSeed("a", Bytes("ACGTACGTACGTACGTACGT"), 20);
  // What a search reads each time may change.
  Tune(U, [](SearchSettings &Set) {
    Set.FractId = 0.5;
    Set.MaxAccepts = 3;
  });
  EXPECT_EQ(U.Settings().FractId, 0.5);
  EXPECT_EQ(U.Settings().MaxAccepts, 3u);
  struct Row {
    const char *Name;
    void (*Change)(SearchSettings &);
    const char *Message;
  } Rows[] = {
      {"word length", [](SearchSettings &S) { S.WordLength = 9; }, "Settings.WordLength =="},
      {"HSP word length", [](SearchSettings &S) { S.HSPWordLength = 5; },
       "Settings.HSPWordLength =="},
      {"strands", [](SearchSettings &S) { S.Rev = true; }, "Settings.Rev =="},
  };
  for (const Row &r : Rows)
    EXPECT_EXIT(Tune(U, r.Change), ::testing::ExitedWithCode(1), r.Message) << r.Name;
}

}  // namespace

namespace {

TEST(UltraAmino, ProteinHitsCarryNoStrand) {
  AlnParams AP = SetUpAlphabet(false);
  AlnHeuristics AH;
  AH.MinHSPLength = 32;
  AH.BandRadius = 16;
  AH.MinHSPScore = 1.0;
  AH.FractId = 0.9;
  SeqRandom r(31);
  const char *Amino = "ACDEFGHIKLMNPQRSTVWY";
  const std::string P1 = RandomSeq(r, 200, Amino);
  const std::string P2 = RandomSeq(r, 220, Amino);
  Ultra U;
  // Protein words here are 5 letters long, and there is no reverse strand, so hits carry the
  // strand '.'.
  U.Init(TestSettings(5, 3, AH, 0.9), AP);
  U.AddSeed("p1", Bytes(P1), 200);
  U.AddSeed("p2", Bytes(P2), 220);
  SearchHit Best;
  std::string Q = P2;
  // Changing W to Y, or any other letter to W, guarantees exactly one substitution, so 219 of 220
  // columns match. The mismatch still counts as an 'M' column in the path.
  Q[100] = (Q[100] == 'W' ? 'Y' : 'W');
  ASSERT_TRUE(U.Search("q", Bytes(Q), 220, nullptr, Best));
  EXPECT_EQ(Best.SeedIndex, 1u);
  EXPECT_EQ(Best.Strand, '.');
  EXPECT_NEAR(Best.FractId, 219.0 / 220.0, 1e-12);
  EXPECT_EQ(Best.Path, std::string(220, 'M'));
  // The alphabet tables are global, so the nucleotide ones are restored for the tests that run
  // after this one.
  SetUpAlphabet(true);
}

}  // namespace
