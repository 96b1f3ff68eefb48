#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "frame/myutils.h"
#include "parse_args.h"

TEST(Options, DefaultsAndGivenMarkers) {
  Parse({});
  EXPECT_EQ(opt_band, 16u);
  EXPECT_EQ(opt_minlen, 10u);
  EXPECT_EQ(opt_tmpdir, ".");
  EXPECT_EQ(opt_idchar, "|");
  EXPECT_EQ(opt_diffchar, " ");
  EXPECT_DOUBLE_EQ(opt_id, 0.9);
  EXPECT_DOUBLE_EQ(opt_mismatch, -1.0);
  EXPECT_TRUE(opt_wordcountreject);
  EXPECT_TRUE(opt_fastalign);
  EXPECT_FALSE(optset_w);
  Parse({"--w", "0", "--quiet"});
  EXPECT_TRUE(optset_w);
  EXPECT_EQ(opt_w, 0u);
  EXPECT_FALSE(optset_quiet);  // flags never set the marker
  EXPECT_TRUE(opt_quiet);
}

TEST(Options, ValuesAsWritten) {
  Parse({"--mismatch", "-2", "--band", "abc", "--bump", "500", "--id", "0.97", "--id", "0.5",
         "--nowordcountreject", "--rev", "--input", "-x.fa"});
  EXPECT_DOUBLE_EQ(opt_mismatch, -2.0);
  EXPECT_EQ(opt_band, 0u);
  EXPECT_EQ(opt_bump, 500u);  // bounds are never enforced
  EXPECT_DOUBLE_EQ(opt_id, 0.5);  // the later value wins
  EXPECT_FALSE(opt_wordcountreject);
  EXPECT_TRUE(opt_rev);
  EXPECT_EQ(opt_input, "-x.fa");
}

TEST(Options, OneLetterGroups) {
  Parse({"-qi", "a.fa"});
  EXPECT_TRUE(opt_quiet);
  EXPECT_EQ(opt_input, "a.fa");
  Parse({"-ib.fa", "-o", "r.txt"});
  EXPECT_EQ(opt_input, "b.fa");
  EXPECT_EQ(opt_report, "r.txt");  // -o is the first option in name order with that letter
  EXPECT_EQ(opt_reportx, "");
  Parse({"--"});
  EXPECT_TRUE(opt_allhits);  // "-" is the letter of every option without one
}

TEST(Options, ArgumentFileTokensComeLast) {
  const char *Path = "argfile_test.txt";
  {
    std::ofstream f(Path);
    f << "--id 0.97 # identity\r\n--vx out.vx";
  }
  Parse({"--id", "0.5", "file:", Path, "--input", "q.fa"});
  EXPECT_DOUBLE_EQ(opt_id, 0.97);
  EXPECT_EQ(opt_vx, "out.vx");
  EXPECT_EQ(GetCmdLine(), std::string("vexlin --id 0.5 file: ") + Path +
                              " --input q.fa --id 0.97 --vx out.vx");
  remove(Path);
}

TEST(Options, CommandLineErrors) {
  struct { std::vector<std::string> Args; const char *Message; } Rows[] = {
      {{"--minlen=5"}, "Option --minlen=5 is invalid"},
      {{"--noquiet"}, "Option --noquiet is invalid"},
      {{"--band", "-1"}, "Option --band cannot be negative"},
      {{"--band", "4294967295"}, "Option --band cannot be negative"},
      {{"--input"}, "Missing value for --input"},
      {{"-i"}, "Missing value for -i"},
      {{"-z"}, "Option -z is invalid"},
      {{"-"}, "Expected - or --, got '-'"},
      {{"x.fa"}, "Expected - or --, got 'x.fa'"},
      {{"file:"}, "Expected - or --, got 'file:'"},
  };
  for (auto &r : Rows)
    EXPECT_EXIT(Parse(r.Args), ::testing::ExitedWithCode(1),
                std::string("\nInvalid command line\n") + r.Message +
                    "\nFor list of command-line options use --help.\n\n")
        << r.Message;
}

TEST(Options, DerivedOptions) {
  struct { std::vector<std::string> Args; bool Nucleo; unsigned w, k, MaxAccepts, MaxRejects; bool WCR; } Rows[] = {
      {{}, true, 8, 4, 1, 8, true},
      {{}, false, 5, 3, 1, 8, true},
      {{"--w", "0"}, true, 0, 4, 1, 8, true},
      {{"--k", "6"}, false, 5, 6, 1, 8, true},
      {{"--exact", "--maxrejects", "20"}, true, 8, 4, 1, 0, false},
      {{"--optimal", "--maxaccepts", "3"}, true, 8, 4, 0, 0, false},
  };
  for (auto &r : Rows) {
    Parse(r.Args);
    IsNucleoAlphabet = r.Nucleo;
    SetDerivedOptions();
    EXPECT_EQ(opt_w, r.w);
    EXPECT_EQ(opt_k, r.k);
    EXPECT_EQ(opt_maxaccepts, r.MaxAccepts);
    EXPECT_EQ(opt_maxrejects, r.MaxRejects);
    EXPECT_EQ(opt_wordcountreject, r.WCR);
  }
  IsNucleoAlphabet = true;
}
