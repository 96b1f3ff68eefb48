// The seed store and search engine behind clustering, library search and
// chimera detection.
//
// Seeds are kept in arrival order and their distinct words indexed. A search
// counts, for every stored entry, the distinct query words it shares; entries
// with enough shared words become candidates, thinned by the bump rule and
// tried in decreasing order of shared words with the pairwise aligner until
// --maxaccepts accepts or --maxrejects rejects. Accepts (and, with
// --output_rejects, rejects) go to the caller's callback; the best accept is
// returned.
//
// A seed index is what callers see (the cluster number). With m_Rev every
// seed is stored as two entries: 2i (the sequence) and 2i+1 (its reverse
// complement), and hits on entry 2i+1 are reported as seed i, strand "-".
//
// Options read at each search: --wordcountreject, --stepwords, --bump,
// --maxaccepts, --maxrejects, --allhits, --output_rejects, --self and,
// through the identity, --idprefix. No timer may be running when AddSeed or
// Search is called.
#pragma once

#include <cstdint>

#include "align/alnparams.h"
#include "search/prefixsort.h"
#include "search/pwa.h"
#include "search/searchhit.h"
#include "search/windex.h"

// Receives one hit; answers true to go on, false to stop the search (heeded
// only with --allhits).
typedef bool (*SearchHitCallback)(const SearchHit &Hit);

class Ultra {
 public:
  double m_FractId = 0.0;  // identity threshold for an accept
  Windex m_Windex;         // word length --w
  PWA m_PWA;               // HSP word length --k
  AlnParams m_AP;
  AlnHeuristics m_AH;

  // The seed store (read by every search, changed only by AddSeed): the
  // index above, the labels, letters and lengths below, m_SeedCount.
  unsigned m_SeedCount = 0;     // stored entries
  unsigned m_MaxSeedCount = 0;  // allocated length of the per-entry arrays

  // Per-search scratch, from here to m_QueryLength: one search's counters,
  // candidates and query words.
  //
  // Every counter is 0 between searches except those of the entries listed
  // in m_Touched (when m_TouchedKnown), so a search clears and scans only
  // the entries that share a word with the query.
  uint16_t *m_WordCounts = nullptr;  // distinct query words found in each entry
  unsigned *m_Touched = nullptr;     // entries whose counter is not 0, in order of first word
  unsigned m_TouchedCount = 0;
  bool m_TouchedKnown = false;       // false: any counter may be set (clear them all)
  unsigned *m_HotSeeds = nullptr;    // candidate entries of the current search
  unsigned *m_HotCounts = nullptr;   // their shared-word counts
  unsigned m_HotCount = 0;
  unsigned *m_HotOrder = nullptr;  // candidate positions by decreasing count (see OrderCandidates)
  uint64 *m_SortKeys = nullptr;    // count and position of each candidate (sort scratch)
  unsigned m_OrderReady = 0;       // m_HotOrder[0..m_OrderReady-1] are final
  PrefixSort m_PrefixSort;

  unsigned m_MaxSeqLength = 0;  // allocated length of the query word arrays
  unsigned m_Step = 0;          // step of the current word arrays (0: not the query's)
  unsigned *m_QueryWords = nullptr;
  unsigned m_QueryWordCount = 0;
  unsigned *m_UniqueWords = nullptr;
  unsigned m_UniqueWordCount = 0;
  const char *m_QueryLabel = nullptr;  // current query, not owned
  const byte *m_QuerySeq = nullptr;
  unsigned m_QueryLength = 0;

  // The seed store again.
  bool m_Rev = false;  // store the reverse complement of every seed too
  char **m_SeedLabels = nullptr;  // owned; both entries of a seed share one copy
  byte **m_SeedSeqs = nullptr;    // owned
  unsigned *m_SeedLengths = nullptr;

 public:
  Ultra() = default;
  virtual ~Ultra();
  Ultra(const Ultra &) = delete;
  Ultra &operator=(const Ultra &) = delete;

  // Word length w, HSP word length k, alignment parameters and heuristics
  // (copied), accept threshold FractId. The alphabet tables must be set.
  void Init(unsigned w, unsigned k, const AlnParams &AP, const AlnHeuristics &AH,
            double FractId);

  // Stores (Label, Seq, L) as a new seed; returns its seed index. The label
  // and letters are copied.
  unsigned AddSeed(const char *Label, const byte *Seq, unsigned L);

  // Stores the query of the last Search as a new seed; returns its index.
  unsigned AddSeed();

  // Searches the seeds for (Label, Seq, L), which must stay valid until the
  // next Search or AddSeed. True when at least one seed was accepted; the
  // best accept (the later one among equal identities) is written to Best.
  // Callback may be null.
  bool Search(const char *Label, const byte *Seq, unsigned L, SearchHitCallback Callback,
              SearchHit &Best);

  // The plus-strand entry of a seed.
  const char *GetSeedLabel(unsigned SeedIndex) const;
  unsigned GetSeedLength(unsigned SeedIndex) const;
  const byte *GetSeedSeq(unsigned SeedIndex) const;

  // Number of seeds (entries halved with m_Rev).
  unsigned GetSeedIndexCount() const { return m_Rev ? m_SeedCount / 2 : m_SeedCount; }

  // Frees the per-seed and per-query arrays; the store is empty afterwards.
  void Clear();

  // Internal steps, public for tests and benchmarks.
  void SetQuery(const char *Label, const byte *Seq, unsigned L);
  void SetQueryWords(unsigned Step);
  void AllocSeqLength(unsigned L);
  void AllocSeedCount(unsigned n);
  void SetWordCounts();

  // The candidates in entry order (m_HotSeeds, m_HotCounts) and the start of
  // their ordering; m_HotOrder is filled by OrderCandidates.
  void SetHotHits(unsigned MinCount);

  // Makes m_HotOrder[0..n-1] final (n at most m_HotCount): the positions
  // that SortDescending of the candidate counts puts first, equal counts
  // included, sorting only as far as needed (timer Sort).
  void OrderCandidates(unsigned n) {
    if (n > m_OrderReady) ExtendOrder(n);
  }

  // Starts the ordering of m_HotCounts[0..m_HotCount-1]; nothing is final.
  void StartCandidateOrder();

  // StartCandidateOrder, then orders them all.
  void SortCandidates();
  const char *AlignCurrToSeed(unsigned Entry);

 private:
  unsigned AddEntry(const char *Label, char *SharedLabel, const byte *Seq, unsigned L);
  void ExtendOrder(unsigned n);
  void FillHit(unsigned Entry, double FractId, const char *Path);
  unsigned EntryToSeedIndex(unsigned Entry) const { return m_Rev ? Entry / 2 : Entry; }
  unsigned PlusEntry(unsigned SeedIndex) const;

  SearchHit m_Hit;  // scratch record reused by every search
};
