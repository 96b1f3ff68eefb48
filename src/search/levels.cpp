// Candidates by levels.
//
// A walk tries candidates by decreasing shared words, then the entry stored
// first, and it usually stops after a few. Counting every entry that shares
// a word is then mostly wasted on the common words, whose lists hold a large
// share of the store. So a query's words are split: the rare ones, whose
// lists are read, and the common ones, whose lists the index also keeps as
// bits. An entry that is in none of the rare lists shares at most as many
// words as there are common ones (d), so after the rare lists are read and
// each entry they hold is completed with the bits, every entry with at
// least d + 1 shared words is counted: the level. When the walk has tried
// every candidate at or above the level and needs more, the shortest common
// list not yet read is read (the entries new to the count are completed
// with the bits) and the level falls by one.
//
// The order is exact at every level: a candidate with n >= level shared
// words comes after every candidate with more, and among equal counts the
// one stored first comes first. The bump rule too: an entry below the level
// can neither raise the threshold above the level nor be a maximum that an
// entry at or above it is compared with, so the rule applied in entry order
// to the entries at or above the level keeps exactly those that the rule
// over every entry keeps.
#include <algorithm>

#include "search/ultra.h"

// Calls f(Entry) for every entry that holds Word: its list, and with
// minus-strand entries counted through complements, the minus entry of each
// plus entry of the complement's list that the index does not list.
template <class F>
void Searcher::ForEachOfWord(unsigned Word, F &&f) const {
  const SeedStore &St = *m_Store;
  const Windex &WX = St.GetIndex();
  WX.ForEachStretchFromLast(Word, [&f](const unsigned *List, unsigned Size) {
    for (unsigned j = 0; j < Size; ++j) f(List[j]);
    return true;
  });
  if (!St.MinusByComplement()) return;
  const bool AnyListed = (St.GetMinusListedCount() > 0);
  WX.ForEachStretchFromLast(St.ComplementWord(Word), [&](const unsigned *List, unsigned Size) {
    for (unsigned j = 0; j < Size; ++j) {
      const unsigned Entry = List[j];
      if (AnyListed && (Entry % 2 == 1 || St.IsMinusListed(Entry + 1))) continue;
      f(Entry + 1);
    }
    return true;
  });
}

// The common words of the query: those whose lists (and complements' lists)
// have bits. Levels are used when there are any and the counts cannot pass
// the counters' limit.
bool Searcher::ChooseLevels() {
  const SeedStore &St = *m_Store;
  const Windex &WX = St.GetIndex();
  const bool ByComplement = St.MinusByComplement();
  m_Dense.clear();
  m_RareWords.clear();
  if (m_MinCount == 0 || m_UniqueWordCount > 0xffffu) return false;
  for (unsigned i = 0; i < m_UniqueWordCount; ++i) {
    const unsigned Word = m_UniqueWords[i];
    DenseWord d;
    d.Word = Word;
    d.Bits = WX.DenseChunks(Word, d.n);
    d.Size = WX.ListSize(Word);
    if (d.Bits != nullptr && ByComplement) {
      const unsigned Comp = St.ComplementWord(Word);
      d.CompBits = WX.DenseChunks(Comp, d.Compn);
      d.Size += WX.ListSize(Comp);
    }
    if (d.Bits == nullptr || (ByComplement && d.CompBits == nullptr))
      m_RareWords.push_back(Word);
    else
      m_Dense.push_back(d);
  }
  if (m_Dense.empty()) return false;
  // The shortest common list is read first when the level falls; equal
  // lengths by word, so that the order is the query's own.
  std::sort(m_Dense.begin(), m_Dense.end(), [](const DenseWord &a, const DenseWord &b) {
    return a.Size != b.Size ? a.Size < b.Size : a.Word < b.Word;
  });
  return true;
}

// The shared common words of Entry, from the bits.
unsigned Searcher::CountDense(unsigned Entry) const {
  const SeedStore &St = *m_Store;
  // A minus-strand entry that the index does not list holds word w when its
  // plus entry holds w's complement.
  const bool ByComp = (St.MinusByComplement() && Entry % 2 == 1 && !St.IsMinusListed(Entry));
  unsigned x = 0;
  for (const DenseWord &d : m_Dense)
    x += ByComp ? Windex::ChunksHold(d.CompBits, d.Compn, Entry - 1)
                : Windex::ChunksHold(d.Bits, d.n, Entry);
  return x;
}

// Counts the rare lists, noting each entry the first time, then completes
// every entry noted with the common words' bits.
void Searcher::CountRareLists() {
  uint16_t *Counts = m_WordCounts;
  unsigned *Touched = m_Touched;
  unsigned n = 0;
  const Windex &WX = m_Store->GetIndex();
  const size_t Rare = m_RareWords.size();
  const size_t Ahead = 4;  // the last pieces of the lists ahead are fetched meanwhile
  for (size_t i = 0; i < Rare && i < Ahead; ++i) __builtin_prefetch(WX.LastPiece(m_RareWords[i]));
  for (size_t i = 0; i < Rare; ++i) {
    if (i + Ahead < Rare) __builtin_prefetch(WX.LastPiece(m_RareWords[i + Ahead]));
    ForEachOfWord(m_RareWords[i], [Counts, Touched, &n](unsigned Entry) {
      const unsigned c = Counts[Entry];
      Touched[n] = Entry;
      n += (c == 0);
      Counts[Entry] = uint16_t(c + 1);
    });
  }
  for (unsigned i = 0; i < n; ++i) {
    const unsigned Entry = Touched[i];
    Counts[Entry] = uint16_t(Counts[Entry] + CountDense(Entry));
    KeepForLevel(Entry, Counts[Entry]);
  }
  m_TouchedCount = n;
}

// Keeps Entry for the level of its count; a count below the threshold is
// never drawn.
inline void Searcher::KeepForLevel(unsigned Entry, unsigned Count) {
  if (Count >= m_MinCount) m_ByCount[Count].push_back(Entry);
}

void Searcher::FindCandidates(unsigned MinCount) {
  m_MinCount = MinCount;
  m_LevelsChosen = ChooseLevels();
  if (!m_LevelsChosen) {
    SetWordCounts();
    SetHotHits(MinCount);
    return;
  }
  StartTimer(TIMER_U_SetWordCounts);
  ClearCounts();
  // One list of entries per count, up to the most words a query shares.
  const size_t Top = m_UniqueWordCount + size_t(1);
  if (m_ByCount.size() < Top) m_ByCount.resize(Top);
  for (std::vector<unsigned> &v : m_ByCount) v.clear();
  CountRareLists();
  m_DenseRead = 0;
  m_Level = unsigned(m_Dense.size()) + 1;
  EndTimer(TIMER_U_SetWordCounts);

  StartTimer(TIMER_U_SetHotHits);
  m_HotCount = 0;
  m_LevelKept.clear();
  m_BumpMin = MinCount;
  m_BumpMax = 0;
  PauseTimer(TIMER_U_SetHotHits);
  StartCandidateOrder();
  StartTimer(TIMER_U_SetHotHits);
  m_ByLevel = true;
  DrawLevel(std::max(m_Level, MinCount), ~0u);
  EndTimer(TIMER_U_SetHotHits);
}

// Reads the shortest common list not yet read: the level falls by one.
void Searcher::LowerLevel() {
  StartTimer(TIMER_U_SetWordCounts);
  const unsigned Hi = m_Level;
  uint16_t *Counts = m_WordCounts;
  unsigned *Touched = m_Touched;
  unsigned n = m_TouchedCount;
  ForEachOfWord(m_Dense[m_DenseRead].Word, [this, Counts, Touched, &n](unsigned Entry) {
    if (Counts[Entry] != 0) return;  // counted whole already
    const unsigned x = CountDense(Entry);
    Counts[Entry] = uint16_t(x);
    Touched[n++] = Entry;
    KeepForLevel(Entry, x);
  });
  m_TouchedCount = n;
  ++m_DenseRead;
  --m_Level;
  EndTimer(TIMER_U_SetWordCounts);
  StartTimer(TIMER_U_SetHotHits);
  DrawLevel(std::max(m_Level, m_MinCount), Hi);
  EndTimer(TIMER_U_SetHotHits);
}

// Draws the candidates with Lo <= count < Hi: the counted entries in that
// range, in entry order, pass the threshold and the bump rule applied with
// the candidates drawn before, and follow them in m_HotSeeds. Levels end
// when Lo reaches the threshold or every list is read.
void Searcher::DrawLevel(unsigned Lo, unsigned Hi) {
  const uint16_t *Counts = m_WordCounts;
  std::vector<unsigned> &New = m_LevelNew;
  New.clear();
  const unsigned Top = std::min(Hi, unsigned(m_ByCount.size()));
  for (unsigned x = Lo; x < Top; ++x) {
    New.insert(New.end(), m_ByCount[x].begin(), m_ByCount[x].end());
    m_ByCount[x].clear();
  }
  std::sort(New.begin(), New.end());

  const unsigned Bump = m_Store->Settings().Bump;
  unsigned k = m_HotCount;
  if (Bump == 0) {
    for (const unsigned Entry : New) {
      m_HotSeeds[k] = Entry;
      m_HotCounts[k] = Counts[Entry];
      m_SortKeys[k] = CandidateKey(Counts[Entry], k);
      ++k;
    }
  } else {
    // The rule over the candidates drawn so far and this level's entries,
    // in entry order: it keeps those drawn before again.
    CandidateFilter F(m_MinCount, Bump, m_MinCount, 0);
    std::vector<unsigned> &Merged = m_LevelMerged;
    Merged.clear();
    const std::vector<unsigned> &Old = m_LevelKept;
    size_t a = 0;
    size_t b = 0;
    while (a < Old.size() || b < New.size()) {
      const bool TakeNew = (a == Old.size() || (b < New.size() && New[b] < Old[a]));
      const unsigned Entry = TakeNew ? New[b++] : Old[a++];
      const bool Pass = F.Pass(Counts[Entry]);
      if (!TakeNew) {
        asserta(Pass, "levels", __LINE__);
        Merged.push_back(Entry);
      } else if (Pass) {
        Merged.push_back(Entry);
        m_HotSeeds[k] = Entry;
        m_HotCounts[k] = Counts[Entry];
        m_SortKeys[k] = CandidateKey(Counts[Entry], k);
        ++k;
      }
    }
    m_LevelKept.swap(Merged);
    m_BumpMin = F.t;
    m_BumpMax = F.Max;
  }
  IncCounter(COUNTER_HotHits, k - m_HotCount);
  m_HotCount = k;
  if (Lo <= m_MinCount || m_DenseRead == m_Dense.size()) m_ByLevel = false;
}
