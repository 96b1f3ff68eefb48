// The clustering engine's events: each sink gets, for each query in input
// order, the query, its hits and one outcome (none for a query skipped for
// its length), in the order the sinks were added, and the same events at
// every thread count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/clusterer.h"
#include "searchtest.h"

namespace {

// Writes each event, with the sink's name, to a log that several sinks share.
class EventLog : public ClusterSink {
 public:
  EventLog(const char *Name, std::vector<std::string> &Log) : m_Name(Name), m_Log(Log) {}
  void OnStart() override { Add("start"); }
  void OnQuery(const char *Label, unsigned L) override {
    Add(std::string("query ") + Label + " " + std::to_string(L));
  }
  void OnHit(const SearchHit &Hit) override {
    Add(std::string(Hit.FractId == 0.0 ? "reject " : "hit ") + Hit.QueryLabel + " " +
        Hit.TargetLabel);
  }
  void OnMember(const char *Label, unsigned, const SearchHit &Best) override {
    Add(std::string("member ") + Label + " of " + std::to_string(Best.SeedIndex));
  }
  void OnNewSeed(unsigned SeedIndex, const char *Label, unsigned) override {
    Add(std::string("seed ") + Label + " " + std::to_string(SeedIndex));
  }
  void OnNoHit(const char *Label, unsigned) override { Add(std::string("no hit ") + Label); }
  void OnEnd() override { Add("end"); }

 private:
  void Add(const std::string &Event) { m_Log.push_back(m_Name + ": " + Event); }
  std::string m_Name;
  std::vector<std::string> &m_Log;
};

struct Seq {
  std::string Label, Letters;
};

// The events of two sinks over one run.
std::vector<std::string> EventsOfRun(const ClusterSettings &CS, unsigned Threads,
                                     const std::vector<Seq> &Lib, const std::vector<Seq> &Queries) {
  std::vector<std::string> Log;
  EventLog First("1", Log), Second("2", Log);
  Clusterer C;
  C.AddSink(&First);
  C.AddSink(&Second);
  SearchSettings S;
  S.FractId = 0.9;
  S.MaxRejects = 2;
  S.OutputRejects = true;
  C.Init(AlnScoring(), S, CS);
  for (const Seq &s : Lib) C.AddLibSeed(s.Label.c_str(), Bytes(s.Letters), SIZE(s.Letters));
  C.SetThreadCount(Threads);
  C.StartQueries();
  for (const Seq &s : Queries) C.AddQuery(s.Label.c_str(), Bytes(s.Letters), SIZE(s.Letters));
  C.EndQueries();
  C.Finish();
  return Log;
}

// Each event of Events as both sinks get it, one after the other.
std::vector<std::string> Twice(const std::vector<std::string> &Events) {
  std::vector<std::string> Log;
  for (const std::string &e : Events) {
    Log.push_back("1: " + e);
    Log.push_back("2: " + e);
  }
  return Log;
}

}  // namespace

TEST(ClustererEvents, EachQueryItsHitsAndOneOutcomeInInputOrder) {
  SetUpAlphabet(true);
  SeqRandom r(7);
  const std::string A = RandomSeq(r, 400, NucleoLetters);
  const std::string B = RandomSeq(r, 380, NucleoLetters);
  const Seq a{"a", A}, a2{"a2", Mutate(r, A, 2, NucleoLetters)}, b{"b", B};
  // A with every fourth letter changed in its middle (87.5% identical):
  // rejected, then a seed of its own.
  std::string Far = A;
  for (size_t i = 100; i < 300; i += 4) Far[i] = (Far[i] == 'A' ? 'C' : 'A');
  const Seq far{"far", Far};
  const Seq shorter{"short", RandomSeq(r, 60, NucleoLetters)};
  const Seq longer{"long", RandomSeq(r, 700, NucleoLetters)};

  ClusterSettings DeNovo;
  DeNovo.Lengths.MinLen = 100;
  DeNovo.Lengths.MaxLen = 600;
  ClusterSettings LibOnly = DeNovo;
  LibOnly.LibOnly = true;
  LibOnly.WithLib = true;

  struct Row {
    const char *Name;
    const ClusterSettings &CS;
    std::vector<Seq> Lib, Queries;
    std::vector<std::string> Want;
  } Rows[] = {
      {"de novo",
       DeNovo,
       {},
       {a, shorter, a2, far, longer, b},
       {"start", "query a 400", "seed a 0", "query short 60", "query a2 400", "hit a2 a",
        "member a2 of 0", "query far 400", "reject far a", "seed far 1", "query long 700",
        "query b 380", "seed b 2", "end"}},
      {"library only",
       LibOnly,
       {a},
       {a2, shorter, b},
       {"start", "query a2 400", "hit a2 a", "member a2 of 0", "query short 60", "query b 380",
        "no hit b", "end"}},
  };
  for (const Row &Rw : Rows)
    for (unsigned Threads : {1u, 2u})
      EXPECT_EQ(EventsOfRun(Rw.CS, Threads, Rw.Lib, Rw.Queries), Twice(Rw.Want))
          << Rw.Name << ", threads " << Threads;
}

namespace {

// Outcomes from a script instead of a search: a query whose label starts
// with 'm' joins seed 0 at 95%; every call is logged with the query's number.
class ScriptedOutcomes : public QueryOutcomes {
 public:
  explicit ScriptedOutcomes(std::vector<std::string> &Log) : m_Log(Log) {}
  bool Find(Ultra &, const QueryRef &Q, HitSink *, SearchHit &Best) override {
    m_Log.push_back("find " + std::string(Q.Label) + " #" + std::to_string(Q.Number));
    if (Q.Label[0] != 'm') return false;
    Best = SearchHit();
    Best.SeedIndex = 0;
    Best.FractId = 0.95;
    return true;
  }
  unsigned StoreSeed(Ultra &, const QueryRef &Q) override {
    m_Log.push_back("store " + std::string(Q.Label));
    return m_Seeds++;
  }
  unsigned StoreLibSeed(Ultra &, const char *Label, const byte *, unsigned) override {
    m_Log.push_back("store lib " + std::string(Label));
    return m_Seeds++;
  }

 private:
  std::vector<std::string> &m_Log;
  unsigned m_Seeds = 0;
};

}  // namespace

TEST(ClustererEvents, OutcomesAndNewSeedsComeFromTheProviderSet) {
  SetUpAlphabet(true);
  ClusterSettings CS;
  CS.Lengths.MinLen = 3;
  const std::string Letters = "ACGTACGTAC";
  std::vector<std::string> Log;
  EventLog Sink("sink", Log);
  ScriptedOutcomes Script(Log);
  Clusterer C;
  C.AddSink(&Sink);
  SearchSettings S;
  S.FractId = 0.9;
  C.Init(AlnScoring(), S, CS);
  C.SetOutcomes(&Script);
  C.AddLibSeed("lib", Bytes(Letters), 10);
  C.StartQueries();
  // "s" is too short: counted and numbered, never searched.
  for (const char *Label : {"a", "m1", "s", "b", "m2"})
    C.AddQuery(Label, Bytes(Letters), Label[0] == 's' ? 2 : 10);
  C.EndQueries();
  C.Finish();
  const std::vector<std::string> Want = {
      "sink: start",         "store lib lib",        "sink: query a 10",  "find a #0",
      "store a",             "sink: seed a 1",       "sink: query m1 10", "find m1 #1",
      "sink: member m1 of 0", "sink: query s 2",     "sink: query b 10",  "find b #3",
      "store b",             "sink: seed b 2",       "sink: query m2 10", "find m2 #4",
      "sink: member m2 of 0", "sink: end"};
  EXPECT_EQ(Log, Want);
}
