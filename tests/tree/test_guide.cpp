/*
 * Checks that LinkageFromStr accepts only the exact lower-case names, so changed case, a stray
 * space or a longer word exits with code 1 and an Invalid --linkage message.
 */
#include "tree/guide.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkageFromStr, Names) {
  const struct {
    const char *Text;
    LINKAGE Want;
  } Rows[] = {
      {"", LINKAGE_Avg},    {"avg", LINKAGE_Avg},       {"min", LINKAGE_Min},
      {"max", LINKAGE_Max}, {"biased", LINKAGE_Biased},
  };
  for (const auto &Row : Rows)
    EXPECT_EQ(LinkageFromStr(Row.Text), Row.Want) << "'" << Row.Text << "'";
}

TEST(LinkageFromStrDeathTest, CaseAndSpellingMatter) {
  for (const char *Text : {"Avg", "MAX", " min", "average", "biased "})
    EXPECT_EXIT(LinkageFromStr(Text), ::testing::ExitedWithCode(1), "Invalid --linkage") << Text;
}

}  // namespace
