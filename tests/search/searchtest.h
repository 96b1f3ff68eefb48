// Helpers shared by the search tests: alphabet set-up, sequence makers and a
// log capture.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "align/alnparams.h"
#include "frame/myutils.h"

// Resets the options and builds the parameters (and letter tables) of one
// alphabet.
inline AlnParams SetUpAlphabet(bool Nucleo) {
  ResetOptionsForTest();
  IsNucleoAlphabet = Nucleo;
  AlnParams AP;
  AP.Init(Nucleo, AlnScoring());
  return AP;
}

inline const byte *Bytes(const std::string &s) { return (const byte *)s.data(); }

// Deterministic pseudo-random numbers, independent of the library's.
struct TestRandom {
  uint64_t State;
  explicit TestRandom(uint64_t Seed) : State(Seed * 2862933555777941757ull + 3037000493ull) {}
  unsigned Next(unsigned n) {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return unsigned((State >> 33) % n);
  }
};

inline std::string RandomSeq(TestRandom &r, unsigned L, const char *Letters = "ACGT") {
  const unsigned n = unsigned(strlen(Letters));
  std::string s(L, 'A');
  for (auto &c : s) c = Letters[r.Next(n)];
  return s;
}

// A copy of s with about one change in every Every letters: substitutions,
// single-letter insertions and deletions.
inline std::string Mutate(TestRandom &r, const std::string &s, unsigned Every) {
  std::string t;
  for (char c : s) {
    if (r.Next(Every) != 0) {
      t += c;
      continue;
    }
    switch (r.Next(3)) {
      case 0: t += (c == 'A' ? 'C' : 'A'); break;  // substitution
      case 1: t += c; t += "ACGT"[r.Next(4)]; break;  // insertion
      default: break;  // deletion
    }
  }
  return t;
}

// De Bruijn sequence of order 4 over ACGT (256 letters, cyclic): every word
// of four letters occurs once in the linear text of its first 259 letters.
inline std::string DeBruijn4() {
  const unsigned k = 4;
  const unsigned n = 4;
  std::string Seq;
  std::vector<unsigned> a(k * n, 0);
  std::function<void(unsigned, unsigned)> db = [&](unsigned t, unsigned p) {
    if (t > n) {
      if (n % p == 0)
        for (unsigned j = 1; j <= p; ++j) Seq += "ACGT"[a[j]];
    } else {
      a[t] = a[t - p];
      db(t + 1, p);
      for (unsigned j = a[t - p] + 1; j < k; ++j) {
        a[t] = j;
        db(t + 1, t);
      }
    }
  };
  db(1, 1);
  return Seq + Seq.substr(0, 3);
}

// Counts the letters of A and of B that a path covers.
inline void PathCover(const std::string &Path, unsigned &nA, unsigned &nB) {
  nA = nB = 0;
  for (char c : Path) {
    if (c == 'M' || c == 'D') ++nA;
    if (c == 'M' || c == 'I') ++nB;
  }
}

// Sends the log to a temporary file for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    char Name[] = "/tmp/vx_search_logXXXXXX";
    int fd = mkstemp(Name);
    if (fd >= 0) close(fd);
    m_Name = Name;
    SetLogFile(m_Name);
  }
  ~LogCapture() {
    CloseLogFile();
    remove(m_Name.c_str());
  }
  std::string Text() const {
    FILE *f = fopen(m_Name.c_str(), "rb");
    std::string s;
    if (f == nullptr) return s;
    char Buffer[4096];
    size_t n;
    while ((n = fread(Buffer, 1, sizeof(Buffer), f)) > 0) s.append(Buffer, n);
    fclose(f);
    return s;
  }

 private:
  std::string m_Name;
};
