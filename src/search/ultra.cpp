#include "search/ultra.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "align/scorepath.h"
#include "search/wordparams.h"

SeedStore::~SeedStore() { ClearStore(); }

Searcher::~Searcher() {
  ClearScratch();
  free(m_Marks);
}

Ultra::~Ultra() { Clear(); }

void SeedStore::InitStore(const SearchSettings &Settings, const AlnParams &AP) {
  m_Settings = Settings;
  m_Rev = Settings.Rev;
  m_Windex.Init(Settings.WordLength);
  m_AP = AP;
}

void SeedStore::Retune(const SearchSettings &Settings) {
  // The index, the searchers' aligners and the entries were made for these.
  asserta(Settings.WordLength == m_Settings.WordLength, "ultra", __LINE__);
  asserta(Settings.HSPWordLength == m_Settings.HSPWordLength, "ultra", __LINE__);
  asserta(Settings.Rev == m_Rev, "ultra", __LINE__);
  m_Settings = Settings;
}

void Searcher::Attach(const SeedStore &Store) {
  m_Store = &Store;
  const SearchSettings &S = Store.Settings();
  m_PWA.Init(S.HSPWordLength, S.Check, S.LogMemGrows);
  free(m_Marks);
  m_Marks = (byte *)mymalloc(Store.GetIndex().GetWordCount());
  memset(m_Marks, 0, Store.GetIndex().GetWordCount());
  ReserveEntries();
}

void Ultra::Init(const SearchSettings &Settings, const AlnParams &AP) {
  InitStore(Settings, AP);
  Attach(*this);
}

void SeedStore::ClearStore() {
  for (unsigned Entry = 0; Entry < m_SeedCount; ++Entry) {
    // The reverse-strand entry shares the label of the entry before it.
    const bool Shared = (Entry > 0 && m_SeedLabels[Entry] == m_SeedLabels[Entry - 1]);
    if (!Shared) free(m_SeedLabels[Entry]);
    free(m_SeedSeqs[Entry]);
  }
  free(m_SeedLabels);
  free(m_SeedSeqs);
  free(m_SeedLengths);
  free(m_MinusListed);
  m_SeedLabels = nullptr;
  m_SeedSeqs = nullptr;
  m_SeedLengths = nullptr;
  m_MinusListed = nullptr;
  m_MinusListedCount = 0;
  m_SeedCount = 0;
  m_MaxSeedCount = 0;
}

void Searcher::ClearScratch() {
  free(m_WordCounts);
  free(m_Touched);
  free(m_HotSeeds);
  free(m_HotCounts);
  free(m_HotOrder);
  free(m_SortKeys);
  free(m_QueryWords);
  free(m_UniqueWords);
  m_WordCounts = nullptr;
  m_Touched = nullptr;
  m_TouchedCount = 0;
  m_TouchedKnown = false;
  m_HotSeeds = nullptr;
  m_HotCounts = nullptr;
  m_HotOrder = nullptr;
  m_SortKeys = nullptr;
  m_QueryWords = nullptr;
  m_UniqueWords = nullptr;
  m_EntryCapacity = 0;
  m_HotCount = 0;
  m_OrderReady = 0;
  m_MaxSeqLength = 0;
  m_Step = 0;
  m_QueryWordCount = 0;
  m_UniqueWordCount = 0;
  m_QueryLabel = nullptr;
  m_QuerySeq = nullptr;
  m_QueryLength = 0;
}

void Ultra::Clear() {
  ClearStore();
  ClearScratch();
}

// Bytes for n elements of ElemBytes each, checked against the allocator's
// 32-bit count.
static unsigned ArrayBytes(uint64 n, unsigned ElemBytes) {
  const uint64 Bytes = n * ElemBytes;
  asserta(Bytes <= 0xffffffffu, "ultra", __LINE__);
  return unsigned(Bytes);
}

void Searcher::AllocSeqLength(unsigned L) {
  if (L <= m_MaxSeqLength) return;
  StartTimer(TIMER_U_AllocSeqLength);
  m_MaxSeqLength = (L > 0xffffffffu - 1024 ? 0xffffffffu : L + 1024);
  if (m_Store->Settings().LogMemGrows) Log("Ultra::AllocSeqLength(%u)\n", m_MaxSeqLength);
  free(m_QueryWords);
  free(m_UniqueWords);
  m_QueryWords = (unsigned *)mymalloc(ArrayBytes(m_MaxSeqLength, sizeof(unsigned)));
  m_UniqueWords = (unsigned *)mymalloc(ArrayBytes(m_MaxSeqLength, sizeof(unsigned)));
  m_QueryWordCount = 0;
  m_UniqueWordCount = 0;
  m_Step = 0;
  EndTimer(TIMER_U_AllocSeqLength);
}

// Copies the first Keep elements of Old into a new array of n elements.
template <class T>
static T *Regrow(T *Old, unsigned Keep, unsigned n) {
  T *New = (T *)mymalloc(ArrayBytes(n, sizeof(T)));
  if (Keep > 0) memcpy((void *)New, (const void *)Old, size_t(Keep) * sizeof(T));
  free((void *)Old);
  return New;
}

void SeedStore::AllocSeedCount(unsigned n) {
  if (n <= m_MaxSeedCount) return;
  StartTimer(TIMER_U_AllocSeedCount);
  uint64 NewMax = (n <= 99999 ? 100000 : (uint64(n) * 3) / 2);
  if (NewMax > 0xffffffffu) NewMax = 0xffffffffu;
  m_MaxSeedCount = unsigned(NewMax);
  if (m_Settings.LogMemGrows) Log("Ultra::AllocSeedCount(%u)\n", m_MaxSeedCount);
  m_SeedLabels = Regrow(m_SeedLabels, m_SeedCount, m_MaxSeedCount);
  m_SeedSeqs = Regrow(m_SeedSeqs, m_SeedCount, m_MaxSeedCount);
  m_SeedLengths = Regrow(m_SeedLengths, m_SeedCount, m_MaxSeedCount);
  m_MinusListed = Regrow(m_MinusListed, m_SeedCount, m_MaxSeedCount);
  EndTimer(TIMER_U_AllocSeedCount);
}

void Searcher::ReserveEntries(unsigned AtLeast) {
  const unsigned n = (AtLeast > m_Store->GetEntryCapacity() ? AtLeast : m_Store->GetEntryCapacity());
  if (n <= m_EntryCapacity) return;
  StartTimer(TIMER_U_AllocSeedCount);
  const unsigned Old = m_EntryCapacity;
  m_WordCounts = Regrow(m_WordCounts, Old, n);
  // The counters of entries still to come start at 0, as a search leaves them.
  memset(m_WordCounts + Old, 0, size_t(n - Old) * sizeof(uint16_t));
  m_Touched = Regrow(m_Touched, m_TouchedCount, n);
  m_HotSeeds = Regrow(m_HotSeeds, 0, n);
  m_HotCounts = Regrow(m_HotCounts, 0, n);
  m_HotOrder = Regrow(m_HotOrder, 0, n);
  m_SortKeys = Regrow(m_SortKeys, 0, n);
  m_HotCount = 0;
  m_OrderReady = 0;
  m_EntryCapacity = n;
  EndTimer(TIMER_U_AllocSeedCount);
}

void Ultra::AllocSeedCount(unsigned n) {
  SeedStore::AllocSeedCount(n);
  ReserveEntries();
}

void Searcher::SetQuery(const char *Label, const byte *Seq, unsigned L) {
  m_QueryLabel = Label;
  m_QuerySeq = Seq;
  m_QueryLength = L;
}

void Searcher::SetQueryWords(unsigned Step, bool Count) {
  const Windex &WX = m_Store->GetIndex();
  m_QueryWordCount = WX.SeqToWords(m_QuerySeq, m_QueryLength, Step, m_QueryWords);
  m_UniqueWordCount = WX.GetUniqueWords(m_QueryWords, m_QueryWordCount, m_UniqueWords, m_Marks);
  m_Step = Step;
  if (Count) IncCounter(COUNTER_Step, Step);
}

void Searcher::TakeGroupedWords(const byte *Seq, unsigned L, std::vector<unsigned> &Out,
                                unsigned *PartEnds) {
  const Windex &WX = m_Store->GetIndex();
  AllocSeqLength(L);
  const unsigned n = WX.SeqToWords(Seq, L, 1, m_QueryWords);
  const unsigned u = WX.GetUniqueWords(m_QueryWords, n, m_UniqueWords, m_Marks);
  // WordPart without its division: when the number of words is a power of
  // two, a shift; else part p begins at the first word w with WordPart(w)
  // >= p, and a word's part is the number of beginnings after the first
  // that it reaches. The parts are kept in the spent word array meanwhile.
  const unsigned P = Windex::WordParts;
  const unsigned WC = WX.GetWordCount();
  unsigned *Parts = m_QueryWords;
  unsigned Starts[P + 1] = {};
  if ((WC & (WC - 1)) == 0 && WC >= P) {
    unsigned Shift = 0;
    while ((P << Shift) < WC) ++Shift;
    for (unsigned i = 0; i < u; ++i) {
      const unsigned Part = m_UniqueWords[i] >> Shift;
      Parts[i] = Part;
      ++Starts[Part + 1];
    }
  } else {
    unsigned Begin[P];
    for (unsigned p = 0; p < P; ++p) Begin[p] = unsigned((uint64(p) * WC + P - 1) / P);
    for (unsigned i = 0; i < u; ++i) {
      const unsigned w = m_UniqueWords[i];
      unsigned Part = 0;
      for (unsigned p = 1; p < P; ++p) Part += (w >= Begin[p]);
      Parts[i] = Part;
      ++Starts[Part + 1];
    }
  }
  for (unsigned p = 0; p < P; ++p) Starts[p + 1] += Starts[p];
  for (unsigned p = 0; p < P; ++p) PartEnds[p] = Starts[p + 1];
  Out.resize(u);
  for (unsigned i = 0; i < u; ++i) Out[Starts[Parts[i]]++] = m_UniqueWords[i];
  m_Step = 0;  // the word arrays no longer hold the query's words
}

void Searcher::SetAlignQuery(const char *Label, const byte *Seq, unsigned L) {
  AllocSeqLength(L);
  SetQuery(Label, Seq, L);
  m_Step = 0;  // the word arrays do not hold this query's words
  ReadyAligner();
}

void Searcher::AdoptWalk(const unsigned *Entries, unsigned n) {
  asserta(n <= m_EntryCapacity, "ultra", __LINE__);
  for (unsigned i = 0; i < n; ++i) {
    m_HotSeeds[i] = Entries[i];
    m_HotOrder[i] = i;
  }
  m_HotCount = n;
  m_OrderReady = n;
  m_ByLevel = false;
}

unsigned Ultra::AddSeed(const char *Label, const byte *Seq, unsigned L) {
  AllocSeqLength(L);
  SetQuery(Label, Seq, L);
  SetQueryWords(1);
  return AddSeed();
}

// Stores one entry: a copy of the letters (room only when Seq is null), and a
// copy of the label unless SharedLabel (the plus-strand entry's copy) is given.
unsigned SeedStore::AddEntry(const char *Label, char *SharedLabel, const byte *Seq, unsigned L) {
  StartTimer(TIMER_U_AddSeed);
  const unsigned SeedIndex = m_SeedCount;
  if (SharedLabel != nullptr)
    m_SeedLabels[SeedIndex] = SharedLabel;
  else
    m_SeedLabels[SeedIndex] = strdup(Label == nullptr ? "" : Label);
  asserta(m_SeedLabels[SeedIndex], "ultra", __LINE__);
  byte *Copy = (byte *)mymalloc(L + 1);
  if (Seq != nullptr && L > 0) memcpy(Copy, Seq, L);
  Copy[L] = 0;
  m_SeedSeqs[SeedIndex] = Copy;
  m_SeedLengths[SeedIndex] = L;
  m_MinusListed[SeedIndex] = 0;
  ++m_SeedCount;
  EndTimer(TIMER_U_AddSeed);
  return SeedIndex;
}

unsigned SeedStore::AddMinusEntry(unsigned PlusEntry, const byte *RevSeq) {
  const unsigned L = m_SeedLengths[PlusEntry];
  const unsigned RevEntry = AddEntry(nullptr, m_SeedLabels[PlusEntry], RevSeq, L);
  if (RevSeq == nullptr) RevComp(m_SeedSeqs[PlusEntry], L, m_SeedSeqs[RevEntry]);
  return RevEntry;
}

unsigned SeedStore::AddSeedUnindexed(const char *Label, const byte *Seq, unsigned L) {
  AllocSeedCount(m_SeedCount + (m_Rev ? 2 : 1));
  const unsigned Entry = AddEntry(Label, nullptr, Seq, L);
  if (!m_Rev) return Entry;
  AddMinusEntry(Entry, nullptr);
  return Entry / 2;
}

unsigned Searcher::AddQueryAsSeed(SeedStore &Store) {
  asserta(&Store == m_Store, "ultra", __LINE__);
  if (m_Step != 1) SetQueryWords(1);
  const bool Rev = Store.BothStrands();
  Store.AllocSeedCount(Store.GetEntryCount() + (Rev ? 2 : 1));
  ReserveEntries();

  const unsigned Entry = Store.AddEntry(m_QueryLabel, nullptr, m_QuerySeq, m_QueryLength);
  Store.IndexWords(Entry, m_UniqueWords, m_UniqueWordCount);
  if (!Rev) return Entry;

  const unsigned L = m_QueryLength;
  const unsigned RevEntry = Store.AddMinusEntry(Entry, nullptr);
  const byte *RevSeq = Store.GetEntrySeq(RevEntry);

  // The reverse strand's words count as taken whether or not they are
  // listed.
  IncCounter(COUNTER_Step, 1);
  if (!Store.NoteMinusListing(RevEntry)) return Entry / 2;
  // The word arrays now hold the reverse strand's words, not the query's.
  const Windex &WX = Store.GetIndex();
  m_QueryWordCount = WX.SeqToWords(RevSeq, L, 1, m_QueryWords);
  m_UniqueWordCount = WX.GetUniqueWords(m_QueryWords, m_QueryWordCount, m_UniqueWords, m_Marks);
  m_Step = 0;
  Store.IndexWords(RevEntry, m_UniqueWords, m_UniqueWordCount);
  return Entry / 2;
}

// Appends to Hot every entry of [0, n) whose counter is at least MinCount
// (at least 1), in entry order; returns the new length. Most counters are
// below it, so eight are tested at once and only the passing ones visited.
static unsigned ScanCounts(const uint16_t *Counts, unsigned n, unsigned MinCount, unsigned *Hot,
                           unsigned k) {
  unsigned Entry = 0;
#ifdef __SSE2__
  if (MinCount <= 0xffffu) {
    // x >= MinCount exactly when x - (MinCount - 1), saturated at 0, is not 0.
    const __m128i Below = _mm_set1_epi16(short(MinCount - 1));
    const __m128i Zero = _mm_setzero_si128();
    for (; Entry + 8 <= n; Entry += 8) {
      const __m128i x = _mm_loadu_si128((const __m128i *)(Counts + Entry));
      const __m128i Fails = _mm_cmpeq_epi16(_mm_subs_epu16(x, Below), Zero);
      unsigned Pass = unsigned(~_mm_movemask_epi8(Fails)) & 0xffffu;
      while (Pass != 0) {
        const unsigned Bit = unsigned(__builtin_ctz(Pass));
        Hot[k++] = Entry + Bit / 2;
        Pass &= Pass - 1;
        Pass &= Pass - 1;  // two mask bits per counter
      }
    }
  }
#endif
  for (; Entry < n; ++Entry)
    if (Counts[Entry] >= MinCount) Hot[k++] = Entry;
  return k;
}

void Searcher::ClearCounts() {
  // Only the touched counters when they are known, else all of them.
  if (m_TouchedKnown) {
    for (unsigned i = 0; i < m_TouchedCount; ++i) m_WordCounts[m_Touched[i]] = 0;
  } else if (m_Store->GetEntryCount() > 0)
    memset(m_WordCounts, 0, size_t(m_Store->GetEntryCount()) * sizeof(uint16_t));
  m_TouchedCount = 0;
  m_TouchedKnown = true;
}

void Searcher::SetWordCounts() {
  StartTimer(TIMER_U_SetWordCounts);
  const unsigned SeedCount = m_Store->GetEntryCount();
  uint16_t *Counts = m_WordCounts;
  const Windex &WX = m_Store->GetIndex();

  ClearCounts();

  // When the query's words reach only a small part of the store, the
  // entries they touch are listed, so that this search's candidates and the
  // next search's clearing visit only those; when they reach much of it
  // (words common to most seeds), every counter is scanned and cleared
  // instead, which then costs less than the list.
  const SeedStore &St = *m_Store;
  const bool ByComplement = St.MinusByComplement();
  uint64 Total = 0;
  for (unsigned i = 0; i < m_UniqueWordCount; ++i) {
    Total += WX.ListSize(m_UniqueWords[i]);
    if (ByComplement) Total += WX.ListSize(St.ComplementWord(m_UniqueWords[i]));
  }
  const bool Track = (Total < SeedCount / 8);

  unsigned *Touched = m_Touched;
  unsigned n = 0;
  // A count can only pass 65,535 when the query has more distinct words;
  // then the counts stop there instead of wrapping.
  const bool MaySaturate = (m_UniqueWordCount > 0xffffu);
  // The last pieces of the lists a few words ahead are fetched meanwhile.
  const unsigned Ahead = 4;
  for (unsigned i = 0; i < m_UniqueWordCount && i < Ahead; ++i)
    __builtin_prefetch(WX.LastPiece(m_UniqueWords[i]));
  for (unsigned i = 0; i < m_UniqueWordCount; ++i) {
    const unsigned Word = m_UniqueWords[i];
    if (i + Ahead < m_UniqueWordCount) __builtin_prefetch(WX.LastPiece(m_UniqueWords[i + Ahead]));
    if (MaySaturate) {
      WX.ForEachStretchFromLast(Word, [Counts](const unsigned *List, unsigned Size) {
        for (unsigned j = 0; j < Size; ++j) {
          uint16_t &c = Counts[List[j]];
          c = uint16_t(c + (c != 0xffffu));
        }
        return true;
      });
    } else if (Track) {
      WX.ForEachStretchFromLast(Word, [Counts, Touched, &n](const unsigned *List, unsigned Size) {
        unsigned k = n;  // in a register through the loop
        for (unsigned j = 0; j < Size; ++j) {
          const unsigned Entry = List[j];
          const unsigned c = Counts[Entry];
          // Listed at its first word; the next entry overwrites the slot
          // otherwise.
          Touched[k] = Entry;
          k += (c == 0);
          Counts[Entry] = uint16_t(c + 1);
        }
        n = k;
        return true;
      });
    } else {
      WX.ForEachStretchFromLast(Word, [Counts](const unsigned *List, unsigned Size) {
        for (unsigned j = 0; j < Size; ++j) ++Counts[List[j]];
        return true;
      });
    }
  }
  if (ByComplement) CountMinusByComplement(MaySaturate, Track, n);
  m_TouchedCount = n;
  m_TouchedKnown = (Track && !MaySaturate);
  EndTimer(TIMER_U_SetWordCounts);
}

// The minus-strand entries that the index does not list: entry 2i+1 holds
// query word w when entry 2i lists w's reverse complement. Distinct words
// have distinct complements, so each counter still counts distinct words.
void Searcher::CountMinusByComplement(bool MaySaturate, bool Track, unsigned &n) {
  const SeedStore &St = *m_Store;
  const Windex &WX = St.GetIndex();
  uint16_t *Counts = m_WordCounts;
  unsigned *Touched = m_Touched;
  // Only entries 2i and listed entries 2i+1 are in the lists.
  const bool AnyListed = (St.GetMinusListedCount() > 0);
  for (unsigned i = 0; i < m_UniqueWordCount; ++i) {
    const unsigned Word = St.ComplementWord(m_UniqueWords[i]);
    WX.ForEachStretchFromLast(Word, [&](const unsigned *List, unsigned Size) {
      unsigned k = n;
      for (unsigned j = 0; j < Size; ++j) {
        const unsigned Entry = List[j];
        if (AnyListed && (Entry % 2 == 1 || St.IsMinusListed(Entry + 1))) continue;
        uint16_t &c = Counts[Entry + 1];
        if (MaySaturate) {
          c = uint16_t(c + (c != 0xffffu));
        } else {
          Touched[k] = Entry + 1;
          k += (Track && c == 0);
          c = uint16_t(c + 1);
        }
      }
      n = k;
      return true;
    });
  }
}

unsigned SeedStore::AddSeedIndexedLater(const char *Label, const byte *Seq, unsigned L) {
  AllocSeedCount(m_SeedCount + (m_Rev ? 2 : 1));
  const unsigned Entry = AddEntry(Label, nullptr, Seq, L);
  if (!m_Rev) return Entry;
  NoteMinusListing(AddMinusEntry(Entry, nullptr));
  return Entry / 2;
}

bool SeedStore::NoteMinusListing(unsigned RevEntry) {
  bool List = true;
  if (MinusByComplement()) {
    const byte *Seq = m_SeedSeqs[RevEntry - 1];
    const unsigned L = m_SeedLengths[RevEntry - 1];
    List = false;
    for (unsigned i = 0; i < L; ++i) {
      const byte c = Seq[i];
      if (g_CharToLetter[c] + g_CharToLetter[g_CharToCompChar[c]] != 3) {
        List = true;
        break;
      }
    }
  }
  m_MinusListed[RevEntry] = byte(List);
  m_MinusListedCount += List;
  return List;
}

unsigned SeedStore::ComplementWord(unsigned Word) const {
  // Base 4: the letters' codes complemented (3 - x) in reverse order.
  unsigned Rev = 0;
  for (unsigned i = 0; i < m_Windex.GetWordLength(); ++i) {
    Rev = (Rev << 2) | (3 - (Word & 3));
    Word >>= 2;
  }
  return Rev;
}

void SeedStore::GetAllEntryListSizes(std::vector<unsigned> &Sizes) const {
  const Windex &WX = m_Windex;
  const unsigned WordCount = WX.GetWordCount();
  Sizes.resize(WordCount);
  for (unsigned Word = 0; Word < WordCount; ++Word) Sizes[Word] = WX.ListSize(Word);
  if (!MinusByComplement()) return;
  for (unsigned Word = 0; Word < WordCount; ++Word) {
    unsigned Unlisted = 0;
    WX.ForEachStretchFromLast(Word, [&](const unsigned *List, unsigned Size) {
      for (unsigned j = 0; j < Size; ++j)
        Unlisted += (List[j] % 2 == 0 && m_MinusListed[List[j] + 1] == 0);
      return true;
    });
    Sizes[ComplementWord(Word)] += Unlisted;
  }
}

void SeedStore::LogIndexStats(unsigned TopN) const {
  // The statistics rank every word (a sort of 3.2 million for proteins):
  // nothing to do when no log takes them.
  if (GetLogFile() == nullptr) return;
  if (!MinusByComplement()) {
    // The index lists every entry: its own lengths, without a copy.
    m_Windex.GetMemBytes();
    m_Windex.LogWordStats(TopN);
    return;
  }
  std::vector<unsigned> Sizes;
  GetAllEntryListSizes(Sizes);
  m_Windex.GetMemBytes(Sizes.data());
  m_Windex.LogWordStats(TopN, Sizes.data());
}

void Searcher::SetHotHits(unsigned MinCount) {
  StartTimer(TIMER_U_SetHotHits);
  const unsigned SeedCount = m_Store->GetEntryCount();
  const uint16_t *Counts = m_WordCounts;
  const unsigned Bump = m_Store->Settings().Bump;
  unsigned n = 0;
  // Entries that reach MinCount, in entry order: from the touched entries
  // when they are known (an entry not listed has a count of 0), else from a
  // scan of every counter.
  unsigned *Hot = m_HotSeeds;
  if (MinCount == 0) {
    for (unsigned Entry = 0; Entry < SeedCount; ++Entry) Hot[n++] = Entry;
  } else if (m_TouchedKnown) {
    for (unsigned i = 0; i < m_TouchedCount; ++i) {
      const unsigned Entry = m_Touched[i];
      Hot[n] = Entry;
      n += (Counts[Entry] >= MinCount);
    }
    std::sort(Hot, Hot + n);
  } else
    n = ScanCounts(Counts, SeedCount, MinCount, Hot, 0);
  if (Bump != 0 && MinCount != 0) {
    // The threshold rises only when a new maximum arrives, to Bump% of it,
    // and never above the previous maximum; entries already taken stay.
    CandidateFilter F(MinCount, Bump, MinCount, 0);
    unsigned Kept = 0;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned Entry = Hot[i];
      if (F.Pass(Counts[Entry])) Hot[Kept++] = Entry;
    }
    n = Kept;
    m_BumpMin = F.t;
    m_BumpMax = F.Max;
  }
  for (unsigned i = 0; i < n; ++i) m_HotCounts[i] = Counts[Hot[i]];
  m_HotCount = n;
  m_ByLevel = false;
  PauseTimer(TIMER_U_SetHotHits);
  StartCandidateOrder();
  StartTimer(TIMER_U_SetHotHits);
  EndTimer(TIMER_U_SetHotHits);
  IncCounter(COUNTER_HotHits, n);
}

// Candidates are tried by decreasing shared words, then by increasing
// position (the hot list is in entry order, so the seed stored first comes
// first): one total order, whatever sort produces it. A key packs both so
// that a greater key is tried earlier and no two keys are equal.
void Searcher::StartCandidateOrder() {
  StartTimer(TIMER_Sort);
  const unsigned n = m_HotCount;
  uint64 *Keys = m_SortKeys;
  for (unsigned i = 0; i < n; ++i) Keys[i] = CandidateKey(m_HotCounts[i], i);
  m_OrderReady = 0;
  EndTimer(TIMER_Sort);
}

// A search rarely tries more than a handful of candidates, so only a prefix
// is ordered: the next part is selected from the rest, then sorted, and the
// part grows geometrically as a search asks for more.
void Searcher::ExtendOrder(unsigned n) {
  StartTimer(TIMER_Sort);
  asserta(n <= m_HotCount, "ultra", __LINE__);
  const unsigned Done = m_OrderReady;
  const unsigned Total = m_HotCount;
  unsigned Want = std::max(std::max(16u, 2 * Done), n);
  if (Want > Total) Want = Total;
  uint64 *Keys = m_SortKeys;
  const auto Greater = [](uint64 a, uint64 b) { return a > b; };
  if (Want < Total) std::nth_element(Keys + Done, Keys + Want, Keys + Total, Greater);
  std::sort(Keys + Done, Keys + Want, Greater);
  for (unsigned i = Done; i < Want; ++i) m_HotOrder[i] = CandidatePosition(Keys[i]);
  m_OrderReady = Want;
  EndTimer(TIMER_Sort);
}

void Searcher::SortCandidates() {
  StartCandidateOrder();
  OrderCandidates(m_HotCount);
}

const char *Searcher::AlignCurrToSeed(unsigned Entry) {
  const SeedStore &St = *m_Store;
  return AlignCurrTo(St.GetEntryLabel(Entry), St.GetEntrySeq(Entry), St.GetEntryLength(Entry));
}

const char *Searcher::AlignCurrTo(const char *Label, const byte *Seq, unsigned L) {
  IncCounter(COUNTER_AlignCurrToSeed);
  const SeedStore &St = *m_Store;
  m_PWA.SetTarget(Label, Seq, L);
  // Only an alignment that reaches the threshold is kept.
  return m_PWA.AlignAtLeast(St.GetAlnParams(), St.Settings().AH, St.Settings().FractId);
}

Searcher::PairOutcome Searcher::AlignAndJudge(unsigned Entry) {
  const SeedStore &St = *m_Store;
  return AlignAndJudgeTo(St.GetEntryLabel(Entry), St.GetEntrySeq(Entry), St.GetEntryLength(Entry));
}

Searcher::PairOutcome Searcher::AlignAndJudgeTo(const char *Label, const byte *Seq, unsigned L) {
  PairOutcome o;
  const char *Path = AlignCurrTo(Label, Seq, L);
  if (Path == nullptr) return o;
  // Coverage is judged first: a pair that fails it is a reject like any.
  const SearchSettings &S = m_Store->Settings();
  if ((S.CovShort > 0.0 || S.CovLong > 0.0) &&
      !PathCovers(Path, m_QueryLength, L, S.CovShort, S.CovLong))
    return o;
  const double Id = GetFractIdGivenPath(m_QuerySeq, Seq, Path, m_Store->Settings().IdPrefix);
  if (Id >= m_Store->Settings().FractId) {
    o.Path = Path;
    o.FractId = Id;
  }
  return o;
}

void Searcher::FillHit(unsigned Entry, double FractId, const char *Path) {
  SearchHit &h = m_Hit;
  const SeedStore &St = *m_Store;
  h.QueryLabel = m_QueryLabel;
  h.QuerySeq = m_QuerySeq;
  h.QueryStart = 0;
  h.QueryLength = m_QueryLength;
  h.TargetLabel = St.GetEntryLabel(Entry);
  h.TargetSeq = St.GetEntrySeq(Entry);
  h.SeedStart = 0;
  h.TargetLength = St.GetEntryLength(Entry);
  if (St.Settings().Nucleo)
    h.Strand = (St.BothStrands() && Entry % 2 == 1 ? '-' : '+');
  else
    h.Strand = '.';
  h.SeedIndex = St.EntryToSeedIndex(Entry);
  h.FractId = FractId;
  h.Path = Path;
}

void Searcher::GetStepAndMinCount(unsigned L, unsigned &Step, unsigned &MinCount) const {
  const SearchSettings &S = m_Store->Settings();
  Step = 1;
  MinCount = 0;
  if (S.WordCountReject) {
    const unsigned MW = MinWords(L, m_Store->GetIndex().GetWordLength(), m_Store->Settings().FractId,
                                 m_Store->Settings().Nucleo);
    const unsigned SW = S.StepWords;
    if (SW != 0) {
      Step = (MW / SW > 1 ? MW / SW : 1);
      MinCount = (MW < SW / 2 ? MW : SW / 2);
    } else
      MinCount = MW;
  }
}

bool Searcher::Search(const char *Label, const byte *Seq, unsigned L, HitSink *Sink,
                      SearchHit &Best) {
  IncCounter(COUNTER_Search);
  ReserveEntries();
  AllocSeqLength(L);
  SetQuery(Label, Seq, L);

  unsigned Step, MinCount;
  GetStepAndMinCount(L, Step, MinCount);
  SetQueryWords(Step);
  FindCandidates(MinCount);
  m_PWA.SetQuery(Label, Seq, L);
  return TryCandidates([this](unsigned Entry) { return AlignAndJudge(Entry); }, Sink, Best);
}

// Entry of a seed's plus strand, with the range check in the store's terms.
unsigned SeedStore::PlusEntry(unsigned SeedIndex) const {
  if (m_Rev) {
    if (SeedIndex >= 0x80000000u) AssertFailed("SeedIndex*2 < m_SeedCount", "ultra", __LINE__);
    asserta(SeedIndex*2 < m_SeedCount, "ultra", __LINE__);
    return SeedIndex * 2;
  }
  asserta(SeedIndex < m_SeedCount, "ultra", __LINE__);
  return SeedIndex;
}

const char *SeedStore::GetSeedLabel(unsigned SeedIndex) const {
  return m_SeedLabels[PlusEntry(SeedIndex)];
}

unsigned SeedStore::GetSeedLength(unsigned SeedIndex) const {
  return m_SeedLengths[PlusEntry(SeedIndex)];
}

const byte *SeedStore::GetSeedSeq(unsigned SeedIndex) const { return m_SeedSeqs[PlusEntry(SeedIndex)]; }
