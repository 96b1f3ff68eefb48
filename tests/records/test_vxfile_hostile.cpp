// Record files damaged in ways the sort must survive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/vxfile.h"

// "nan" reads as an identity; without a consistent place for it the sort's
// comparison is no ordering at all and the numbers around it stay unsorted.
TEST(VXFileHostile, NanIdentitiesSortFirstAndNumbersStayOrdered) {
  ResetOptionsForTest();
  opt_quiet = true;
  VXFile VX;
  const float Ids[] = {50.0f, NAN, 10.0f, 99.0f, NAN, 20.0f, 5.0f};
  for (float Id : Ids) {
    VXRecord Rec;
    Rec.Type = 'H';
    Rec.ClusterNr = 0;
    Rec.PctId = Id;
    Rec.QueryLabel = "q";
    VX.AppendRecord(Rec);
  }
  VX.Sort();
  std::vector<float> Sorted;
  for (unsigned i : VX.GetOrder()) Sorted.push_back(VX.GetRecord(i).PctId);
  ASSERT_EQ(Sorted.size(), 7u);
  EXPECT_TRUE(std::isnan(Sorted[0]) && std::isnan(Sorted[1]));
  const std::vector<float> Numbers(Sorted.begin() + 2, Sorted.end());
  EXPECT_EQ(Numbers, (std::vector<float>{5.0f, 10.0f, 20.0f, 50.0f, 99.0f}));
}
