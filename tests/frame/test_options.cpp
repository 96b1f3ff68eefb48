/*
 * Tests the walk that turns command-line and argument-file tokens into the opt_ globals. Each
 * Parse call resets the option table first, so every case starts from the defaults. Cases cover
 * defaults and given markers, accepted value spellings, one-letter groups, argument files, the
 * recorded command line, error texts, repeated options, numeric bounds, the one-command rule with
 * a local command table, and the options SetDerivedOptions works out afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "frame/myutils.h"
#include "parse_args.h"

TEST(Options, DefaultsAndGivenMarkers) {
  // With no arguments every option keeps its default, and optset_w stays false until --w is given.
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
  // Parse resets the options first, so nothing from the empty parse above is carried into this
  // one.
  Parse({"--w", "3", "--quiet"});
  EXPECT_TRUE(optset_w);
  EXPECT_EQ(opt_w, 3u);
  EXPECT_FALSE(optset_quiet);  // flags never set the marker
  EXPECT_TRUE(opt_quiet);
}

TEST(Options, ValuesAsWritten) {
  // "--output=" counts as given with an empty value. "-x.fa" is taken as the value of --input,
  // whereas "--id -q" in CommandLineErrors is refused because -q is an option.
  Parse({"--mismatch", "-2", "--band=0", "--bump", "100", "--id", "0.50", "--id=0.5",
         "--nowordcountreject", "--rev", "--input", "-x.fa", "--maxlen", "4294967295", "--match",
         "+1.5e0", "--output="});
  EXPECT_DOUBLE_EQ(opt_mismatch, -2.0);  // a value may begin with a minus sign
  EXPECT_EQ(opt_band, 0u);
  EXPECT_EQ(opt_bump, 100u);
  EXPECT_EQ(opt_maxlen, 4294967295u);
  EXPECT_DOUBLE_EQ(opt_match, 1.5);
  EXPECT_TRUE(optset_output);
  EXPECT_EQ(opt_output, "");
  EXPECT_DOUBLE_EQ(opt_id, 0.5);  // the same value twice, spelt two ways
  EXPECT_FALSE(opt_wordcountreject);
  EXPECT_TRUE(opt_rev);
  EXPECT_EQ(opt_input, "-x.fa");
}

TEST(Options, OneLetterGroups) {
  // In a group only the last letter may take a value; "-qi a.fa" sets the flag q and then takes
  // a.fa for -i.
  Parse({"-qi", "a.fa"});
  EXPECT_TRUE(opt_quiet);
  EXPECT_EQ(opt_input, "a.fa");
  // A value may also be attached directly to its letter, as in -ib.fa.
  Parse({"-ib.fa", "-o", "r.txt"});
  EXPECT_EQ(opt_input, "b.fa");
  EXPECT_EQ(opt_report, "r.txt");  // -o is the first option in name order with that letter
  EXPECT_EQ(opt_reportx, "");
  // -h writes the usage text and exits with code 0.
  EXPECT_EXIT(Parse({"-h"}), ::testing::ExitedWithCode(0), "");  // the usage text
}

TEST(Options, ArgumentFileTokensComeLast) {
  const char *Path = "argfile_test.txt";
  {
    std::ofstream f(Path);
    // The file holds # comments, a CR LF and a lone CR; each ends a line, and the comments are
    // dropped.
    f << "--id 0.97 # identity\r\n--vx out.vx # a lone carriage return ends a line\r--minlen 5";
  }
  // "0.970" here and "0.97" in the file are the same number, so the repeat is accepted.
  Parse({"--id", "0.970", "file:", Path, "--input", "q.fa"});
  EXPECT_DOUBLE_EQ(opt_id, 0.97);
  EXPECT_EQ(opt_vx, "out.vx");
  EXPECT_EQ(opt_minlen, 5u);
  // The recorded line keeps the file: token and its path, then appends the file's tokens after
  // everything given directly.
  EXPECT_EQ(GetCmdLine(), std::string("vexlin --id 0.970 file: ") + Path +
                              " --input q.fa --id 0.97 --vx out.vx --minlen 5");
  // An argument file may not change a value given before it.
  EXPECT_EXIT(Parse({"--vx", "other.vx", "file:", Path}), ::testing::ExitedWithCode(1),
              "Option --vx is given twice with different values: '--vx other.vx' and '--vx "
              "out.vx'");
  remove(Path);
}

// The command line that result files record leaves out the thread count,
// in either form, so they are the same bytes for every count.
TEST(Options, RecordedCommandLineWithoutThreads) {
  // Each row checks that --threads, spaced or joined by =, leaves the recorded line. The last row
  // shows that a value merely containing the word threads is kept.
  struct {
    std::vector<std::string> Args;
    const char *Line;
  } Rows[] = {
      {{"--input", "q.fa", "--threads", "2", "--vx", "v.vx"}, "vexlin --input q.fa --vx v.vx"},
      {{"--threads=0", "--input", "q.fa"}, "vexlin --input q.fa"},
      {{"--input", "q.fa", "--threads", "8"}, "vexlin --input q.fa"},
      {{"--input", "q.fa", "--log", "threads.log"}, "vexlin --input q.fa --log threads.log"},
  };
  for (auto &r : Rows) {
    Parse(r.Args);
    EXPECT_EQ(GetCmdLine(), r.Line);
  }
}

// Every message appears between the fixed "Invalid command line" header and the --help hint.
// Because the rows are regular expressions, ? and parentheses are escaped. A close misspelling
// such as --noquiet or --maxreject gets a suggestion.
TEST(Options, CommandLineErrors) {
  struct {
    std::vector<std::string> Args;
    const char *Message;
  } Rows[] = {
      {{"--minlen=5x"}, "Option --minlen: '5x' is not a whole number from 1 to 4294967295"},
      {{"--noquiet"}, "Option --noquiet is invalid, did you mean --quiet\\?"},
      {{"--maxreject", "3"}, "Option --maxreject is invalid, did you mean --maxrejects\\?"},
      {{"--frobnicate"}, "Option --frobnicate is invalid"},
      {{"--quiet=yes"}, "Option --quiet takes no value, got '--quiet=yes'"},
      {{"--input"}, "Missing value for --input"},
      {{"--input", "--quiet"}, "Missing value for --input \\(found the option --quiet\\)"},
      {{"--id", "-q"}, "Missing value for --id \\(found the option -q\\)"},
      {{"-i"}, "Missing value for -i"},
      {{"--"}, "Option -- is invalid"},
      {{"-z"}, "Option -z is invalid"},
      {{"-"}, "Expected - or --, got '-'"},
      {{"x.fa"}, "Expected - or --, got 'x.fa'"},
      {{"file:"}, "Expected - or --, got 'file:'"},
  };
  for (auto &r : Rows) {
    EXPECT_EXIT(Parse(r.Args), ::testing::ExitedWithCode(1),
                std::string("\nInvalid command line\n") + r.Message +
                    "\nFor list of command-line options use --help.\n\n")
        << r.Message;
  }
}

// An option given twice must say the same thing both times: the same value
// (however it is spelt) is taken, a different one is refused, naming both.
TEST(Options, GivenTwice) {
  // Values are compared as parsed values, not as text: 0.9 and 0.90, 07 and +7, and -q and --quiet
  // are each the same. A refusal quotes both arguments exactly as they were written.
  struct {
    std::vector<std::string> Args;
    const char *Refusal;  // null: accepted
  } Rows[] = {
      {{"--id", "0.9", "--id=0.90"}, nullptr},
      {{"--rev", "--rev"}, nullptr},
      {{"-q", "--quiet"}, nullptr},
      {{"--output", "a", "--output", "a"}, nullptr},
      {{"--maxlen", "07", "--maxlen", "+7"}, nullptr},
      {{"--id", "0.9", "--id", "0.97"}, "--id is given twice with different values: '--id 0.9' and '--id 0.97'"},
      {{"--id=0.9", "--id", "0.97"}, "'--id=0.9' and '--id 0.97'"},
      {{"--rev", "--norev"}, "--rev is given twice with different values: '--rev' and '--norev'"},
      {{"--output", "a", "--output", "b"}, "--output is given twice"},
      {{"--output", "a", "--output="}, "--output is given twice"},
      {{"-i", "a.fa", "--input", "b.fa"}, "'-i a.fa' and '--input b.fa'"},
      {{"-ia.fa", "-ib.fa"}, "'-ia.fa' and '-ib.fa'"},
  };
  for (auto &r : Rows) {
    if (r.Refusal == nullptr)
      Parse(r.Args);
    else
      EXPECT_EXIT(Parse(r.Args), ::testing::ExitedWithCode(1), r.Refusal) << r.Refusal;
  }
}

TEST(Options, ArgumentFileSizeIsLimited) {
  // /dev/zero never ends, so the read must stop at the byte limit instead of running on.
  EXPECT_EXIT(Parse({"file:", "/dev/zero"}), ::testing::ExitedWithCode(1),
              "Argument file /dev/zero is larger than 1000000 bytes");
}

// The whole text must be a number of the option's kind, finite and within
// the table's bounds; anything else names the option and the text.
TEST(Options, NumericValues) {
  // Bad rows check only the prefix up to "is not a", since the rest of the message names the kind
  // and bounds of the option. Good rows parse in this process and must not exit.
  struct {
    const char *Option, *Text;
    bool Good;
  } Rows[] = {
      {"--id", "0.97", true},
      {"--id", "1", true},
      {"--id", "0", true},
      {"--id", "abc", false},
      {"--id", "0,97", false},
      {"--id", "0.97x", false},
      {"--id", "", false},
      {"--id", " 0.5", false},
      {"--id", "1.01", false},
      {"--id", "-0.1", false},
      {"--id", "nan", false},
      {"--id", "0x1p-1", false},
      {"--match", "inf", false},
      {"--match", "-5", false},
      {"--match", "1e400", false},
      {"--mismatch", "-1", true},
      {"--mismatch", "0", true},
      {"--mismatch", "inf", false},
      {"--mismatch", "2", false},
      {"--w", "0", false},
      {"--w", "4294967297", false},
      {"--w", "12", true},
      {"--maxlen", "5000000000", false},
      {"--maxlen", "4294967295", true},
      {"--maxlen", "0", true},  // no upper limit
      {"--band", "-1", false},
      {"--band", "1.5", false},
      {"--bump", "1000", false},
      {"--bump", "100", true},
      {"--minlen", "+7", true},
      {"--split", "0.001", true},
      {"--split", "0", false},
      {"--split", "5000", false},
      {"--chunks", "1", false},
      {"--rowlen", "0", true},
      {"--minh", "1.5", false},
  };
  for (auto &r : Rows) {
    if (r.Good) {
      Parse({r.Option, r.Text});
      continue;
    }
    EXPECT_EXIT(Parse({r.Option, r.Text}), ::testing::ExitedWithCode(1),
                std::string("Option ") + r.Option + ": '" + r.Text + "' is not a")
        << r.Option << " " << r.Text;
  }
  // Checks the stored results at the ends of a range: a negative fraction for --mismatch and the
  // largest unsigned value for --maxlen.
  Parse({"--mismatch", "-3.5", "--maxlen", "4294967295"});
  EXPECT_DOUBLE_EQ(opt_mismatch, -3.5);
  EXPECT_EQ(opt_maxlen, 4294967295u);
}

TEST(Options, OneCommandPerRun) {
  // The entry checks the table the command layer hands it; a part of it here.
  static const CommandDef Table[] = {
      {"sortvx", &opt_sortvx, nullptr, false, "output"},
      {"vx2clstr", &opt_vx2clstr, nullptr, false, "output"},
      {"vx2fasta", &opt_vx2fasta, nullptr, true, "input output"},
      {"input", &opt_input, nullptr, true, "lib libonly"},
      {"sort", &opt_sort, nullptr, false, "output"},
  };
  // The local table replaces the command table for this test only and is cleared again at the end.
  SetCommandTable(Table, 5, "quiet version");
  struct {
    std::vector<std::string> Args;
    const char *Message;
  } Rows[] = {
      {{"--sort", "a", "--input", "a", "--output", "s.fa"}, "--sort and --input \\(clustering\\)"},
      {{"--vx2clstr", "x", "--sortvx", "x", "--output", "o"}, "--sortvx and --vx2clstr"},
      {{"--input", "q.fa", "--libonly"}, "--libonly needs --lib"},
  };
  for (auto &r : Rows)
    EXPECT_EXIT(Parse(r.Args), ::testing::ExitedWithCode(1), r.Message) << r.Message;
  // --input here is read as an option of --vx2fasta, whose row lists it, not as a second command.
  Parse({"--vx2fasta", "r.vx", "--input", "s.fa", "--output", "o.fa"});  // reads --input
  // With --version given, two commands in one run cause no exit.
  Parse({"--version", "--sort", "a", "--input", "a"});                   // the version wins
  SetCommandTable(nullptr, 0, nullptr);
}

TEST(Options, DerivedOptions) {
  // The defaults of w and k depend on the alphabet: 8 and 4 for nucleotides, 5 and 3 otherwise. A
  // given --w or --k is kept. --exact sets maxrejects to 0 even when 20 is given, and turns
  // word-count rejection off. --optimal also sets maxaccepts to 0.
  struct {
    std::vector<std::string> Args;
    bool Nucleo;
    unsigned w, k, MaxAccepts, MaxRejects;
    bool WCR;
  } Rows[] = {
      {{}, true, 8, 4, 1, 8, true},
      {{}, false, 5, 3, 1, 8, true},
      {{"--w", "6"}, true, 6, 4, 1, 8, true},
      {{"--k", "6"}, false, 5, 6, 1, 8, true},
      {{"--exact", "--maxrejects", "20"}, true, 8, 4, 1, 0, false},
      {{"--optimal", "--maxaccepts", "3"}, true, 8, 4, 0, 0, false},
  };
  for (auto &r : Rows) {
    Parse(r.Args);
    // The alphabet is set after Parse and before SetDerivedOptions, since the two rows with no
    // arguments differ only in this flag.
    IsNucleoAlphabet = r.Nucleo;
    SetDerivedOptions();
    EXPECT_EQ(opt_w, r.w);
    EXPECT_EQ(opt_k, r.k);
    EXPECT_EQ(opt_maxaccepts, r.MaxAccepts);
    EXPECT_EQ(opt_maxrejects, r.MaxRejects);
    EXPECT_EQ(opt_wordcountreject, r.WCR);
  }
  // Restores the nucleotide setting so later tests start from it.
  IsNucleoAlphabet = true;
}
