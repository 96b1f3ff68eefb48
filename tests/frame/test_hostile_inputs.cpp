// Inputs that try to hang the argument walk, and outputs or inputs that
// fail in ways a run must not take for success.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frame/myutils.h"
#include "parse_args.h"

namespace {

std::string WriteArgFile(const std::string &Name, const std::string &Text) {
  const std::string Path = "hostile_" + Name;
  std::ofstream(Path) << Text;
  return Path;
}

}  // namespace

// Each read doubles the list: without a bound on the files read, the walk
// would read 2^32 files before reaching the depth limit.
TEST(HostileArgs, FileNamingItselfTwiceStops) {
  const std::string Path = WriteArgFile("twice.args", "");
  std::ofstream(Path) << "file: " << Path << " file: " << Path << "\n";
  EXPECT_EXIT(Parse({"--quiet", "file:", Path}), ::testing::ExitedWithCode(1),
              "More than 1000 argument files read at file: " + Path);
  unlink(Path.c_str());
}

TEST(HostileArgs, TokensFromArgumentFilesAreBounded) {
  std::string Many;
  for (unsigned i = 0; i < 100001; ++i) Many += "-q ";
  const std::string Path = WriteArgFile("many.args", Many + "\n");
  // The tenth read brings the total past 1,000,000, before any token is walked.
  std::vector<std::string> Args;
  for (unsigned i = 0; i < 10; ++i) {
    Args.push_back("file:");
    Args.push_back(Path);
  }
  EXPECT_EXIT(Parse(Args), ::testing::ExitedWithCode(1),
              "More than 1000000 arguments read from argument files at file: " + Path);
  unlink(Path.c_str());
}

TEST(HostileFiles, DirectoryIsNotOpenedAsFile) {
  const std::string Dir = "hostile_dir";
  mkdir(Dir.c_str(), 0700);
  EXPECT_EXIT(OpenStdioFile(Dir), ::testing::ExitedWithCode(1),
              "Cannot open hostile_dir, errno=21 Is a directory");
  EXPECT_EXIT(Parse({"file:", Dir}), ::testing::ExitedWithCode(1),
              "Cannot open hostile_dir, errno=21 Is a directory");
  rmdir(Dir.c_str());
}

TEST(HostileFiles, LogOnFullDiskIsFatal) {
  EXPECT_EXIT(
      {
        SetLogFile("/dev/full");
        Log("a line the disk has no room for\n");
        exit(0);
      },
      ::testing::ExitedWithCode(1), "Error writing /dev/full, errno=28");
  EXPECT_EXIT(Parse({"--log", "/dev/full", "--quiet"}), ::testing::ExitedWithCode(1),
              "Error writing /dev/full, errno=28");
}
