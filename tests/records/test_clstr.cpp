/*
 * Tests both directions between VX records and the .clstr listing. ListVX writes tab-separated
 * records to a file, loads them into a VXFile and returns what ToClstr writes from it. LoadClstr
 * writes a listing and parses it with ReadClstr, and Describe prints one line per record in the
 * VXFile's sorted order. The writing checks pin each line's spacing, unit, strand and rounded
 * identity. The reading checks pin how cluster numbers, labels, strands and identities come back,
 * and which malformed listings end the run with status 1.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "kit/testkit.h"
#include "records/clstr.h"

namespace {

class ClstrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptionsForTest();
    opt_quiet = true;
  }
  std::string TempPath(const std::string &Name) { return ScratchPath(Name); }
  // Writes Records (lines without header) to a .vx file and reads it back.
  void LoadVX(VXFile &VX, const std::string &Records) {
    std::string Path = TempPath("in.vx");
    WriteFile(Path, Records);
    VX.FromFile(Path);
  }
  std::string ListVX(const std::string &Records) {
    VXFile VX;
    LoadVX(VX, Records);
    std::string Out = TempPath("out.clstr");
    // Each call overwrites the same out.clstr in the scratch folder.
    ToClstr(VX, Out);
    return ReadFile(Out);
  }
  void LoadClstr(VXFile &VX, const std::string &Listing) {
    std::string Path = TempPath("in.clstr");
    WriteFile(Path, Listing);
    ReadClstr(Path, VX);
  }
};

// Type, cluster, length, identity, strand, label, target of each record in
// sorted order, one line each.
std::string Describe(const VXFile &VX) {
  std::string s;
  char Line[512];
  // GetOrder gives indices in sorted order rather than file order; the reading tests rely on it
  // putting a cluster's seed ahead of its members.
  for (unsigned RecIndex : VX.GetOrder()) {
    VXRecord r = VX.GetRecord(RecIndex);
    snprintf(Line, sizeof(Line), "%c %u %u %.1f %c [%s] [%s] %s\n", r.Type, r.ClusterNr,
             r.SeqLength, r.PctId, r.Strand, r.QueryLabel, r.TargetLabel, r.Alignment);
    s += Line;
  }
  return s;
}

}  // namespace

// ------------------------------------------------------------------ writing

TEST_F(ClstrTest, ListsSeedAndMinusStrandMember) {
  // The position is padded to eight columns, the identity 97.4 is rounded to 97, and a seed's line
  // ends in '*'.
  EXPECT_EQ(ListVX("S\t0\t100\t*\t*\t*\t*\t*\ts1\t*\n"
                   "H\t0\t98\t97.4\t-\t0\t0\t98M2I\tq1\ts1\n"),
            ">Cluster 0\n"
            "0       100nt, >s1... *\n"
            "1       98nt, >q1... at -/97%\n");
}

TEST_F(ClstrTest, ListsOnlySeedsAndHits) {
  // The L record is listed like a seed and 99.6 rounds to 100; the R, D, N and C records produce
  // no lines at all.
  EXPECT_EQ(ListVX("L\t0\t100\t*\t*\t*\t*\t*\tlib1\t*\n"
                   "H\t0\t98\t99.6\t+\t0\t0\t98M2I\tq1\tlib1\n"
                   "R\t0\t98\t80.0\t+\t0\t0\t98M2I\tq2\tlib1\n"
                   "D\t0\t2\t99.6\t*\t*\t*\t*\tlib1\t*\n"
                   "N\t*\t70\t*\t*\t*\t*\t*\tn1\t*\n"
                   "S\t1\t90\t*\t*\t*\t*\t*\ts1\t*\n"
                   "C\t1\t1\t*\t*\t*\t*\t*\ts1\t*\n"),
            ">Cluster 0\n"
            "0       100nt, >lib1... *\n"
            "1       98nt, >q1... at +/100%\n"
            ">Cluster 1\n"
            "0       90nt, >s1... *\n");
}

TEST_F(ClstrTest, AminoAcidSeedsFollowTheirHits) {
  // Strand '.' makes a hit amino acids, shown as "aa" with no strand; the file's seeds take "aa"
  // too, even cluster 1's seed, which has no hit.
  EXPECT_EQ(ListVX("S\t0\t300\t*\t*\t*\t*\t*\tp1\t*\n"
                   "H\t0\t290\t88.2\t.\t0\t0\t290M10I\tp2\tp1\n"
                   "S\t1\t250\t*\t*\t*\t*\t*\tp3\t*\n"),
            ">Cluster 0\n"
            "0       300aa, >p1... *\n"
            "1       290aa, >p2... at 88%\n"
            ">Cluster 1\n"
            "0       250aa, >p3... *\n");
}

// Only seed lines borrow the unit of the file's hits; a hit whose strand is
// neither "." nor "+"/"-" is listed as nucleotides with that character.
TEST_F(ClstrTest, HitUnitFollowsItsOwnStrand) {
  EXPECT_EQ(ListVX("S\t0\t300\t*\t*\t*\t*\t*\tp1\t*\n"
                   "H\t0\t290\t88.2\t.\t0\t0\t290M10I\tp2\tp1\n"
                   "H\t0\t280\t91.0\t*\t0\t0\t280M20I\tp3\tp1\n"),
            ">Cluster 0\n"
            "0       300aa, >p1... *\n"
            "1       290aa, >p2... at 88%\n"
            "2       280nt, >p3... at */91%\n");
}

TEST_F(ClstrTest, MembersWithoutSeedGetTheirOwnHeader) {
  // Clusters 0 and 2 have no S record, so a member takes position 0; the expected text lists q3
  // before q2, though the input has q2 first.
  EXPECT_EQ(ListVX("H\t0\t98\t97.0\t+\t0\t0\t98M\tq0\ts0\n"
                   "S\t1\t100\t*\t*\t*\t*\t*\ts1\t*\n"
                   "H\t1\t98\t97.0\t+\t0\t0\t98M\tq1\ts1\n"
                   "H\t2\t98\t96.0\t+\t0\t0\t98M\tq2\ts2\n"
                   "H\t2\t98\t95.0\t+\t0\t0\t98M\tq3\ts2\n"),
            ">Cluster 0\n"
            "0       98nt, >q0... at +/97%\n"
            ">Cluster 1\n"
            "0       100nt, >s1... *\n"
            "1       98nt, >q1... at +/97%\n"
            ">Cluster 2\n"
            "0       98nt, >q3... at +/95%\n"
            "1       98nt, >q2... at +/96%\n");
}

// ------------------------------------------------------------------ reading

TEST_F(ClstrTest, NumbersClustersInFileOrderAndWarnsOnce) {
  VXFile VX;
  testing::internal::CaptureStderr();
  // Header 5 differs from the expected 0 and warns; 9 and 10 also differ from 1 and 2, but no
  // second warning follows, and the clusters are renumbered 0, 1, 2.
  LoadClstr(VX,
            ">Cluster 5\n"
            "0       100nt, >s1... *\n"
            ">Cluster 9\n"
            "0       90nt, >s2... *\n"
            ">Cluster 10\n"
            "0       80nt, >s3... *\n");
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err, "\nWARNING: Expected Cluster 0, got '>Cluster 5'\n");
  // Seeds come back with identity 0.0, strand '.', target '*' and alignment '?'.
  EXPECT_EQ(Describe(VX),
            "S 0 100 0.0 . [s1] [*] ?\n"
            "S 1 90 0.0 . [s2] [*] ?\n"
            "S 2 80 0.0 . [s3] [*] ?\n");
}

// The number after ">Cluster " is read as a C integer: white space before
// it is allowed, so these headers match their expected numbers.
TEST_F(ClstrTest, HeaderNumberMayFollowWhiteSpace) {
  VXFile VX;
  testing::internal::CaptureStderr();
  LoadClstr(VX,
            ">Cluster  0\n"
            "0       100nt, >s1... *\n"
            ">Cluster\t1\n"
            "0       90nt, >s2... *\n");
  // Both headers parse to their expected numbers, 0 and 1, so nothing is printed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Describe(VX),
            "S 0 100 0.0 . [s1] [*] ?\n"
            "S 1 90 0.0 . [s2] [*] ?\n");

  testing::internal::CaptureStderr();
  // "-1" parses as a number that differs from 0, so it only warns; a bare "-" is fatal.
  LoadClstr(VX, ">Cluster -1\n0       100nt, >s1... *\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nWARNING: Expected Cluster 0, got '>Cluster -1'\n");
}

TEST_F(ClstrTest, ReadsSeedsAndMembers) {
  VXFile VX;
  // A tab after the position, CRLF endings, a blank line and runs of spaces are all accepted.
  LoadClstr(VX,
            ">Cluster 0\n"
            "0\t98nt, >q1... at +/97.40%\n"  // tab after the position
            "1       100nt, >s1... *\r\n"    // seed listed second, CRLF
            "2       97nt, >q2... at -/99.9%\n"
            "\n"
            ">Cluster 1\n"
            "0  300aa,   >p1...   *\n"
            "1       290aa, >p2... at 88.50%\n"
            ">Cluster 2\n"
            "0       80nt, >orphan... at 100%\n");
  // Identities keep only their integer part (97.40 gives 97.0, 99.9 gives 99.0); q1, listed before
  // its seed, still gets target s1, and the seedless orphan gets '*'.
  EXPECT_EQ(Describe(VX),
            "S 0 100 0.0 . [s1] [*] ?\n"
            "H 0 98 97.0 + [q1] [s1] ?\n"
            "H 0 97 99.0 - [q2] [s1] ?\n"
            "S 1 300 0.0 . [p1] [*] ?\n"
            "H 1 290 88.0 . [p2] [p1] ?\n"
            "H 2 80 100.0 . [orphan] [*] ?\n");
}

TEST_F(ClstrTest, LabelsWithSpacesComeBackWhole) {
  // The labels hold " at ", doubled and trailing spaces and inner dots, or look like line endings
  // ("*", "100%"); each must survive a write and a read.
  const char *Labels[] = {"a b", "x at y", "two  spaces", "trailing ", "dots... inside",
                          "*",   "100%"};
  std::string Records;
  unsigned ClusterNr = 0;
  for (const char *Label : Labels) {
    std::string Nr = std::to_string(ClusterNr++);
    Records += "S\t" + Nr + "\t100\t*\t*\t*\t*\t*\t" + Label + "\t*\n";
    Records += "H\t" + Nr + "\t98\t97.0\t+\t0\t0\t98M\tm " + Label + "\t" + Label + "\n";
  }
  VXFile Listed;
  LoadVX(Listed, Records);
  std::string ClstrPath = TempPath("labels.clstr");
  ToClstr(Listed, ClstrPath);
  VXFile Back;
  ReadClstr(ClstrPath, Back);
  // Seven labels give one seed and one member each, 14 records.
  ASSERT_EQ(Back.GetRecordCount(), 2 * (sizeof(Labels) / sizeof(Labels[0])));
  // The sorted order puts each seed right before its member, so entries k and k+1 form a pair.
  for (unsigned k = 0; k < Back.GetRecordCount(); k += 2) {
    const char *Label = Labels[k / 2];
    VXRecord Seed = Back.GetRecord(Back.GetOrder()[k]);
    VXRecord Member = Back.GetRecord(Back.GetOrder()[k + 1]);
    EXPECT_STREQ(Seed.QueryLabel, Label);
    EXPECT_EQ(std::string(Member.QueryLabel), std::string("m ") + Label);
    EXPECT_STREQ(Member.TargetLabel, Label);
  }
}

TEST_F(ClstrTest, ShortLinesKeepTheirThirdField) {
  VXFile VX;
  // With the dots joined to '*' or a missing strand, each line has three fields, and the third is
  // kept whole as the label, dots included.
  LoadClstr(VX,
            ">Cluster 0\n"
            "0 100nt, >s1...*\n"
            "1 98nt, >q1... 97%\n");
  EXPECT_EQ(Describe(VX),
            "S 0 100 0.0 . [s1...*] [*] ?\n"
            "H 0 98 97.0 . [q1...] [s1...*] ?\n");
}

TEST_F(ClstrTest, EmptyListingHasNoRecords) {
  VXFile VX;
  // An empty listing is not fatal and gives no records.
  LoadClstr(VX, "");
  EXPECT_EQ(VX.GetRecordCount(), 0u);
}

TEST_F(ClstrTest, BadListingsAreFatal) {
  struct Row {
    const char *Name;
    const char *Listing;
    const char *Message;
  } Rows[] = {
      {"no dots on a seed", ">Cluster 0\n0       100nt, >s1 *\n", "Missing \\.\\.\\. in id 's1'"},
      {"label is only dots", ">Cluster 0\n0       100nt, >... *\n",
       "Missing \\.\\.\\. in id '\\.\\.\\.'"},
      {"no dots on a member", ">Cluster 0\n1       98nt, >q1 at +/97%\n",
       "Missing \\.\\.\\. in id 'q1'"},
      {"bad line end", ">Cluster 0\n0       100nt, >s1... x\n",
       "Invalid line \\(doesn't end in '%' or '\\*'\\) '0       100nt, >s1\\.\\.\\. x'"},
      {"trailing space", ">Cluster 0\n0       100nt, >s1... * \n",
       "Invalid line \\(doesn't end in '%' or '\\*'\\)"},
      {"two fields", ">Cluster 0\n0 *\n", "Invalid line has 2 fields: '0 \\*'"},
      {"member before any header", "0       100nt, >s1... *\n",
       "Invalid \\.clstr file, didn't start with >Cluster\\."},
      {"short header", ">Cluster\n0       100nt, >s1... *\n", "Invalid cluster header '>Cluster'"},
      {"header without number", ">Cluster x\n", "Invalid cluster header '>Cluster x'"},
      {"header with a sign only", ">Cluster -\n", "Invalid cluster header '>Cluster -'"},
  };
  // Each row's message is a regular expression, hence the escaped dots, brackets and '*'.
  for (const Row &r : Rows) {
    EXPECT_EXIT(
        {
          VXFile VX;
          LoadClstr(VX, r.Listing);
        },
        ::testing::ExitedWithCode(1), r.Message)
        << r.Name;
  }
}
