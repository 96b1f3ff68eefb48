// The batch loop: queries fill a batch in input order, marked searched or
// not by the length filter; a full batch (or the rest, at Flush) is
// searched at once, then taken back query by query in input order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/querybatches.h"
#include "searchtest.h"

namespace {

// Logs each step: "search" with the batch's labels (a filtered one in
// brackets), "take" with the label, position and text, "end".
class StepLog : public QueryBatches::Steps {
 public:
  std::vector<std::string> Log;
  void SearchBatch(std::vector<BatchQuery> &Queries, unsigned n) override {
    std::string Line = "search";
    for (unsigned i = 0; i < n; ++i)
      Line += Queries[i].Search ? " " + Queries[i].Label : " [" + Queries[i].Label + "]";
    Log.push_back(Line);
  }
  void TakeQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) override {
    Log.push_back("take " + Q.Label + " " + std::to_string(Pos) + " " + Read + " " +
                  std::to_string(Q.L) + " " + std::string(Q.Seq.begin(), Q.Seq.begin() + Q.L));
  }
  void EndBatch() override { Log.push_back("end"); }
};

}  // namespace

TEST(QueryBatches, FilledInInputOrderSearchedAtOnceTakenInOrder) {
  LengthLimits Lengths;
  Lengths.MinLen = 3;
  Lengths.MaxLen = 5;
  struct Row {
    const char *Name;
    unsigned Size;
    std::vector<std::string> Letters;  // query i is labelled "q<i>"
    std::vector<std::string> Want;
    unsigned Batches;
  } Rows[] = {
      {"one per batch",
       1,
       {"ACGT", "AC"},
       {"search q0", "take q0 1 r0 4 ACGT", "end", "search [q1]", "take q1 2 r1 2 AC", "end"},
       2},
      {"full batches, then the rest at the flush",
       2,
       {"ACGT", "ACGTACG", "ACG", "CCCC", "GG"},
       {"search q0 [q1]", "take q0 1 r0 4 ACGT", "take q1 2 r1 7 ACGTACG", "end",
        "search q2 q3", "take q2 3 r2 3 ACG", "take q3 4 r3 4 CCCC", "end", "search [q4]",
        "take q4 5 r4 2 GG", "end"},
       3},
      {"nothing waiting", 4, {}, {}, 0},
  };
  for (const Row &Rw : Rows) {
    StepLog Steps;
    QueryBatches B;
    B.Init(Rw.Size, Lengths, Steps);
    for (unsigned i = 0; i < Rw.Letters.size(); ++i) {
      const std::string Label = "q" + std::to_string(i);
      B.Add(Label.c_str(), (const byte *)Rw.Letters[i].data(), unsigned(Rw.Letters[i].size()),
            i + 1, "r" + std::to_string(i));
    }
    B.Flush();
    B.Flush();  // nothing left: no batch
    EXPECT_EQ(Steps.Log, Rw.Want) << Rw.Name;
    EXPECT_EQ(B.BatchCount(), Rw.Batches) << Rw.Name;
  }
}
