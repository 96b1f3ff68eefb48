#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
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
      {{"--input", Path("s.fa"), "--vx", "-", "--blastout", "/dev/stdout"},
       "--vx - and --blastout /dev/stdout are the same file"},
      {{"--sort", Path("s.fa"), "--output", "-", "--log", "-"},
       "--log - and --output - are the same file"},
      {{"--input", Path("s.fa"), "--summary_plots", "-"},
       "--summary_plots names the start of 2 files; standard output \\('-'\\) cannot hold them"},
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

// A name stands for one of the process's own descriptors by any spelling of
// /proc/<pid>/fd and through links; other names stand for none.
TEST_F(OutFilesTest, NamesOfOwnDescriptors) {
  Write("plain.fa", ">a\nA\n");
  ASSERT_EQ(symlink("/dev/stdout", Path("out_link").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/fd", Path("fd_dir").c_str()), 0);
  ASSERT_EQ(symlink("plain.fa", Path("plain_link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.fa", Path("dangling").c_str()), 0);
  const std::string Pid = std::to_string(getpid());
  struct {
    std::string Name;
    bool IsOutput;
    int Fd;
  } Rows[] = {
      {"-", true, 1},
      {"-", false, 0},
      {"/dev/stdout", true, 1},
      {"/dev/stderr", true, 2},
      {"/dev/stdin", false, 0},
      {"/dev/fd/1", true, 1},
      {"/dev/fd/../fd/2", true, 2},
      {"/proc/self/fd/2", true, 2},
      {"/proc/thread-self/fd/1", true, 1},
      {"/proc/" + Pid + "/fd/1", true, 1},
      {Path("out_link"), true, 1},
      {Path("fd_dir") + "/2", true, 2},
      {"/dev/null", true, -1},
      {"/dev/fd", true, -1},
      {Path("plain.fa"), true, -1},
      {Path("plain_link"), true, -1},
      {Path("dangling"), true, -1},
      {Path("missing.fa"), true, -1},
  };
  for (auto &r : Rows) EXPECT_EQ(GetOwnDescriptor(r.Name, r.IsOutput), r.Fd) << r.Name;
  if (getpid() != 1) {
    EXPECT_EQ(GetOwnDescriptor("/proc/1/fd/1", true), -1);
  }
}

// An output named by a descriptor is written through it, so a file opened
// for appending keeps what it held; no temporary is made. A closed
// descriptor or one open for reading only is refused.
TEST_F(OutFilesTest, DescriptorNameIsWrittenThroughTheDescriptor) {
  Write("all.fa", "earlier\n");
  const int Fd = open(Path("all.fa").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(Fd, 3);
  const std::string N = std::to_string(Fd);
  for (const std::string &Name : {"/dev/fd/" + N, "/proc/self/fd/" + N}) {
    FILE *f = CreateOutputFile(Name);
    fputs("more\n", f);
    CloseOutputFile(f, Name);
  }
  EXPECT_EQ(Read("all.fa"), "earlier\nmore\nmore\n");
  EXPECT_EQ(Names(), std::set<std::string>{"all.fa"});
  close(Fd);
  EXPECT_EXIT(CreateOutputFile("/dev/fd/" + N), ::testing::ExitedWithCode(1),
              "Cannot use /dev/fd/" + N + ": descriptor " + N + " is closed");
  const int ReadOnly = open(Path("all.fa").c_str(), O_RDONLY);
  const std::string R = std::to_string(ReadOnly);
  EXPECT_EXIT(CreateOutputFile("/dev/fd/" + R), ::testing::ExitedWithCode(1),
              "descriptor " + R + " is open for reading only");
  close(ReadOnly);
  EXPECT_EQ(Read("all.fa"), "earlier\nmore\nmore\n");
}

// A link is written through: the file it ends at gets the result, made
// beside it and renamed onto it, also when the link dangles; the link stays.
TEST_F(OutFilesTest, LinkIsWrittenThroughToItsTarget) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  Write("sub/old.fa", "old\n");
  ASSERT_EQ(symlink("sub/old.fa", Path("to_old").c_str()), 0);
  ASSERT_EQ(symlink("sub/new.fa", Path("to_new").c_str()), 0);
  ASSERT_EQ(symlink("to_new", Path("to_to_new").c_str()), 0);
  for (const char *Link : {"to_old", "to_to_new"}) {
    FILE *f = CreateOutputFile(Path(Link));
    fprintf(f, "via %s\n", Link);
    CloseOutputFile(f, Path(Link));
  }
  EXPECT_EQ(Read("sub/old.fa"), "via to_old\n");
  EXPECT_EQ(Read("sub/new.fa"), "via to_to_new\n");
  struct stat st;
  for (const char *Link : {"to_old", "to_new", "to_to_new"}) {
    ASSERT_EQ(lstat(Path(Link).c_str(), &st), 0) << Link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << Link;
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"sub", "to_new", "to_old", "to_to_new"}));
}

// Standard input is compared with the outputs like any input.
TEST_F(OutFilesTest, StandardInputIsComparedWithTheOutputs) {
  Write("q.fa", ">a\nACGT\n");
  EXPECT_EXIT(
      {
        const int Fd = open(Path("q.fa").c_str(), O_RDONLY);
        dup2(Fd, 0);
        Parse({"--input", "-", "--sortinput", "--vx", Path("q.fa")});
      },
      ::testing::ExitedWithCode(1), "--input - and --vx .*q.fa are the same file");
  EXPECT_EXIT(
      {
        close(0);
        Parse({"--sort", "-", "--output", Path("o.fa")});
      },
      ::testing::ExitedWithCode(1), "standard input is closed");
  EXPECT_EQ(Read("q.fa"), ">a\nACGT\n");
}
