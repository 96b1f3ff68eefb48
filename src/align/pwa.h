// Fast global pairwise alignment: HSPs joined by banded dynamic programming
// of the regions between them, with early rejection by HSP identity.
//
// Use: Init once; per query SetQuery; per target SetTarget and Align. The
// query's words are indexed once however many targets it meets. Sequences
// are borrowed: the caller keeps them alive during an alignment. No timer may
// be running when Align is called.
#pragma once

#include <string>

#include "align/alnparams.h"
#include "align/dp.h"
#include "align/hspfinder.h"

// The --check_fast diagnostics of one aligner, as values.
struct AlnCheckSettings {
  bool CheckFast = false;   // also align every pair without heuristics and count the differences
  double FractId = 0.0;     // the threshold the statistics count hits at (--id)
  unsigned IdPrefix = 0;    // --idprefix, for the identities of both paths
  bool LogBadHSPs = false;  // log every pair whose HSPs leave the slow path
};

// The statistics of --check_fast: sums over the pairs aligned, so the
// statistics of several aligners add up to those of one.
struct AlnCheckStats {
  unsigned AlnCount = 0;
  unsigned SameHitCount = 0;
  unsigned NoHSPCount = 0;
  unsigned SameCount = 0;
  unsigned HSPIdRejectCount = 0;
  unsigned HSPIdRejectFPCount = 0;  // nothing increments it: a rejection is never a hit
  unsigned IdErrorCount = 0;
  unsigned HitCount = 0;
  unsigned FPCount = 0;
  unsigned FNCount = 0;
  unsigned BadHSPCount = 0;
  unsigned HSPIdRejectFNCount = 0;  // rejected pairs that the slow alignment accepts
  uint64 SlowTicks = 0;
  uint64 FastTicks = 0;

  void Add(const AlnCheckStats &s);
  // The change from Before to this.
  AlnCheckStats Minus(const AlnCheckStats &Before) const;
};

class PWA {
 public:
  PWA() = default;
  ~PWA();
  PWA(const PWA &) = delete;
  PWA &operator=(const PWA &) = delete;

  // HSP word length k (--k); the alphabet tables must be set. LogMemGrows:
  // log each growth of the HSP finder's word arrays.
  void Init(unsigned k, const AlnCheckSettings &Check = AlnCheckSettings(),
            bool LogMemGrows = false);

  void SetQuery(const char *Label, const byte *Seq, unsigned L);
  void SetTarget(const char *Label, const byte *Seq, unsigned L);

  // Global path (letters M, D, I over both whole sequences) of the current
  // pair, valid until the next alignment; null when the HSP identity rejects
  // the pair. With CheckFast in Init's check settings, also aligns without
  // heuristics and counts the differences. Counter PWA_Align.
  const char *Align(const AlnParams &AP, const AlnHeuristics &AH);

  // The fast alignment alone (timer PWA_AlignNCF).
  const char *AlignNCF(const AlnParams &AP, const AlnHeuristics &AH);

  // As Align, but for callers that only keep alignments whose identity
  // (GetFractIdGivenPath) reaches MinFractId: null also when no path of the
  // aligners can reach it, which an upper bound on the identical columns
  // shows without aligning the pair or all of its regions. Every path it
  // returns is the one Align returns. With CheckFast or MinFractId <= 0
  // it is Align. Counter PWA_Align.
  const char *AlignAtLeast(const AlnParams &AP, const AlnHeuristics &AH, double MinFractId);

  // Aligns one region of the current pair and writes its columns into the
  // path buffer from Pos on; returns the position after them. A region with
  // letters on one side only gives a run of D or I (timer PWA_AlignSP).
  unsigned AlignSP(const SegPair &SP, const AlnParams &AP, const AlnHeuristics &AH, unsigned Pos);

  // The HSPs the current pair's alignment found (none also when it was
  // aligned whole).
  unsigned GetHSPCount() const { return unsigned(m_HSPs.size()); }

  // The --check_fast statistics of the pairs aligned so far.
  const AlnCheckStats &CheckStats() const { return m_Stats; }

  // The statistics of the pairs aligned since they were Before, taken out:
  // the statistics are Before again.
  AlnCheckStats WithdrawStatsSince(const AlnCheckStats &Before) {
    const AlnCheckStats Since = m_Stats.Minus(Before);
    m_Stats = Before;
    return Since;
  }

  // The --check_fast statistics block of Stats, to the log.
  static void LogStats(const AlnCheckStats &Stats);
  void LogStats() const { LogStats(m_Stats); }

 private:
  HSPFinder m_HF;

  const char *m_LabelA = nullptr;  // the query
  const byte *m_SeqA = nullptr;
  unsigned m_LA = 0;
  const char *m_LabelB = nullptr;  // the target
  const byte *m_SeqB = nullptr;
  unsigned m_LB = 0;
  bool m_QueryIndexed = false;

  HSPList m_HSPs;        // of the current pair
  double m_HSPId = 0.0;  // HSP identity of the current pair

  char *m_Path = nullptr;  // grow-only path buffer
  unsigned m_MaxPathLength = 0;

  AlnCheckSettings m_Check;  // with m_Check.CheckFast every pair is also aligned without heuristics
  AlnCheckStats m_Stats;     // of m_Check

  void AllocPath(unsigned Length);
  const char *AlignFast(const AlnParams &AP, const AlnHeuristics &AH, double MinFractId);
  bool WholePairBelow(const AlnParams &AP, const AlnHeuristics &AH, double MinFractId) const;
  bool HSPPairBelow(const AlnHeuristics &AH, double MinFractId);
  const char *JoinHSPs(const AlnParams &AP, const AlnHeuristics &AH, bool Bounded,
                       double MinFractId);
  const char *AlignWholePair(const AlnParams &AP, const AlnHeuristics &AH);
  const char *AlignCheck(const AlnParams &AP, const AlnHeuristics &AH);
  void CountCheck(const char *SlowPath, const char *FastPath);
  void LogBadHSP(const HSP &h, const char *SlowPath) const;

  // Regions between the HSPs of the current pair and the bound on the
  // identical columns of each (AlignAtLeast).
  std::vector<SegPair> m_Regions;
  std::vector<unsigned> m_RegionMaxIds;

  std::string m_SlowPath;       // --check_fast: copy of the slow path
  std::vector<int> m_SlowBOfA;  // --check_fast: B position aligned to each A position, or -1
};
