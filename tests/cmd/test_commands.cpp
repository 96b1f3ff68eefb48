/*
 * Checks that the command table and the option names the parser knows agree in both directions,
 * and that parsing refuses any option the chosen command does not read. Each test runs with the
 * table installed by the fixture's SetUp and cleared by its TearDown, so tests outside the fixture
 * parse with no table. Words turns the table's space-separated option lists into names for
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/commands.h"
#include "frame/parse_args.h"

namespace {

// The words of a space-separated list.
std::vector<std::string> Words(const char *List) {
  std::vector<std::string> Out;
  std::string w;
  // The loop also visits the terminating zero so the last word is pushed, and a run of spaces
  // pushes no empty words: "a  b" gives {"a", "b"}.
  for (const char *p = List;; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!w.empty()) Out.push_back(w);
      w.clear();
      if (*p == 0) break;
    } else
      w += *p;
  }
  return Out;
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override { SetCommandTable(g_Commands, g_CommandCount, g_CommonOptions); }
  // Clearing the table keeps later tests that use no fixture from parsing against it.
  void TearDown() override { SetCommandTable(nullptr, 0, nullptr); }
};

}  // namespace

// A name in the table that is no option would never match; an option that
// no row names could never be given.
TEST_F(Commands, TableAndOptionsAgree) {
  ResetOptionsForTest();
  const std::vector<std::string> Names = GetOptionNames();
  auto Known = [&](const std::string &n) {
    for (const std::string &k : Names)
      if (k == n) return true;
    return false;
  };
  // Every name in the common list and in each row's list must be an option the parser knows.
  for (const std::string &n : Words(g_CommonOptions))
    EXPECT_TRUE(Known(n)) << "common option " << n;
  for (unsigned i = 0; i < g_CommandCount; ++i) {
    EXPECT_TRUE(Known(g_Commands[i].Name)) << g_Commands[i].Name;
    for (const std::string &n : Words(g_Commands[i].Options))
      EXPECT_TRUE(Known(n)) << "--" << g_Commands[i].Name << " row: " << n;
  }
  // In the other direction, each known option must be taken somewhere: by the common list, as a
  // command's own name, or by a row's list. The inner loop stops at the first row that takes it.
  for (const std::string &n : Names) {
    bool Taken = ListHoldsOption(g_CommonOptions, n);
    for (unsigned i = 0; i < g_CommandCount && !Taken; ++i)
      Taken = n == g_Commands[i].Name || ListHoldsOption(g_Commands[i].Options, n);
    EXPECT_TRUE(Taken) << "no command takes --" << n;
  }
}

// Each command refuses what it does not read, naming the option and itself,
// and takes the usages its documentation shows.
TEST_F(Commands, OptionsACommandDoesNotTake) {
  // Refusal is a regular expression matched against stderr by EXPECT_EXIT, which is why the
  // parentheses in the clustering row are escaped.
  struct {
    std::vector<std::string> Args;
    const char *Refusal;  // null: accepted
  } Rows[] = {
      {{"--sort", "a.fa", "--output", "s.fa", "--blastout", "b", "--reps", "r", "--shard", "1/2"},
       "Option --blastout is not used by --sort"},
      {{"--sort", "a.fa", "--output", "s.fa", "--reps", "r"}, "Option --reps is not used by --sort"},
      {{"--sort", "a.fa", "--output", "s.fa", "--id", "0.9"}, "Option --id is not used by --sort"},
      {{"--input", "a.fa", "--vx", "v", "--output", "o"},
       "Option --output is not used by clustering \\(--input\\)"},
      {{"--mergesort", "a.fa", "--output", "o", "--trunclabels"},
       "Option --trunclabels is not used by --mergesort"},
      {{"--vx2clstr", "r.vx", "--output", "o", "--types", "SH"},
       "Option --types is not used by --vx2clstr"},
      {{"--tandor", "q.fa", "--report", "r", "--amino"}, "Option --amino is not used by --tandor"},
      {{"--guide", "a.fa", "--output", "t", "--lib", "l.fa"}, "Option --lib is not used by --guide"},
      {{"--quarn", "10,2", "--minh", "0.5"}, "Option --minh is not used by --quarn"},
      {{"--staralign", "c.fa", "--output", "o", "--id", "0.9"},
       "Option --id is not used by --staralign"},
      {{"--mergeshards", "", "--input", "q.fa", "--vx", "v"},
       "Option --mergeshards needs a value, got ''"},
      {{"--tandor=", "--input", "q.fa", "--vx", "v"}, "Option --tandor needs a value, got ''"},
      {{"--sort", "a.fa", "--output", "s.fa", "--threads", "2", "--log", "l", "-q"}, nullptr},
      {{"--mergesort", "a.fa", "--output", "o", "--split", "10", "--tmpdir", "."}, nullptr},
      {{"--input", "a.fa", "--sortinput", "--id", "0.97", "--reps", "r", "--clusters", "c",
        "--lib", "l.fa", "--rev", "--blastout", "b", "--rowlen", "0"},
       nullptr},
      {{"--mergeshards", "1.s,2.s", "--input", "q.fa", "--lib", "l.fa", "--libonly", "--vx", "v"},
       nullptr},
      {{"--vx2fasta", "r.vx", "--input", "s.fa", "--output", "o", "--types", "SL"}, nullptr},
      {{"--tandor", "q.fa", "--lib", "l.fa", "--report", "r", "--minlen", "1", "--id", "0.99",
        "--fastalign_chime"},
       nullptr},
      {{"--guide", "a.fa", "--output", "t", "--linkage", "min", "--nofastalign", "--amino"},
       nullptr},
      {{"--staralign", "c.fa", "--output", "o", "--maxinsert", "0"}, nullptr},
      {{"--quarn", "8,0", "--mint", "4"}, nullptr},
  };
  for (auto &r : Rows) {
    std::string Shown;
    for (const std::string &a : r.Args) Shown += a + " ";
    // Accepted rows run Parse in this process, so an accepted line must not exit. Refused rows run
    // in a death-test child that must exit with code 1.
    if (r.Refusal == nullptr)
      Parse(r.Args);
    else
      EXPECT_EXIT(Parse(r.Args), ::testing::ExitedWithCode(1), r.Refusal) << Shown;
  }
}
