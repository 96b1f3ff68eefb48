// The unit tests' kit: a scratch folder per test, whole-file reads and
// writes, log capture, path cover and a fixture with default options. The
// random sequences and their mutated relatives come from seqs/randseqs.h,
// shared with the self-test and the micro-benchmarks.
//
// Every unit-test program links the kit's main: before each test it makes
// a fresh scratch folder under $TMPDIR (or /tmp) the working folder, so a
// file named without a folder lands there and nowhere else; after the test
// it returns to the original working folder and removes the scratch folder,
// unless the environment variable VEXLIN_KEEP_SCRATCH is set (then the
// folder's name is printed).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/myutils.h"
#include "seqs/randseqs.h"

// Absolute name of the running test's scratch folder.
const std::string &ScratchDir();

// Absolute name of the file Name in the running test's scratch folder.
std::string ScratchPath(const std::string &Name);

// A fresh folder $TMPDIR/vxtest-<Tag>-XXXXXX, removed with everything in
// it when the object ends (unless VEXLIN_KEEP_SCRATCH is set). Only the
// process that made it removes it: a death test's child that exits while
// the folder is alive leaves it to its parent.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string &Tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::string &Path() const { return m_Path; }

 private:
  std::string m_Path;
  int m_Owner = 0;  // process id of the maker
};

// Whole files as bytes. ReadFile gives "" for a file that cannot be read.
std::string ReadFile(const std::string &Path);
void WriteFile(const std::string &Path, const std::string &Bytes);

// Sends the log to a file of the scratch folder for the life of the object.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // Closes the log and returns everything logged since construction.
  std::string Text();

 private:
  std::string m_FileName;
};

// Counts the letters of A (M and D columns) and of B (M and I columns) that
// an alignment path covers.
void PathCover(const std::string &Path, unsigned &nA, unsigned &nB);

inline const byte *Bytes(const std::string &s) { return (const byte *)s.data(); }

// A test that starts from the default options with progress output off,
// and closes the log and restores the defaults when it ends.
class VxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptionsForTest();
    opt_quiet = true;
  }
  void TearDown() override {
    CloseLogFile();
    ResetOptionsForTest();
  }
};
