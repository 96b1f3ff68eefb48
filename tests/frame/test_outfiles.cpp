#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "frame/myutils.h"
#include "frame/outfiles.h"
#include "kit/testkit.h"
#include "parse_args.h"

namespace {

class OutFilesTest : public ::testing::Test {
 protected:
  const std::string m_Dir = ScratchDir();

  std::string Path(const std::string &Name) const { return ScratchPath(Name); }
  void Write(const std::string &Name, const std::string &Text) const {
    WriteFile(Path(Name), Text);
  }
  std::string Read(const std::string &Name) const { return ReadFile(Path(Name)); }
  std::set<std::string> Names() const {
    std::set<std::string> s;
    DIR *d = opendir(m_Dir.c_str());
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') s.insert(e->d_name);
    closedir(d);
    return s;
  }
};

}  // namespace

// An output that is an input or another output, however spelled, stops the
// run before anything is created; outputs that are not regular files may be
// shared.
TEST_F(OutFilesTest, SameFileIsRefusedBeforeAnythingIsCreated) {
  Write("s.fa", ">a\nACGT\n");
  ASSERT_EQ(symlink("s.fa", Path("sym.fa").c_str()), 0);
  ASSERT_EQ(link(Path("s.fa").c_str(), Path("hard.fa").c_str()), 0);
  struct {
    std::vector<std::string> Args;
    const char *Message;
  } Rows[] = {
      {{"--input", Path("s.fa"), "--vx", m_Dir + "/./s.fa"},
       "--input .* and --vx .* are the same file"},
      {{"--input", Path("s.fa"), "--vx", Path("sym.fa")}, "same file"},
      {{"--input", Path("s.fa"), "--vx", Path("hard.fa")}, "same file"},
      {{"--input", Path("s.fa"), "--lib", Path("s.fa"), "--vx", "x.vx", "--blastout", Path("s.fa")},
       "--input .* and --blastout .* are the same file"},
      {{"--input", Path("s.fa"), "--vx", Path("o.vx"), "--blastout", m_Dir + "//o.vx"},
       "--vx .* and --blastout .* are the same file"},
      {{"--tandor", Path("s.fa"), "--report", Path("r"), "--reportx", Path("r")}, "same file"},
      {{"--sort", Path("s.fa"), "--output", Path("o.fa"), "--log", Path("s.fa")},
       "--sort .* and --log .* are the same file"},
  };
  for (auto &r : Rows)
    EXPECT_EXIT(Parse(r.Args), ::testing::ExitedWithCode(1), r.Message) << r.Message;
  EXPECT_EQ(Read("s.fa"), ">a\nACGT\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"hard.fa", "s.fa", "sym.fa"}));
  Parse({"--input", Path("s.fa"), "--lib", Path("s.fa"), "--vx", "/dev/null", "--blastout",
         "/dev/null"});
}

// A result replaces its target only once it is finished; a fatal stop
// before that leaves the old file exactly as it was and no temporary.
TEST_F(OutFilesTest, ResultReplacesTargetOnlyWhenFinished) {
  Write("r.txt", "old result\n");
  chmod(Path("r.txt").c_str(), 0640);
  EXPECT_EXIT(
      {
        HoldOutputsUntilCommit();
        FILE *f = CreateOutputFile(Path("r.txt"));
        fputs("new", f);
        CloseOutputFile(f, Path("r.txt"));
        Die("input damaged");
      },
      ::testing::ExitedWithCode(1), "input damaged");
  EXPECT_EQ(Read("r.txt"), "old result\n");
  EXPECT_EQ(Names(), std::set<std::string>{"r.txt"});

  FILE *f = CreateOutputFile(Path("r.txt"));
  fputs("new result\n", f);
  EXPECT_EQ(Read("r.txt"), "old result\n");
  EXPECT_EQ(Names().size(), 2u);  // the target and its temporary
  CloseOutputFile(f, Path("r.txt"));
  EXPECT_EQ(Read("r.txt"), "new result\n");
  EXPECT_EQ(Names(), std::set<std::string>{"r.txt"});
  struct stat st;
  ASSERT_EQ(stat(Path("r.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions are kept
}

// A scratch folder goes with its files when the run stops.
TEST_F(OutFilesTest, ScratchFolderGoesOnFatalStop) {
  EXPECT_EXIT(
      {
        const std::string Dir = MakeScratchDir(m_Dir);
        AddScratchFile(Dir + "/part.0");
        std::ofstream(Dir + "/part.0") << "x";
        Die("stopped");
      },
      ::testing::ExitedWithCode(1), "stopped");
  EXPECT_TRUE(Names().empty());
}
