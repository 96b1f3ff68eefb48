// High-scoring segment pairs (HSPs): ungapped stretches where A (the query)
// and B (the target) agree well, seeded by two short words that occur on one
// diagonal. The finder indexes A once and then scans each B against it.
#pragma once

#include <vector>

#include "frame/myutils.h"

struct AlnParams;

// One ungapped segment pair; positions are zero-based.
struct HSP {
  unsigned LoA;     // start in A
  unsigned LoB;     // start in B
  unsigned Length;  // aligned columns, the same in both
  unsigned Ids;     // identical columns counted for it
};

typedef std::vector<HSP> HSPList;

class HSPFinder {
 public:
  static const unsigned MaxReps = 8;  // positions of A indexed per word

  unsigned m_WordLength = 0;  // k
  unsigned WordCount = 0;     // A^k
  unsigned AlphaHi = 0;       // A^(k-1)
  const char *LabelA = nullptr;
  const char *LabelB = nullptr;
  const byte *SeqA = nullptr;  // not owned
  const byte *SeqB = nullptr;  // not owned
  unsigned LA = 0;
  unsigned LB = 0;
  unsigned *WordPosA = nullptr;       // WordCount x MaxReps first positions in A
  unsigned *WordPosCountA = nullptr;  // positions recorded per word, <= MaxReps
  unsigned *WordsA = nullptr;         // word at every position of A
  unsigned *WordsB = nullptr;
  unsigned WordCountA = 0;  // LA-k+1, 0 when LA < k
  unsigned WordCountB = 0;
  unsigned MaxLA = 0;  // allocated lengths of WordsA and WordsB
  unsigned MaxLB = 0;

 public:
  HSPFinder() = default;
  ~HSPFinder();
  HSPFinder(const HSPFinder &) = delete;
  HSPFinder &operator=(const HSPFinder &) = delete;

  // Word length k (the alphabet tables must be set); allocates the position
  // index.
  void Init(unsigned k);

  // Takes the words of A and indexes the first MaxReps positions of each.
  // The sequence is borrowed until the next SetA.
  void SetA(const char *Label, const byte *Seq, unsigned L);

  // Takes the words of B (borrowed until the next SetB).
  void SetB(const char *Label, const byte *Seq, unsigned L);

  // Finds the HSPs of the current A and B (HSP length --hsp, minimum score
  // per column --hspscore, column scores from AP.SubstMx) into HSPs, strictly
  // increasing in both sequences. Returns the HSP identity: identical columns
  // over the columns of every HSP found before overlaps were resolved, 0 when
  // there is none. Letters are compared ignoring case.
  double GetHSPs(const AlnParams &AP, HSPList &HSPs);

  // Dump of both sequences' words and A positions, to the log.
  void LogMe() const;

 private:
  void AllocLA(unsigned L);
  void AllocLB(unsigned L);
};

// Removes overlaps from an HSP list: sorts it by LoA (equal starts keep their
// order) and, while two neighbours overlap in A or in B, deletes the shorter
// (the later one on equal lengths). Exposed for tests.
void ResolveHSPs(HSPList &HSPs);
