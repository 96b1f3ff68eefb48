// The order of a de novo search by abundance: the queries taken, the parents
// each one has, and the batches that may be searched at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "chimera/parentorder.h"

namespace {

// Runs the order over Sizes with Verdict(input index) as the finding on each
// query; returns, per input index, the parents it had when searched, and
// the batches as (Begin, End).
void RunOrder(const std::vector<uint64> &Sizes, double Ratio, unsigned MaxCount,
              const std::vector<bool> &Chimeric, std::vector<std::set<unsigned>> &ParentsOf,
              std::vector<std::pair<unsigned, unsigned>> &Batches,
              std::vector<unsigned> &Order) {
  ParentOrder PO;
  PO.Init(Sizes, Ratio);
  Order = PO.GetOrder();
  ParentsOf.assign(Sizes.size(), {});
  Batches.clear();
  std::set<unsigned> Parents;
  std::vector<unsigned> NewParents;
  unsigned Begin = 0, End = 0;
  while (PO.NextBatch(MaxCount, NewParents, Begin, End)) {
    Parents.insert(NewParents.begin(), NewParents.end());
    Batches.emplace_back(Begin, End);
    // Verdicts from the last query of the batch back: any order is allowed.
    for (unsigned Pos = End; Pos-- > Begin;) {
      ParentsOf[Order[Pos]] = Parents;
      PO.SetVerdict(Pos, Chimeric[Order[Pos]]);
    }
  }
}

TEST(ParentOrder, TakesDecreasingSizeThenInputOrder) {
  const std::vector<uint64> Sizes = {3, 10, 3, 1, 10, 7};
  std::vector<std::set<unsigned>> ParentsOf;
  std::vector<std::pair<unsigned, unsigned>> Batches;
  std::vector<unsigned> Order;
  RunOrder(Sizes, 2.0, 100, std::vector<bool>(6, false), ParentsOf, Batches, Order);
  EXPECT_EQ(Order, (std::vector<unsigned>{1, 4, 5, 0, 2, 3}));
}

// Rows: sizes in input order, the ratio, which queries are chimeric, and the
// parents of each query by input index.
struct ParentsRow {
  const char *Name;
  std::vector<uint64> Sizes;
  double Ratio;
  std::vector<bool> Chimeric;
  std::vector<std::set<unsigned>> Parents;
};

TEST(ParentOrder, ParentsAreEarlierCleanAndAbundantEnough) {
  const ParentsRow Rows[] = {
      {"ratio 2: exactly twice is enough, less is not",
       {100, 50, 25, 26},
       2.0,
       {false, false, false, false},
       {{}, {0}, {0, 1}, {0}}},
      {"a chimeric sequence is never a parent",
       {100, 40, 10, 5},
       2.0,
       {false, true, false, false},
       {{}, {0}, {0}, {0, 2}}},
      {"ratio 1: equal sizes, the earlier input is a parent of the later",
       {5, 5, 5},
       1.0,
       {false, false, false},
       {{}, {0}, {0, 1}}},
      {"ratio below 1: only sequences taken before count",
       {4, 8, 6},
       0.5,
       {false, false, false},
       {{1, 2}, {}, {1}}},
      {"no sizes, ratio 2: no parents at all",
       {1, 1, 1},
       2.0,
       {false, false, false},
       {{}, {}, {}}},
  };
  for (const ParentsRow &r : Rows) {
    std::vector<std::set<unsigned>> ParentsOf;
    std::vector<std::pair<unsigned, unsigned>> Batches;
    std::vector<unsigned> Order;
    RunOrder(r.Sizes, r.Ratio, 100, r.Chimeric, ParentsOf, Batches, Order);
    EXPECT_EQ(ParentsOf, r.Parents) << r.Name;
  }
}

// Any sizes, ratio and verdicts: the batches give every query exactly the
// parents of one query at a time (the clean sequences taken before it that
// are at least Ratio times as abundant), and no query of a batch could be a
// parent of another one of it.
TEST(ParentOrder, BatchesGiveTheParentsOfOneQueryAtATime) {
  std::mt19937 Rng(7);
  const double Ratios[] = {0.5, 1.0, 1.5, 2.0, 3.0};
  for (unsigned Trial = 0; Trial < 200; ++Trial) {
    const unsigned N = 1 + Rng() % 60;
    std::vector<uint64> Sizes(N);
    std::vector<bool> Chimeric(N);
    for (unsigned i = 0; i < N; ++i) {
      Sizes[i] = 1 + Rng() % (Trial % 2 == 0 ? 5 : 300);
      Chimeric[i] = (Rng() % 3 == 0);
    }
    const double Ratio = Ratios[Trial % 5];
    const unsigned MaxCount = 1 + Rng() % 20;
    std::vector<std::set<unsigned>> ParentsOf;
    std::vector<std::pair<unsigned, unsigned>> Batches;
    std::vector<unsigned> Order;
    RunOrder(Sizes, Ratio, MaxCount, Chimeric, ParentsOf, Batches, Order);

    unsigned Next = 0;
    for (const auto &b : Batches) {
      ASSERT_EQ(b.first, Next) << "trial " << Trial;
      ASSERT_LT(b.first, b.second) << "trial " << Trial;
      ASSERT_LE(b.second - b.first, MaxCount) << "trial " << Trial;
      for (unsigned p = b.first; p < b.second; ++p)
        for (unsigned q = p + 1; q < b.second; ++q)
          EXPECT_FALSE(MayBeParent(Sizes[Order[p]], Sizes[Order[q]], Ratio))
              << "trial " << Trial << ": positions " << p << " and " << q << " share a batch";
      Next = b.second;
    }
    ASSERT_EQ(Next, N) << "trial " << Trial;

    for (unsigned Pos = 0; Pos < N; ++Pos) {
      const unsigned q = Order[Pos];
      std::set<unsigned> Want;
      for (unsigned Before = 0; Before < Pos; ++Before) {
        const unsigned c = Order[Before];
        if (!Chimeric[c] && MayBeParent(Sizes[c], Sizes[q], Ratio)) Want.insert(c);
      }
      EXPECT_EQ(ParentsOf[q], Want) << "trial " << Trial << ", query " << q;
    }
  }
}

}  // namespace
