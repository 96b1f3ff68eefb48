// The batch search against one search after another: the same hits in the
// same order, the same seeds and the same counters, whatever the threads and
// the batch size.
#include <cstring>
#include <string>
#include <vector>

#include "frame/threads.h"
#include "search/batchsearch.h"
#include "searchtest.h"

namespace {

struct Event {
  unsigned Query = 0;
  char Kind = 0;  // 'H' hit, 'R' reject, 'S' new seed
  unsigned Seed = 0;
  double FractId = 0.0;
  char Strand = 0;
  std::string Path;
  bool operator==(const Event &e) const {
    return Query == e.Query && Kind == e.Kind && Seed == e.Seed && FractId == e.FractId &&
           Strand == e.Strand && Path == e.Path;
  }
};

std::vector<Event> g_Events;
unsigned g_Query = 0;

bool Record(const SearchHit &h) {
  Event e;
  e.Query = g_Query;
  e.Kind = (h.Path == "?" ? 'R' : 'H');
  e.Seed = h.SeedIndex;
  e.FractId = h.FractId;
  e.Strand = h.Strand;
  e.Path = h.Path;
  g_Events.push_back(e);
  return true;
}
FnHitSink g_Record(Record);

void AddSeedEvent(unsigned Seed) {
  Event e;
  e.Query = g_Query;
  e.Kind = 'S';
  e.Seed = Seed;
  g_Events.push_back(e);
}

struct RunResult {
  std::vector<Event> Events;
  std::vector<double> Counters;
  unsigned Serial = 0;  // alignments the replays made themselves
};

std::vector<double> CountersNow() {
  return std::vector<double>(g_Counters, g_Counters + COUNTER_Count);
}

std::vector<double> Minus(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> d(a.size());
  for (size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return d;
}

void AddLib(Ultra &U, const std::vector<std::string> &Lib) {
  for (size_t i = 0; i < Lib.size(); ++i) {
    const std::string Label = "lib" + std::to_string(i);
    U.AddSeed(Label.c_str(), Bytes(Lib[i]), unsigned(Lib[i].size()));
  }
}

// Greedy clustering one query after another.
RunResult Serial(const SearchSettings &S, const AlnParams &AP, const std::vector<std::string> &Lib,
                 const std::vector<std::string> &Queries) {
  Ultra U;
  U.Init(S, AP);
  AddLib(U, Lib);
  g_Events.clear();
  const std::vector<double> Before = CountersNow();
  std::vector<std::string> Labels;
  for (size_t q = 0; q < Queries.size(); ++q) Labels.push_back("q" + std::to_string(q));
  for (size_t q = 0; q < Queries.size(); ++q) {
    g_Query = unsigned(q);
    SearchHit Best;
    if (!U.Search(Labels[q].c_str(), Bytes(Queries[q]), unsigned(Queries[q].size()), &g_Record,
                  Best))
      AddSeedEvent(U.AddSeed());
  }
  RunResult R;
  R.Counters = Minus(CountersNow(), Before);
  R.Events = g_Events;
  return R;
}

// The same through batches of BatchSize queries over Threads threads.
RunResult Batched(const SearchSettings &S, const AlnParams &AP, const std::vector<std::string> &Lib,
                  const std::vector<std::string> &Queries, unsigned Threads, unsigned BatchSize) {
  Ultra U;
  U.Init(S, AP);
  AddLib(U, Lib);
  BatchSearcher B;
  B.Init(U, Threads);
  g_Events.clear();
  const std::vector<double> Before = CountersNow();
  std::vector<BatchQuery> Batch(BatchSize);
  RunResult R;
  for (size_t First = 0; First < Queries.size(); First += BatchSize) {
    const unsigned n = unsigned(std::min<size_t>(BatchSize, Queries.size() - First));
    for (unsigned i = 0; i < n; ++i) {
      const std::string &Q = Queries[First + i];
      const std::string Label = "q" + std::to_string(First + i);
      Batch[i].Set(Label.c_str(), Bytes(Q), unsigned(Q.size()));
      Batch[i].Search = true;
    }
    B.SearchAll(Batch, n);
    for (unsigned i = 0; i < n; ++i) {
      g_Query = unsigned(First + i);
      SearchHit Best;
      const double Aligned = g_Counters[COUNTER_AlignCurrToSeed];
      const unsigned Recorded = unsigned(Batch[i].Alns.size());
      if (!B.Replay(Batch[i], &g_Record, Best)) AddSeedEvent(B.AddAsSeed(Batch[i]));
      const double Used = g_Counters[COUNTER_AlignCurrToSeed] - Aligned;
      if (Used > Recorded) R.Serial += unsigned(Used) - Recorded;
    }
    B.StoreWords();
  }
  R.Counters = Minus(CountersNow(), Before);
  R.Events = g_Events;
  return R;
}

SearchSettings Settings(double FractId) {
  SearchSettings S;
  S.FractId = FractId;
  S.AH.MinHSPLength = 32;
  S.AH.BandRadius = 16;
  S.AH.MinHSPScore = 1.0;
  S.AH.FractId = FractId;
  return S;
}

void ExpectSame(const RunResult &Want, const RunResult &Got, const std::string &What) {
  ASSERT_EQ(Got.Events.size(), Want.Events.size()) << What;
  for (size_t i = 0; i < Want.Events.size(); ++i)
    ASSERT_TRUE(Got.Events[i] == Want.Events[i])
        << What << ": event " << i << " of query " << Want.Events[i].Query << ", kind "
        << Want.Events[i].Kind << " seed " << Want.Events[i].Seed << " against kind "
        << Got.Events[i].Kind << " seed " << Got.Events[i].Seed;
  for (unsigned c = 0; c < COUNTER_Count; ++c)
    EXPECT_EQ(Got.Counters[c], Want.Counters[c]) << What << ": counter " << CounterToStr(c);
}

class BatchSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { AP = SetUpAlphabet(true); }
  AlnParams AP;
};

// Queries that are all copies of one sequence, in one batch over an empty
// store: the first becomes a seed during the replay, and every later one
// must find it although its parallel search saw no seed at all.
TEST_F(BatchSearchTest, SeedMadeEarlyInTheBatchCatchesLaterQueries) {
  SeqRandom r(41);
  const std::string Base = RandomSeq(r, 400, NucleoLetters);
  std::vector<std::string> Queries;
  for (unsigned i = 0; i < 12; ++i)
    Queries.push_back(i == 0 ? Base : Mutate(r, Base, 1, NucleoLetters));
  const SearchSettings S = Settings(0.9);
  const RunResult Want = Serial(S, AP, {}, Queries);
  const RunResult Got = Batched(S, AP, {}, Queries, 3, 16);
  ExpectSame(Want, Got, "one family");
  unsigned Seeds = 0;
  for (const Event &e : Got.Events) Seeds += (e.Kind == 'S');
  EXPECT_EQ(Seeds, 1u);
  // The first query found nothing in parallel, so each later one was also
  // aligned to it there: the replays align nothing themselves.
  EXPECT_EQ(Got.Serial, 0u);
}

// Families in runs, both strands, and settings that make the order of
// candidates with equal counts and the stops matter: every candidate is
// taken (word-count rejection off), every accept is reported, rejects stop
// the search early, the bump rule is on or off.
TEST_F(BatchSearchTest, SameAsOneSearchAfterAnotherForEverySetting) {
  SeqRandom r(42);
  std::vector<std::string> Lib, Queries;
  for (unsigned f = 0; f < 30; ++f) {
    const std::string Base = RandomSeq(r, 150 + r.Next(250), NucleoLetters);
    if (f % 5 == 0) Lib.push_back(Mutate(r, Base, 3, NucleoLetters));
    const unsigned n = 1 + r.Next(8);
    for (unsigned i = 0; i < n; ++i) {
      std::string s = Mutate(r, Base, r.Next(10), NucleoLetters);
      // Exact copies tie in their counts with the original.
      if (r.Next(4) == 0) s = Base;
      Queries.push_back(s);
    }
  }
  // A few reverse complements for the reverse-strand rows.
  for (unsigned i = 0; i < Queries.size(); i += 7) {
    std::string rc(Queries[i].rbegin(), Queries[i].rend());
    for (char &c : rc) c = (c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A');
    Queries[i] = rc;
  }
  struct Row {
    const char *Name;
    double Id;
    bool WordCountReject, AllHits, OutputRejects, Rev;
    unsigned MaxAccepts, MaxRejects, Bump;
  } Rows[] = {
      {"defaults", 0.9, true, false, false, false, 1, 8, 50},
      {"both strands", 0.9, true, false, false, true, 1, 8, 50},
      {"every candidate, every accept", 0.8, false, true, false, false, 0, 0, 50},
      {"one reject stops", 0.97, true, false, true, true, 1, 1, 50},
      {"two rejects stop, no bump", 0.95, true, true, true, false, 3, 2, 0},
  };
  for (const Row &Rw : Rows) {
    SearchSettings S = Settings(Rw.Id);
    S.WordCountReject = Rw.WordCountReject;
    S.AllHits = Rw.AllHits;
    S.OutputRejects = Rw.OutputRejects;
    S.Rev = Rw.Rev;
    S.MaxAccepts = Rw.MaxAccepts;
    S.MaxRejects = Rw.MaxRejects;
    S.Bump = Rw.Bump;
    for (bool WithLib : {false, true}) {
      const std::vector<std::string> L = WithLib ? Lib : std::vector<std::string>();
      const RunResult Want = Serial(S, AP, L, Queries);
      for (unsigned Threads : {1u, 2u, 3u})
        for (unsigned BatchSize : {5u, 64u})
          ExpectSame(Want, Batched(S, AP, L, Queries, Threads, BatchSize),
                     std::string(Rw.Name) + (WithLib ? " with library" : "") + ", threads " +
                         std::to_string(Threads) + ", batch " + std::to_string(BatchSize));
    }
  }
}

// A query whose own walk accepts a stored seed is taken for no likely seed
// of its batch (its words are not made ready for one), whatever the accept
// limit, none (0) included; a query that accepts nothing is one.
TEST_F(BatchSearchTest, AQueryThatAcceptsIsNoLikelySeedAtEveryAcceptLimit) {
  SeqRandom r(44);
  const std::string Base = RandomSeq(r, 300, NucleoLetters);
  const std::string Near = Mutate(r, Base, 1, NucleoLetters);
  const std::string Other = RandomSeq(r, 300, NucleoLetters);
  for (unsigned MaxAccepts : {0u, 1u, 3u}) {
    SearchSettings S = Settings(0.9);
    S.MaxAccepts = MaxAccepts;
    Ultra U;
    U.Init(S, AP);
    AddLib(U, {Base});
    BatchSearcher B;
    B.Init(U, 2);
    std::vector<BatchQuery> Batch(2);
    Batch[0].Set("near", Bytes(Near), unsigned(Near.size()));
    Batch[1].Set("other", Bytes(Other), unsigned(Other.size()));
    for (BatchQuery &Q : Batch) Q.Search = true;
    B.SearchAll(Batch, 2);
    EXPECT_FALSE(Batch[0].MaySeed) << "maxaccepts " << MaxAccepts;
    EXPECT_TRUE(Batch[1].MaySeed) << "maxaccepts " << MaxAccepts;
  }
}

// A query whose reject limit is reached through a seed made earlier in its
// batch: the parallel search, which did not see that seed, accepted an older
// one that the replay must never reach.
TEST_F(BatchSearchTest, RejectLimitReachedThroughANewSeed) {
  SeqRandom r(43);
  const std::string Q = RandomSeq(r, 300, NucleoLetters);
  auto Change = [](char c) { return c == 'A' ? 'C' : c == 'C' ? 'G' : c == 'G' ? 'T' : 'A'; };
  // Old: one substitution in every 20 letters, 95% identical to Q but
  // sharing few words. New: the last 35 letters changed, sharing most words
  // with Q but below 95% identical.
  std::string Old = Q, New = Q;
  for (size_t i = 10; i < Old.size(); i += 20) Old[i] = Change(Old[i]);
  for (size_t i = 265; i < New.size(); ++i) New[i] = Change(New[i]);
  SearchSettings S = Settings(0.95);
  S.WordCountReject = false;
  S.MaxRejects = 1;
  S.OutputRejects = true;
  const std::vector<std::string> Queries = {New, Q};
  const RunResult Want = Serial(S, AP, {Old}, Queries);
  ExpectSame(Want, Batched(S, AP, {Old}, Queries, 2, 8), "reject limit");
  // One thread: New is a seed of its own, Q rejects it and stops there.
  ASSERT_EQ(Want.Events.size(), 4u);
  EXPECT_EQ(Want.Events[1].Kind, 'S');
  EXPECT_EQ(Want.Events[2].Kind, 'R');
  EXPECT_EQ(Want.Events[2].Seed, 1u);
  EXPECT_EQ(Want.Events[3].Kind, 'S');
}

}  // namespace
