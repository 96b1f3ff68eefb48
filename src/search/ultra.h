// The seed store and search engine behind clustering, library search and
// chimera detection.
//
// Seeds are kept in arrival order and their distinct words indexed. A search
// counts, for every stored entry, the distinct query words it shares; entries
// with enough shared words become candidates, thinned by the bump rule and
// tried in decreasing order of shared words with the pairwise aligner until
// --maxaccepts accepts or --maxrejects rejects. Accepts (and, with
// --output_rejects, rejects) go to the caller's hit sink; the best accept is
// returned.
//
// A seed index is what callers see (the cluster number). With m_Rev every
// seed is stored as two entries: 2i (the sequence) and 2i+1 (its reverse
// complement), and hits on entry 2i+1 are reported as seed i, strand "-".
// The index lists only entry 2i's words when every letter of the seed has a
// complement whose code is 3 minus its own (A, C, G, T, U): then the words of
// entry 2i+1 are exactly the reverse complements of entry 2i's, and a query
// word w is found in entry 2i+1 by looking up the reverse complement of w in
// entry 2i's lists. Other seeds list both entries' words.
//
// The settings are values (SearchSettings), copied at Init. The state is in
// two parts: SeedStore, what every search reads and only AddSeed changes
// (the settings, scoring, word index and seeds), and Searcher, the scratch
// of one search at a time (query words, counters, candidates, the pairwise
// aligner with its buffers, the hit record). Searches over one store may run
// at once in as many threads as there are Searchers, while nothing adds
// seeds. Ultra is a store with one Searcher of its own. No timer may be
// running when AddSeed or Search is called.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "align/alnparams.h"
#include "align/pwa.h"
#include "search/searchhit.h"
#include "search/searchsettings.h"
#include "search/windex.h"

// Receives the hits a search reports, with whatever context it holds.
class HitSink {
 public:
  // One hit; answers true to go on, false to stop the search (heeded only
  // with AllHits).
  virtual bool OnHit(const SearchHit &Hit) = 0;

 protected:
  ~HitSink() = default;
};

// The threshold and the bump rule, applied to candidates in entry order: a
// count below MinCount or below the running threshold t is dropped; a count
// above the running maximum raises t to Bump% of itself when that lies
// above t and below the maximum before. Max and t start at 0 and MinCount.
struct CandidateFilter {
  unsigned MinCount;
  unsigned Bump;
  double BumpFract;
  unsigned t;
  unsigned Max;

  CandidateFilter(unsigned MinCount_, unsigned Bump_, unsigned t_, unsigned Max_)
      : MinCount(MinCount_), Bump(Bump_), BumpFract(Bump_ / 100.0), t(t_), Max(Max_) {}

  bool Pass(unsigned x) {
    if (MinCount == 0) return true;
    if (x < MinCount) return false;
    if (Bump != 0) {
      if (x < t) return false;
      if (x > Max) {
        const unsigned b = unsigned(x * BumpFract);
        if (t < b && b < Max) t = b;
        Max = x;
      }
    }
    return true;
  }
};

// The stops of a walk over the candidates in trial order: it ends at the
// MaxAccepts-th accept or the MaxRejects-th reject (0: no limit). A search,
// its replay and the batch's parallel walks all stop by this rule.
struct CandidateStops {
  unsigned MaxAccepts;
  unsigned MaxRejects;
  unsigned Accepts = 0;
  unsigned Rejects = 0;

  explicit CandidateStops(const SearchSettings &S)
      : MaxAccepts(S.MaxAccepts), MaxRejects(S.MaxRejects) {}

  // Counts one candidate tried; true when the walk ends with it.
  bool Stop(bool Accepted) {
    if (Accepted) return ++Accepts >= MaxAccepts && MaxAccepts != 0;
    return ++Rejects >= MaxRejects && MaxRejects != 0;
  }
};

// Shared, read-only while searches run: settings, scoring, the word index
// and the seeds.
class SeedStore {
 public:
  SeedStore() = default;
  virtual ~SeedStore();
  SeedStore(const SeedStore &) = delete;
  SeedStore &operator=(const SeedStore &) = delete;

  // Copies the settings and the alignment parameters (the alphabet tables
  // must be set); both strands with Settings.Rev.
  void InitStore(const SearchSettings &Settings, const AlnParams &AP);

  const SearchSettings &Settings() const { return m_Settings; }

  // Changes the settings of the searches to come: their stops, the hits
  // they report, the candidates' thresholds and the accept identity. What
  // shaped the store and its searchers (the word lengths and the strands)
  // must stay as InitStore set it.
  void Retune(const SearchSettings &Settings);

  // The rule of common lists of the word index (Windex::SetDenseRule);
  // before the first seed.
  void SetDenseRule(unsigned Share, unsigned MinSize) { m_Windex.SetDenseRule(Share, MinSize); }

  // The word index, to read.
  const Windex &GetIndex() const { return m_Windex; }

  // The alignment parameters (a copy of InitStore's).
  const AlnParams &GetAlnParams() const { return m_AP; }

  // Room for n entries (per-entry arrays of the store only).
  void AllocSeedCount(unsigned n);

  // Stores one entry: a copy of the letters (room only when Seq is null), and
  // a copy of the label unless SharedLabel (the plus entry's copy) is given.
  // Its words are not listed.
  unsigned AddEntry(const char *Label, char *SharedLabel, const byte *Seq, unsigned L);

  // Stores the minus-strand entry of the seed whose plus entry PlusEntry was
  // stored last: the plus entry's label (one copy for both) and RevSeq, or
  // when RevSeq is null the reverse complement of the plus entry's letters.
  // Its words are not listed. Returns the new entry.
  unsigned AddMinusEntry(unsigned PlusEntry, const byte *RevSeq);

  // Stores (Label, Seq, L) as the next seed, and its reverse complement
  // with BothStrands, without listing their words: for a run that searches
  // nothing. Returns the seed index.
  unsigned AddSeedUnindexed(const char *Label, const byte *Seq, unsigned L);

  // Stores (Label, Seq, L) as the next seed as AddSeed does, but leaves its
  // words to the index loaded afterwards (LoadIndex), which lists them.
  unsigned AddSeedIndexedLater(const char *Label, const byte *Seq, unsigned L);

  // The word index whole (Windex::SaveTo), and the index of a store like
  // this one loaded into this one, whose entries are stored and whose index
  // is still empty (Windex::LoadFrom: false, the reason in Why, for an
  // image that is not an index of the entries stored).
  void SaveIndex(const Windex::PutFn &Put) const { m_Windex.SaveTo(Put); }
  bool LoadIndex(const Windex::GetFn &Get, std::string &Why) {
    return m_Windex.LoadFrom(Get, m_SeedCount, Why);
  }

  // Lists Entry's words Unique[0..U-1] (distinct) in the word index. Calls
  // whose words lie in different word parts may run at once
  // (Windex::AddWords).
  void IndexWords(unsigned Entry, const unsigned *Unique, unsigned U) {
    m_Windex.AddWords(Entry, Unique, U);
  }

  // Stored entries (both strands of each seed with BothStrands), and the
  // entries the per-entry arrays have room for (AllocSeedCount).
  unsigned GetEntryCount() const { return m_SeedCount; }
  unsigned GetEntryCapacity() const { return m_MaxSeedCount; }
  bool BothStrands() const { return m_Rev; }

  // One entry's label (shared by both entries of a seed), letters and length.
  const char *GetEntryLabel(unsigned Entry) const { return m_SeedLabels[Entry]; }
  const byte *GetEntrySeq(unsigned Entry) const { return m_SeedSeqs[Entry]; }
  unsigned GetEntryLength(unsigned Entry) const { return m_SeedLengths[Entry]; }

  // Whether Entry is a minus-strand entry whose words the index lists
  // itself, and the number of such entries.
  bool IsMinusListed(unsigned Entry) const { return m_MinusListed[Entry] != 0; }
  unsigned GetMinusListedCount() const { return m_MinusListedCount; }

  // Whether minus-strand entries may be counted through their plus
  // entries' lists: m_Rev over the four-letter alphabet.
  bool MinusByComplement() const { return m_Rev && g_AlphaSize == 4; }

  // Whether the minus-strand entry RevEntry (just added, its plus entry
  // before it) must list its own words; notes the answer in m_MinusListed.
  bool NoteMinusListing(unsigned RevEntry);

  // The reverse complement of a word of the index (MinusByComplement()).
  unsigned ComplementWord(unsigned Word) const;

  // Each word's list length in an index that listed every entry's words
  // (both strands of every seed), into Sizes: the figures the logs report.
  void GetAllEntryListSizes(std::vector<unsigned> &Sizes) const;

  // The index's memory and word statistics, to the log, in those figures
  // (nothing without a log).
  void LogIndexStats(unsigned TopN) const;

  // The plus-strand entry of a seed.
  const char *GetSeedLabel(unsigned SeedIndex) const;
  unsigned GetSeedLength(unsigned SeedIndex) const;
  const byte *GetSeedSeq(unsigned SeedIndex) const;

  // Number of seeds (entries halved with m_Rev).
  unsigned GetSeedIndexCount() const { return m_Rev ? m_SeedCount / 2 : m_SeedCount; }

  unsigned EntryToSeedIndex(unsigned Entry) const { return m_Rev ? Entry / 2 : Entry; }

  // Frees the seeds; the store is empty afterwards.
  void ClearStore();

 private:
  // Tests may set up counts through tests/search/searchprobe.h.
  friend struct SearchProbe;

  unsigned PlusEntry(unsigned SeedIndex) const;

  SearchSettings m_Settings;
  Windex m_Windex;         // word length m_Settings.WordLength
  AlnParams m_AP;

  unsigned m_SeedCount = 0;       // stored entries
  unsigned m_MaxSeedCount = 0;    // allocated length of the per-entry arrays
  bool m_Rev = false;             // store the reverse complement of every seed too
  char **m_SeedLabels = nullptr;  // owned; both entries of a seed share one copy
  byte **m_SeedSeqs = nullptr;    // owned
  unsigned *m_SeedLengths = nullptr;
  // Per entry: 1 for a minus-strand entry whose words are listed in the
  // index itself; 0 for every other entry.
  byte *m_MinusListed = nullptr;
  unsigned m_MinusListedCount = 0;  // entries with m_MinusListed set
};

// The scratch of one search over a SeedStore.
class Searcher {
 public:
  Searcher() = default;
  virtual ~Searcher();
  Searcher(const Searcher &) = delete;
  Searcher &operator=(const Searcher &) = delete;

  // Searches over Store from now on (after its InitStore).
  void Attach(const SeedStore &Store);

  // Searches the seeds for (Label, Seq, L), which must stay valid until the
  // next Search or AddSeed. True when at least one seed was accepted; the
  // best accept (the later one among equal identities) is written to Best.
  // Sink may be null.
  bool Search(const char *Label, const byte *Seq, unsigned L, HitSink *Sink, SearchHit &Best);

  // Stores the query of the last Search as a new seed of Store (the one this
  // searcher reads); returns its seed index.
  unsigned AddQueryAsSeed(SeedStore &Store);

  // Frees the scratch.
  void ClearScratch();

  // Steps of a search, public for the batch search, tests and benchmarks.
  void SetQuery(const char *Label, const byte *Seq, unsigned L);
  // The current query's words and unique words with Step (counter Step,
  // unless Count is false).
  void SetQueryWords(unsigned Step, bool Count = true);
  void AllocSeqLength(unsigned L);
  // Room for every entry of the store (and at least AtLeast) in the
  // per-entry scratch.
  void ReserveEntries(unsigned AtLeast = 0);
  void SetWordCounts();
  // Clears the counters the last search set.
  void ClearCounts();

  // The word step and the candidates' word-count threshold of a query of
  // length L.
  void GetStepAndMinCount(unsigned L, unsigned &Step, unsigned &MinCount) const;

  // The candidates in entry order (m_HotSeeds, m_HotCounts) and the start of
  // their ordering; m_HotOrder is filled by OrderCandidates.
  void SetHotHits(unsigned MinCount);

  // The candidates of the current query (its words set) with at least
  // MinCount shared words. Either all at once (SetWordCounts, SetHotHits),
  // or by levels when some of its words have common lists (the index keeps
  // their bits): then only the entries that a walk may reach are counted,
  // and HasCandidate draws the next level when the walk needs it. Either
  // way the candidates come in the same order.
  void FindCandidates(unsigned MinCount);

  // Whether the current search has a candidate i, drawing further levels
  // as needed: candidates 0..i are then in m_HotSeeds and m_HotCounts, their
  // keys among m_SortKeys.
  bool HasCandidate(unsigned i) {
    while (i >= m_HotCount && m_ByLevel) LowerLevel();
    return i < m_HotCount;
  }

  // The trial order of candidates as one key: a greater key is tried
  // earlier (more shared words first, then the lower position); no two
  // candidates of one search have equal keys.
  static uint64 CandidateKey(unsigned Count, unsigned Pos) { return (uint64(Count) << 32) | uint64(~Pos); }
  static unsigned CandidatePosition(uint64 Key) { return ~unsigned(Key); }

  // Makes m_HotOrder[0..n-1] final (n at most m_HotCount): the positions
  // of the candidates by decreasing count, then increasing position (the
  // seed stored first comes first), ordering only as far as needed (timer
  // Sort).
  void OrderCandidates(unsigned n) {
    if (n > m_OrderReady) ExtendOrder(n);
  }

  // Starts the ordering of m_HotCounts[0..m_HotCount-1]; nothing is final.
  void StartCandidateOrder();

  // StartCandidateOrder, then orders them all.
  void SortCandidates();

  // Aligns the current query to one entry; null unless the path reaches the
  // accept threshold (counter AlignCurrToSeed).
  const char *AlignCurrToSeed(unsigned Entry);

  // The outcome of aligning the current query to one entry: the path and its
  // identity when the pair is accepted, a null path when it is rejected.
  struct PairOutcome {
    const char *Path = nullptr;
    double FractId = 0.0;
  };

  // Aligns the current query to Entry and judges the pair.
  PairOutcome AlignAndJudge(unsigned Entry);

  // The same for letters not (yet) in the store: the outcome equals that of
  // an entry holding them.
  PairOutcome AlignAndJudgeTo(const char *Label, const byte *Seq, unsigned L);

  // Tries the candidates of the current query (m_HotSeeds in the order of
  // OrderCandidates) under the settings' stops, reporting to Sink (may be
  // null). Outcome(Entry) gives each pair's outcome: AlignAndJudge, or one
  // recorded before. Returns whether any was accepted; the best in Best.
  // Visited, when given, receives the number of candidates reached.
  template <class OutcomeFn>
  bool TryCandidates(OutcomeFn &&Outcome, HitSink *Sink, SearchHit &Best,
                     unsigned *Visited = nullptr);

  // Fills the hit record for Entry.
  void FillHit(unsigned Entry, double FractId, const char *Path);

  // ---- What a search recorded elsewhere needs: the batch search ----

  // The store searched.
  const SeedStore &Store() const { return *m_Store; }

  // The current query's distinct words (SetQueryWords) and their number.
  const unsigned *GetUniqueWords() const { return m_UniqueWords; }
  unsigned GetUniqueWordCount() const { return m_UniqueWordCount; }

  // Whether the current search has a candidate i (HasCandidate): then the
  // candidates are ordered up to it (OrderCandidates), and Entry and Count
  // receive the i-th of the trial order and its shared words.
  bool CandidateInOrder(unsigned i, unsigned &Entry, unsigned &Count) {
    if (!HasCandidate(i)) return false;
    OrderCandidates(i + 1);
    const unsigned Pos = m_HotOrder[i];
    Entry = m_HotSeeds[Pos];
    Count = m_HotCounts[Pos];
    return true;
  }

  // The candidates drawn so far, and the bump rule's running threshold and
  // maximum after them: what the rule needs to go on with entries stored
  // later (CandidateFilter).
  unsigned CandidatesDrawn() const { return m_HotCount; }
  // Whether candidates remain to be drawn by levels (HasCandidate draws
  // them): until then the count drawn and the bump rule's scan may grow.
  bool DrawsMore() const { return m_ByLevel; }
  void GetBumpScan(unsigned &Min, unsigned &Max) const {
    Min = m_BumpMin;
    Max = m_BumpMax;
  }

  // Makes (Label, Seq, L) the query of the alignments to come, its words
  // not taken (the word arrays hold none of them), with the aligner ready.
  void SetAlignQuery(const char *Label, const byte *Seq, unsigned L);

  // Readies the aligner for the current query (Search does it before its
  // walk).
  void ReadyAligner() { m_PWA.SetQuery(m_QueryLabel, m_QuerySeq, m_QueryLength); }

  // Adopts a walk: the candidates to try are Entries[0..n-1] in this order,
  // and no more are drawn. n is at most the entries of the store.
  void AdoptWalk(const unsigned *Entries, unsigned n);

  // The words of other letters than the query's, at step 1, through the
  // word arrays, which then hold none of the query's words: distinct in
  // Out, grouped by word part (Windex::WordPart) in order of first
  // occurrence within a part, part p ending at PartEnds[p].
  void TakeGroupedWords(const byte *Seq, unsigned L, std::vector<unsigned> &Out,
                        unsigned *PartEnds);

  // Counting which words of others are among distinct words Words (a
  // query's): MarkWords, then CountMarked as often as needed, then
  // ClearMarks with the same words. The marks are clear between these uses.
  void MarkWords(const std::vector<unsigned> &Words) {
    for (unsigned w : Words) m_Marks[w] = 1;
  }
  unsigned CountMarked(const std::vector<unsigned> &Others) const {
    unsigned x = 0;
    for (unsigned w : Others) x += m_Marks[w];
    return x;
  }
  void ClearMarks(const std::vector<unsigned> &Words) {
    for (unsigned w : Words) m_Marks[w] = 0;
  }

  // The --check_fast statistics of the pairs this searcher aligned; and
  // those of the pairs aligned since the statistics were Before, taken out
  // of its own (they count where a replay uses the alignments).
  const AlnCheckStats &CheckStats() const { return m_PWA.CheckStats(); }
  AlnCheckStats WithdrawCheckSince(const AlnCheckStats &Before) {
    return m_PWA.WithdrawStatsSince(Before);
  }

 private:
  // Tests may set up and read the scratch (tests/search/searchprobe.h).
  friend struct SearchProbe;

  const SeedStore *m_Store = nullptr;

  // Every counter is 0 between searches except those of the entries listed
  // in m_Touched (when m_TouchedKnown), so a search clears and scans only
  // the entries that share a word with the query.
  uint16_t *m_WordCounts = nullptr;  // distinct query words found in each entry
  unsigned *m_Touched = nullptr;     // entries whose counter is not 0, each once (any order)
  unsigned m_TouchedCount = 0;
  bool m_TouchedKnown = false;      // false: any counter may be set (clear them all)
  unsigned *m_HotSeeds = nullptr;   // candidate entries of the current search
  unsigned *m_HotCounts = nullptr;  // their shared-word counts
  unsigned m_HotCount = 0;
  unsigned *m_HotOrder = nullptr;  // candidate positions in trial order (see OrderCandidates)
  uint64 *m_SortKeys = nullptr;    // count and position of each candidate (sort scratch)
  unsigned m_OrderReady = 0;       // m_HotOrder[0..m_OrderReady-1] are final
  unsigned m_EntryCapacity = 0;    // allocated length of the per-entry arrays above

  // The bump rule's running threshold and maximum after the last SetHotHits
  // (a later entry continues the same scan from them).
  unsigned m_BumpMin = 0;
  unsigned m_BumpMax = 0;

  unsigned m_MaxSeqLength = 0;  // allocated length of the query word arrays
  unsigned m_Step = 0;          // step of the current word arrays (0: not the query's)
  unsigned *m_QueryWords = nullptr;
  unsigned m_QueryWordCount = 0;
  unsigned *m_UniqueWords = nullptr;
  unsigned m_UniqueWordCount = 0;
  byte *m_Marks = nullptr;             // scratch of the unique-word pass, all clear between calls
  const char *m_QueryLabel = nullptr;  // current query, not owned
  const byte *m_QuerySeq = nullptr;
  unsigned m_QueryLength = 0;

  PWA m_PWA;  // HSP word length m_Settings.HSPWordLength

  // Candidates by levels: every entry with at least m_Level shared words is
  // counted, and those of them that are candidates are drawn (m_HotSeeds,
  // each level in entry order, and every level's counts below the one
  // before). More remain to draw while m_ByLevel.
  bool m_ByLevel = false;
  unsigned m_Level = 0;
  bool m_LevelsChosen = false;  // the last FindCandidates counted by levels

  void ExtendOrder(unsigned n);
  bool ChooseLevels();
  void CountRareLists();
  unsigned CountDense(unsigned Entry) const;
  void LowerLevel();
  void DrawLevel(unsigned Lo, unsigned Hi);
  template <class F>
  void ForEachOfWord(unsigned Word, F &&f) const;

  // A query word whose list is common: its bits, and with minus-strand
  // entries counted through complements those of its complement too.
  struct DenseWord {
    unsigned Word = 0;
    unsigned Size = 0;  // its list's length (with the complement's)
    const uint64_t *const *Bits = nullptr;  // its chunks (Windex::DenseChunks)
    unsigned n = 0;
    const uint64_t *const *CompBits = nullptr;
    unsigned Compn = 0;
  };
  unsigned m_MinCount = 0;
  std::vector<DenseWord> m_Dense;        // the query's common words, shortest list first
  unsigned m_DenseRead = 0;              // those whose lists are counted
  std::vector<unsigned> m_RareWords;     // the query's other words
  std::vector<std::vector<unsigned>> m_ByCount;  // counted entries not drawn yet, by count
  void KeepForLevel(unsigned Entry, unsigned Count);
  std::vector<unsigned> m_LevelKept;     // candidates drawn so far, in entry order
  std::vector<unsigned> m_LevelNew;      // a level's entries, in entry order
  std::vector<unsigned> m_LevelMerged;   // scratch of a level's merge
  void CountMinusByComplement(bool MaySaturate, bool Track, unsigned &n);
  const char *AlignCurrTo(const char *Label, const byte *Seq, unsigned L);

  SearchHit m_Hit;  // scratch record reused by every search
};

// A store with one searcher of its own: what a one-thread user needs.
class Ultra : public SeedStore, public Searcher {
 public:
  Ultra() = default;
  ~Ultra() override;

  // Settings (copied) and alignment parameters (copied).
  void Init(const SearchSettings &Settings, const AlnParams &AP);

  // Stores (Label, Seq, L) as a new seed; returns its seed index. The label
  // and letters are copied.
  unsigned AddSeed(const char *Label, const byte *Seq, unsigned L);

  // Stores the query of the last Search as a new seed; returns its index.
  unsigned AddSeed() { return AddQueryAsSeed(*this); }

  // Room for n entries, in the store and in the scratch.
  void AllocSeedCount(unsigned n);

  // Frees the per-seed and per-query arrays; the store is empty afterwards.
  void Clear();
};

template <class OutcomeFn>
bool Searcher::TryCandidates(OutcomeFn &&Outcome, HitSink *Sink, SearchHit &Best,
                             unsigned *Visited) {
  const SearchSettings &S = m_Store->Settings();
  CandidateStops Stops(S);
  double BestId = 0.0;
  unsigned i = 0;
  for (; HasCandidate(i); ++i) {
    OrderCandidates(i + 1);
    const unsigned Entry = m_HotSeeds[m_HotOrder[i]];
    if (S.Self && strcmp(m_Store->GetEntryLabel(Entry), m_QueryLabel) == 0) continue;

    const PairOutcome o = Outcome(Entry);
    if (o.Path != nullptr) {
      FillHit(Entry, o.FractId, o.Path);
      // A refused hit is neither counted nor kept.
      if (S.AllHits && Sink != nullptr && !Sink->OnHit(m_Hit)) {
        ++i;
        break;
      }
      if (o.FractId >= BestId) {
        Best = m_Hit;
        BestId = o.FractId;
      }
      if (Stops.Stop(true)) {
        ++i;
        break;
      }
    } else {
      if (S.OutputRejects && Sink != nullptr) {
        FillHit(Entry, 0.0, "?");
        Sink->OnHit(m_Hit);
      }
      if (Stops.Stop(false)) {
        ++i;
        break;
      }
    }
  }
  if (Visited != nullptr) *Visited = i;
  if (Stops.Accepts == 0) return false;
  if (!S.AllHits && Sink != nullptr) Sink->OnHit(Best);
  return true;
}
