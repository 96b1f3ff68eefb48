// Helpers for the alignment-core tests: default options per test, a log
// captured into a string, sequence pairs and random sequences.
#pragma once

#include "align/dp.h"
#include "frame/myutils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Each test starts from default options and a closed log.
class AlignTest : public ::testing::Test {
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

// Everything logged between construction and Text().
class LogCapture {
public:
  LogCapture() {
    char Templ[] = "/tmp/vxalignlogXXXXXX";
    int fd = mkstemp(Templ);
    if (fd >= 0) close(fd);
    m_FileName = Templ;
    SetLogFile(m_FileName);
  }
  ~LogCapture() {
    CloseLogFile();
    remove(m_FileName.c_str());
  }
  std::string Text() {
    CloseLogFile();
    std::ifstream f(m_FileName, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

private:
  std::string m_FileName;
};

inline const byte *Bytes(const std::string &s) { return (const byte *)s.c_str(); }

// The whole of A against the whole of B; the strings must outlive the pair.
inline SegPair WholePair(const std::string &A, const std::string &B) {
  return MakeWholeSegPair("A", Bytes(A), unsigned(A.size()), "B", Bytes(B),
                          unsigned(B.size()));
}

// AlnParams for an alphabet with the given gap texts.
inline AlnParams MakeParams(bool Nucleo, const std::string &GapOpen = "",
                            const std::string &GapExt = "") {
  AlnScoring Scoring;
  Scoring.GapOpen = GapOpen;
  Scoring.GapExt = GapExt;
  AlnParams AP;
  AP.Init(Nucleo, Scoring);
  return AP;
}

inline std::string RandomSeq(std::mt19937 &Rng, unsigned L, const char *Alpha) {
  const unsigned n = unsigned(strlen(Alpha));
  std::string s(L, 'A');
  for (auto &c : s) c = Alpha[Rng() % n];
  return s;
}

// A copy of Seq with about Rate of its positions substituted, deleted or
// followed by an inserted letter.
inline std::string Mutate(std::mt19937 &Rng, const std::string &Seq, double Rate,
                          const char *Alpha) {
  const unsigned n = unsigned(strlen(Alpha));
  std::uniform_real_distribution<double> U(0, 1);
  std::string t;
  for (char c : Seq) {
    const double r = U(Rng);
    if (r < Rate * 0.6)
      t += Alpha[Rng() % n];
    else if (r < Rate * 0.8)
      continue;
    else if (r < Rate) {
      t += c;
      t += Alpha[Rng() % n];
    } else
      t += c;
  }
  if (t.empty()) t = Seq.substr(0, 1);
  return t;
}

inline unsigned CountOf(const std::string &Path, char c) {
  unsigned n = 0;
  for (char d : Path) n += (d == c);
  return n;
}

// True when Path has a D directly next to an I.
inline bool HasDI(const std::string &Path) {
  return Path.find("DI") != std::string::npos || Path.find("ID") != std::string::npos;
}
