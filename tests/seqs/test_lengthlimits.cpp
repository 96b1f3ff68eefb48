// The one length filter of every run: both limits are lengths a record may
// have, and a zero upper limit is no limit.
#include <gtest/gtest.h>

#include "seqs/lengthlimits.h"

TEST(LengthLimits, BothLimitsAreLengthsARecordMayHave) {
  struct Row {
    unsigned MinLen, MaxLen, L;
    LengthLimits::Verdict Want;
  };
  const Row Rows[] = {
      {0, 0, 0, LengthLimits::Kept},        {0, 0, 4000000000u, LengthLimits::Kept},
      {100, 0, 99, LengthLimits::TooShort}, {100, 0, 100, LengthLimits::Kept},
      {0, 200, 200, LengthLimits::Kept},    {0, 200, 201, LengthLimits::TooLong},
      {150, 150, 150, LengthLimits::Kept},  {150, 150, 149, LengthLimits::TooShort},
      {150, 150, 151, LengthLimits::TooLong},
  };
  for (const Row &r : Rows) {
    LengthLimits Limits;
    Limits.MinLen = r.MinLen;
    Limits.MaxLen = r.MaxLen;
    const std::string Name = "minlen " + std::to_string(r.MinLen) + ", maxlen " +
                             std::to_string(r.MaxLen) + ", length " + std::to_string(r.L);
    EXPECT_EQ(Limits.Judge(r.L), r.Want) << Name;
    EXPECT_EQ(Limits.Keeps(r.L), r.Want == LengthLimits::Kept) << Name;
    unsigned TooShort = 7, TooLong = 9;
    EXPECT_EQ(Limits.Count(r.L, TooShort, TooLong), r.Want == LengthLimits::Kept) << Name;
    EXPECT_EQ(TooShort, 7u + (r.Want == LengthLimits::TooShort)) << Name;
    EXPECT_EQ(TooLong, 9u + (r.Want == LengthLimits::TooLong)) << Name;
  }
}
