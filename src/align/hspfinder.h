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

// Fast-alignment settings, copied by value. The HSP finder reads the first
// and third; the pairwise aligner all four.
struct AlnHeuristics {
  unsigned MinHSPLength = 0;  // HSP length (--hsp); 0 switches every heuristic off
  unsigned BandRadius = 0;    // 0: no band
  double MinHSPScore = 0.0;   // minimum score per column between an HSP's two words
  double FractId = 0.0;       // reject a pair whose HSP identity is below this; 0: never
};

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
  // For each word u of A, the word that starts PartnerOffset letters after
  // u's first position when that is also its own first position, else
  // NoPartner: a pair of words of B opens an HSP exactly when the second is
  // the first's partner.
  unsigned *PartnerA = nullptr;
  unsigned PartnerOffset = 0;  // 0: PartnerA not set for the current A
  static const unsigned NoPartner = 0xffffffffu;
  unsigned *WordsA = nullptr;         // word at every position of A
  unsigned WordCountA = 0;  // LA-k+1, 0 when LA < k
  unsigned WordCountB = 0;  // LB-k+1, 0 when LB < k (the scan makes B's words)
  unsigned MaxLA = 0;  // allocated length of WordsA
  bool m_LogMemGrows = false;

 public:
  HSPFinder() = default;
  ~HSPFinder();
  HSPFinder(const HSPFinder &) = delete;
  HSPFinder &operator=(const HSPFinder &) = delete;

  // Word length k (the alphabet tables must be set); allocates the position
  // index. LogMemGrows: log each growth of the word arrays.
  void Init(unsigned k, bool LogMemGrows = false);

  // Takes the words of A and indexes the first MaxReps positions of each.
  // The sequence is borrowed until the next SetA.
  void SetA(const char *Label, const byte *Seq, unsigned L);

  // Takes B (borrowed until the next SetB); its words are made by the scan.
  void SetB(const char *Label, const byte *Seq, unsigned L);

  // Finds the HSPs of the current A and B (HSP length AH.MinHSPLength,
  // minimum score per column AH.MinHSPScore, column scores from AP.SubstMx)
  // into HSPs, strictly
  // increasing in both sequences. Returns the HSP identity: identical columns
  // over the columns of every HSP found before overlaps were resolved, 0 when
  // there is none. Letters are compared ignoring case.
  double GetHSPs(const AlnParams &AP, const AlnHeuristics &AH, HSPList &HSPs);

  // Dump of both sequences' words and A positions, to the log.
  void LogMe() const;

 private:
  void SetPartners(unsigned Offset);
  template <bool Base4>
  void ScanPairs(const AlnParams &AP, const AlnHeuristics &AH, HSPList &HSPs, uint64 &SumIds,
                 uint64 &SumLength);
  void AllocLA(unsigned L);
};

// Removes overlaps from an HSP list: sorts it by LoA (equal starts keep their
// order) and, while two neighbours overlap in A or in B, deletes the shorter
// (the later one on equal lengths). Exposed for tests.
void ResolveHSPs(HSPList &HSPs);
