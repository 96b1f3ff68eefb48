/*
 * Table-driven tests of the number, memory, float and time formatters, GetPct, the Split tokenizer
 * and ShowText. Each row gives one input and the exact text expected back.
 */
#include <gtest/gtest.h>

#include "frame/myutils.h"

// Values below 10000 print as they are. From 10000 one decimal and a k are shown, and 999999
// rounds to 1000.0k rather than moving to M. From 10M on, no decimal is shown: 12345678 gives 12M.
TEST(Formatters, IntToStr) {
  struct {
    unsigned n;
    const char *Want;
  } Rows[] = {
      {0, "0"},
      {9999, "9999"},
      {10000, "10.0k"},
      {999999, "1000.0k"},
      {1000000, "1.0M"},
      {12345678, "12M"},
      {999999999, "1000M"},
      {1000000000, "1.0G"},
      {4294967295u, "4.3G"},
  };
  for (auto &r : Rows) EXPECT_STREQ(IntToStr(r.n), r.Want) << "n=" << r.n;
}

// The smallest unit is kb, so 0 bytes gives 0.0kb, while 2e11 falls back to exponent form.
TEST(Formatters, MemBytesToStr) {
  struct {
    double x;
    const char *Want;
  } Rows[] = {
      {0, "0.0kb"},       {812000, "812.0kb"}, {999999, "1000.0kb"},
      {1000000, "1.0Mb"}, {1234567, "1.2Mb"},  {12345678, "12Mb"},
      {2.5e9, "2.5Gb"},   {25e9, "25Gb"},      {2e11, "2e+11b"},
  };
  for (auto &r : Rows) EXPECT_STREQ(MemBytesToStr(r.x), r.Want) << "x=" << r.x;
}

TEST(Formatters, FloatToStr) {
  struct {
    double x;
    const char *Want;
  } Rows[] = {
      {2.0, "2"},       {2.5, "2.5"},  {2.04, "2"}, {10, "10"},      {250, "250"}, {9999, "9999"},
      {12345, "12.3k"}, {0.5, "0.0k"}, {0, "0.0k"}, {2.5e6, "2.5M"}, {-3.5, "-4"}, {1e12, "1e+12"},
  };
  for (auto &r : Rows) EXPECT_STREQ(FloatToStr(r.x), r.Want) << "x=" << r.x;
}

TEST(Formatters, SecsToStrAndHHMMSS) {
  struct {
    double x;
    const char *Want;
  } Rows[] = {
      {0, "0"},           {5, "5.000s"},        {75, "01:15"},       {3725, "01:02:05"},
      {0.0005, "0.50ms"}, {0.0000001, "1e-07"}, {9.9999, "10.000s"},
  };
  for (auto &r : Rows) EXPECT_STREQ(SecsToStr(r.x), r.Want) << "x=" << r.x;
  EXPECT_STREQ(SecsToHHMMSS(59), "00:59");
  EXPECT_STREQ(SecsToHHMMSS(36000), "10:00:00");
}

TEST(Formatters, GetPct) {
  EXPECT_DOUBLE_EQ(GetPct(1, 4), 25.0);
  // A zero total gives 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(GetPct(1, 0), 0.0);
}

// With Sep 0, runs of white space separate and empty fields are dropped. With a separator, empty
// fields between or before separators are kept, but one trailing separator adds none: "a\t\t"
// gives {"a", ""}.
TEST(Split, WhiteSpaceAndSeparator) {
  struct {
    const char *s;
    char Sep;
    std::vector<std::string> Want;
  } Rows[] = {
      {"  a \t b\n", 0, {"a", "b"}},
      {"", 0, {}},
      {"a\t\tb", '\t', {"a", "", "b"}},
      {"a\tb\t", '\t', {"a", "b"}},
      {"\ta", '\t', {"", "a"}},
      {"a\t\t", '\t', {"a", ""}},
      {"", '\t', {}},
  };
  std::vector<std::string> Fields;
  for (auto &r : Rows) {
    // Fields is reused across rows, so each Split must replace its contents.
    Split(r.s, Fields, r.Sep);
    EXPECT_EQ(Fields, r.Want) << "row '" << r.s << "'";
  }
}

TEST(ShowText, BytesOutsidePrintableAsciiAreEscapedAndLongTextCut) {
  EXPECT_EQ(ShowText("plain text"), "plain text");
  EXPECT_EQ(ShowText(std::string("a\0b\x01\xff\t", 6)), "a\\x00b\\x01\\xff\\x09");
  EXPECT_EQ(ShowText("abcdef", 4), "abcd...");
  // 300 bytes are cut to 200 and "..." is added, giving 203.
  EXPECT_EQ(ShowText(std::string(300, 'x')).size(), 203u);
}
