#include "search/windex.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "align/alnparams.h"
#include "seqs/sortbylength.h"

// Added to a list's nominal capacity at each growth (Windex::GrowBy).
static const unsigned ListGrowBy = 8;

Windex::~Windex() { Free(); }

void Windex::Free() {
  for (SlabPart &P : m_Parts) {
    for (byte *Slab : P.Slabs) free(Slab);
    P.Slabs.clear();
    P.SlabLeft = 0;
  }
  for (SlabPart &P : m_Parts) {
    P.Bitmaps.clear();
    P.FreeChunks.clear();
  }
  free(DenseSlots);
  DenseSlots = nullptr;
  free(DenseFlags);
  DenseFlags = nullptr;
  free(Tails);
  free(Sizes);
  free(Marks);
  Tails = nullptr;
  Sizes = nullptr;
  Marks = nullptr;
  m_WordLength = 0;
  WordCount = 0;
  AlphaHi = 0;
}

void Windex::Init(unsigned w) {
  Free();
  WordCount = GetWordCountChecked(w, unsigned(sizeof(unsigned)), "--w");
  m_WordLength = w;
  AlphaHi = WordCount / unsigned(g_AlphaSize);
  GrowBy = ListGrowBy;

  // Calloc'd: pages of words that never occur are never touched.
  Sizes = (unsigned *)calloc(WordCount, sizeof(unsigned));
  Tails = (unsigned *)calloc(WordCount, sizeof(unsigned));
  // Calloc'd too: pages of words that never become common are never touched.
  DenseSlots = (unsigned *)calloc(WordCount, sizeof(unsigned));
  DenseFlags = (uint64_t *)calloc(WordCount / 64 + 1, sizeof(uint64_t));
  if (Sizes == nullptr || Tails == nullptr || DenseSlots == nullptr || DenseFlags == nullptr)
    Die("Out of memory, Windex::Init(%u), %s words", w, IntToStr(WordCount));
}

unsigned Windex::SeqToWords(const byte *Seq, unsigned L, unsigned Step, unsigned *Words) const {
  const TIMER t = (Step <= 1 ? TIMER_SeqToWords : TIMER_SeqToWordsStep);
  StartTimer(t);
  unsigned n = SeqToWordsKernel(Seq, L, m_WordLength, AlphaHi, Step, Words);
  EndTimer(t);
  return n;
}

unsigned Windex::GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique) {
  if (Marks == nullptr) {
    Marks = (byte *)mymalloc(WordCount);
    memset(Marks, 0, WordCount);
  }
  return GetUniqueWords(Words, N, Unique, Marks);
}

unsigned Windex::GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique,
                                byte *Marks) const {
  StartTimer(TIMER_WX_GetUniqueWords);
  unsigned U = 0;
  for (unsigned i = 0; i < N; ++i) {
    const unsigned Word = Words[i];
    if (Marks[Word] == 0) {
      Marks[Word] = 1;
      Unique[U++] = Word;
    }
  }
  for (unsigned i = 0; i < U; ++i) Marks[Unique[i]] = 0;
  EndTimer(TIMER_WX_GetUniqueWords);
  return U;
}

static_assert(Windex::WordParts == 8, "the part fits the top three bits of a place");

bool Windex::NewPiece(unsigned Units, unsigned Part, unsigned &Place) {
  SlabPart &P = m_Parts[Part];
  if (Units > P.SlabLeft) {
    if (P.Slabs.size() >= MaxSlabs) return false;
    byte *Slab = (byte *)malloc(SlabBytes);
    if (Slab == nullptr) return false;
    P.Slabs.push_back(Slab);
    P.SlabLeft = SlabUnits;
  }
  const unsigned Slab = unsigned(P.Slabs.size() - 1);
  Place = (Part << PartShift) | (Slab << SlabShift) | (SlabUnits - P.SlabLeft);
  P.SlabLeft -= Units;
  return true;
}

[[noreturn]] static void ListOutOfMemory(const Windex &WX, unsigned Word) {
  Log("\n");
  WX.GetMemBytes();
  Die("Out of memory Windex::AddWords: word=%u=%s Size=%u Cap=%u", Word, WX.WordToStr(Word),
      WX.ListSize(Word), WX.GetCapacity(Word));
}

// The nominal capacity that follows Cap.
static uint64 NextCapacity(uint64 Cap) { return Cap + Cap / 2 + ListGrowBy; }

// The largest nominal capacity that a list may reach: its entries' bytes
// must stay within 32 bits.
static unsigned MaxListSize() {
  static const unsigned Max = [] {
    uint64 Cap = 0;
    while (NextCapacity(Cap) <= UINT_MAX / sizeof(unsigned)) Cap = NextCapacity(Cap);
    return unsigned(Cap);
  }();
  return Max;
}

unsigned Windex::CapacityOf(unsigned Size) {
  uint64 Cap = 0;
  while (Cap < Size) Cap = NextCapacity(Cap);
  return unsigned(Cap);
}

// Writes the distance of Seed from Last at p; returns the bytes written.
static unsigned PutDistance(byte *p, unsigned Last, unsigned Seed) {
  const unsigned d = Seed - Last;
  if (Seed > Last && d < 256) {
    p[0] = byte(d);
    return 1;
  }
  p[0] = 0;
  if (Seed > Last && d < 65536) {
    p[1] = byte(d);
    p[2] = byte(d >> 8);
    return 3;
  }
  p[1] = 0;
  p[2] = 0;
  memcpy(p + 3, &Seed, 4);
  return 7;
}

static unsigned DistanceBytes(unsigned Last, unsigned Seed) {
  const unsigned d = Seed - Last;
  if (Seed > Last && d < 256) return 1;
  if (Seed > Last && d < 65536) return 3;
  return 7;
}

// Chunks for Word's bits up to SeedIndex, clear, carved from its part's
// slabs; false when memory is out.
bool Windex::AddChunks(unsigned Word, std::vector<uint64_t *> &Chunks, unsigned SeedIndex) {
  SlabPart &P = m_Parts[WordPart(Word)];
  try {
    while (Chunks.size() <= SeedIndex / ChunkSeeds) {
      uint64_t *Chunk;
      if (!P.FreeChunks.empty()) {
        Chunk = P.FreeChunks.back();
        P.FreeChunks.pop_back();
      } else {
        unsigned Place;
        if (!NewPiece(ChunkWords, WordPart(Word), Place)) return false;
        Chunk = (uint64_t *)At(Place);
      }
      memset(Chunk, 0, ChunkWords * sizeof(uint64_t));
      Chunks.push_back(Chunk);
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The blocks of Word's list, no longer read, become chunks for bits: as
// many whole chunks as each holds.
void Windex::FreeBlocks(unsigned Word) {
  SlabPart &P = m_Parts[WordPart(Word)];
  unsigned Size = Sizes[Word];
  unsigned Place = Tails[Word];
  unsigned Buffer[MaxBlockSeeds];
  while (Size > PlainEntries) {
    const unsigned *Block = At(Place);
    const unsigned Units = (BlockHeader + ((Block[BlockBytes] >> 16) & 0x7fffu)) / 8;
    const unsigned Prev = Block[BlockPrev];
    Size -= DecodeBlock(Block, Buffer);
    for (unsigned u = 0; u + ChunkWords <= Units; u += ChunkWords)
      P.FreeChunks.push_back((uint64_t *)At(Place + u));
    Place = Prev;
  }
}

// Keeps Word's list as bits from now on, when its seeds ascend (as a
// store's do), SeedIndex (above them) next. Its blocks become chunks for
// later bits (FreeBlocks).
void Windex::MakeDense(unsigned Word, unsigned SeedIndex) {
  std::vector<uint64_t *> Chunks;
  if (!AddChunks(Word, Chunks, SeedIndex)) ListOutOfMemory(*this, Word);
  bool Ascending = true;
  uint64 Next = uint64(SeedIndex);  // every seed of the list is below the one after it
  unsigned Last = 0;
  ForEachStretchFromLast(Word, [&](const unsigned *Seeds, unsigned n) {
    if (Next == SeedIndex) Last = Seeds[n - 1];
    for (unsigned j = n; j > 0; --j) {
      const unsigned Seed = Seeds[j - 1];
      if (Seed >= Next) {
        Ascending = false;
        return false;
      }
      SetChunkBit(Chunks, Seed);
      Next = Seed;
    }
    return true;
  });
  if (!Ascending) {
    // It stays a list; its clear chunks serve other words.
    SlabPart &P = m_Parts[WordPart(Word)];
    P.FreeChunks.insert(P.FreeChunks.end(), Chunks.begin(), Chunks.end());
    DenseSlots[Word] = NotDense;
    return;
  }
  std::vector<std::vector<uint64_t *>> &Maps = m_Parts[WordPart(Word)].Bitmaps;
  try {
    Maps.push_back(std::move(Chunks));
    FreeBlocks(Word);
  } catch (const std::bad_alloc &) {
    ListOutOfMemory(*this, Word);
  }
  DenseSlots[Word] = unsigned(Maps.size());
  __atomic_fetch_or(&DenseFlags[Word / 64], uint64_t(1) << (Word % 64), __ATOMIC_RELAXED);
  Tails[Word] = Last;
}

double Windex::GetDenseBytes() const {
  double Bytes = 0.0;
  for (const SlabPart &P : m_Parts)
    for (const std::vector<uint64_t *> &Chunks : P.Bitmaps)
      Bytes += double(Chunks.size()) * ChunkWords * sizeof(uint64_t);
  return Bytes;
}

// Appends Seed to Word's list of pieces. Inline: it is the body of the
// loop over a seed's words (AddWords).
inline void Windex::AppendToList(unsigned Word, unsigned SeedIndex) {
  const unsigned Size = Sizes[Word];
  if (Size == 0 || Size == FirstEntries) {
    // Stretch 0 (two seeds), or stretch 1 (its link and six seeds, one
    // unit of padding).
    unsigned Place;
    if (!NewPiece(Size == 0 ? 1 : 4, WordPart(Word), Place)) ListOutOfMemory(*this, Word);
    unsigned *Stretch = At(Place);
    if (Size == 0)
      Stretch[0] = SeedIndex;
    else {
      Stretch[0] = Tails[Word];
      Stretch[1] = SeedIndex;
    }
    Tails[Word] = Place;
  } else if (Size < PlainEntries) {
    unsigned *Stretch = At(Tails[Word]);
    if (Size < FirstEntries)
      Stretch[Size] = SeedIndex;
    else
      Stretch[1 + Size - FirstEntries] = SeedIndex;
  } else {
    unsigned *Block = (Size == PlainEntries ? nullptr : At(Tails[Word]));
    if (Block != nullptr) {
      const unsigned Meta = Block[BlockBytes];
      const unsigned Used = Meta & 0xffffu;
      const unsigned Room = (Meta >> 16) & 0x7fffu;
      const unsigned Last = Block[BlockLast];
      const unsigned d = SeedIndex - Last;
      byte *p = (byte *)(Block + 4) + Used;
      if (d - 1 < 255 && Used < Room) {
        // The common case: one byte.
        *p = byte(d);
        Block[BlockLast] = SeedIndex;
        Block[BlockBytes] = Meta + 1;
        Sizes[Word] = Size + 1;
        return;
      }
      if (Used + DistanceBytes(Last, SeedIndex) <= Room) {
        const unsigned n = PutDistance(p, Last, SeedIndex);
        Block[BlockLast] = SeedIndex;
        Block[BlockBytes] = ((Meta | (n > 1 ? Escaped : 0)) & ~0xffffu) | (Used + n);
        Sizes[Word] = Size + 1;
        return;
      }
    }
    // A new block with room for about a quarter of the list, in whole
    // units.
    unsigned Room = Size / 4;
    if (Room < 16) Room = 16;
    if (Room > MaxBlockBytes) Room = MaxBlockBytes;
    Room = (Room + 7) & ~7u;
    unsigned Place;
    if (!NewPiece((BlockHeader + Room) / 8, WordPart(Word), Place)) ListOutOfMemory(*this, Word);
    Block = At(Place);
    Block[BlockPrev] = Tails[Word];
    Block[BlockFirst] = SeedIndex;
    Block[BlockLast] = SeedIndex;
    Block[BlockBytes] = Room << 16;
    Tails[Word] = Place;
  }
  Sizes[Word] = Size + 1;
}

// Adds SeedIndex to Word's bits, after making the list bits or a list
// again as its share says; false when Word is (or stays) a list.
bool Windex::AddToCommon(unsigned Word, unsigned SeedIndex) {
  const unsigned Size = Sizes[Word];
  if (DenseSlots[Word] == 0 && uint64(Size + 1) * DenseShare >= uint64(SeedIndex) + 1)
    MakeDense(Word, SeedIndex);
  if (IsDense(Word) && !StillDense(Word, SeedIndex)) Undense(Word);
  if (!IsDense(Word)) return false;
  // A common list takes seeds in ascending order only.
  asserta(SeedIndex > Tails[Word] || Size == 0, "windex", __LINE__);
  std::vector<uint64_t *> &Chunks = m_Parts[WordPart(Word)].Bitmaps[DenseSlots[Word] - 1];
  if (!AddChunks(Word, Chunks, SeedIndex)) ListOutOfMemory(*this, Word);
  SetChunkBit(Chunks, SeedIndex);
  Tails[Word] = SeedIndex;
  Sizes[Word] = Size + 1;
  return true;
}

// The loop over a seed's words waits on each list's last piece, seldom in
// cache; the pieces of a group of words are fetched together before the
// group is written.
static const unsigned FetchGroup = 32;

void Windex::AddWords(unsigned SeedIndex, const unsigned *Unique, unsigned U) {
  StartTimer(TIMER_AddWords);
  // Read once: the loop's stores go through pointers that may alias them.
  // Only a list of MinSize seeds can be bits or become bits, and a list
  // becomes bits only at its share; the flags of the lists that are bits
  // stay in cache, unlike their slots.
  const unsigned MinSize = (DenseMinSize == 0 ? UINT_MAX : DenseMinSize);
  const uint64 Share = DenseShare;
  for (unsigned i = 0; i < U; ++i) {
    if (i % FetchGroup == 0)
      for (unsigned j = i; j < U && j < i + FetchGroup; ++j) __builtin_prefetch(LastPiece(Unique[j]), 1);
    const unsigned Word = Unique[i];
    const unsigned Size = Sizes[Word];
    if (Size == MaxListSize()) ListOutOfMemory(*this, Word);
    if (Size + 1 >= MinSize &&
        (IsDense(Word) || uint64(Size + 1) * Share >= uint64(SeedIndex) + 1) &&
        AddToCommon(Word, SeedIndex))
      continue;
    AppendToList(Word, SeedIndex);
  }
  EndTimer(TIMER_AddWords);
}

// Whether Word's bits stay the cheaper form when SeedIndex joins: a seed
// that opens a new chunk finds the chunk before it holding at least half
// the share that made the list common, and no chunk skipped.
bool Windex::StillDense(unsigned Word, unsigned SeedIndex) const {
  const std::vector<uint64_t *> &Chunks = m_Parts[WordPart(Word)].Bitmaps[DenseSlots[Word] - 1];
  const size_t c = SeedIndex / ChunkSeeds;
  if (c < Chunks.size()) return true;
  if (c > Chunks.size() || Chunks.empty()) return false;
  unsigned n = 0;
  for (unsigned k = 0; k < ChunkWords; ++k) n += unsigned(__builtin_popcountll(Chunks.back()[k]));
  return uint64(n) * DenseShare * 2 >= ChunkSeeds;
}

// Makes Word a list again, for good: its seeds go back into pieces and its
// chunks serve other words' bits.
void Windex::Undense(unsigned Word) {
  SlabPart &P = m_Parts[WordPart(Word)];
  std::vector<uint64_t *> &Chunks = P.Bitmaps[DenseSlots[Word] - 1];
  std::vector<unsigned> Seeds;
  Seeds.reserve(Sizes[Word]);
  // Stretches come last first, each ascending: taken backwards, then turned.
  ForEachDenseStretchFromLast(Word, [&Seeds](const unsigned *List, unsigned n) {
    for (unsigned j = n; j > 0; --j) Seeds.push_back(List[j - 1]);
    return true;
  });
  std::reverse(Seeds.begin(), Seeds.end());
  P.FreeChunks.insert(P.FreeChunks.end(), Chunks.begin(), Chunks.end());
  std::vector<uint64_t *>().swap(Chunks);
  DenseSlots[Word] = NotDense;
  __atomic_fetch_and(&DenseFlags[Word / 64], ~(uint64_t(1) << (Word % 64)), __ATOMIC_RELAXED);
  Sizes[Word] = 0;
  for (unsigned Seed : Seeds) AppendToList(Word, Seed);
}

unsigned Windex::GetSeed(unsigned Word, unsigned i) const {
  asserta(i < Sizes[Word], "windex", __LINE__);
  unsigned Seed = 0;
  unsigned End = Sizes[Word];
  ForEachStretchFromLast(Word, [&](const unsigned *Seeds, unsigned n) {
    const unsigned Start = End - n;
    if (i >= Start) {
      Seed = Seeds[i - Start];
      return false;
    }
    End = Start;
    return true;
  });
  return Seed;
}

// IntToStr's ladder, extended past 32 bits.
static const char *CountToStr(double n) {
  if (n <= double(UINT_MAX)) return IntToStr(unsigned(n));
  static char Buffer[32];
  snprintf(Buffer, sizeof(Buffer), "%.1fG", n / 1e9);
  return Buffer;
}

double Windex::GetMemBytes(const unsigned *ListSizes) const {
  if (ListSizes == nullptr) ListSizes = Sizes;
  double Bytes = 16.0 * WordCount;
  for (unsigned Word = 0; Word < WordCount; ++Word)
    if (ListSizes[Word] != 0) Bytes += 4.0 * CapacityOf(ListSizes[Word]);
  Log("Windex memory %s bytes\n", CountToStr(Bytes));
  return Bytes;
}

void Windex::LogWordStats(unsigned TopN, const unsigned *ListSizes) const {
  const unsigned *Sizes = (ListSizes == nullptr ? this->Sizes : ListSizes);
  Log("\n");
  Log("Windex::LogWordStats()\n");
  Log("Word length %u, nr. words %s\n", m_WordLength, IntToStr(WordCount));
  if (WordCount == 0) return;

  std::vector<unsigned> Order;
  SortDescending(Sizes, WordCount, Order);

  double Total = 0.0;
  for (unsigned Word = 0; Word < WordCount; ++Word) Total += Sizes[Word];
  const double Max = Sizes[Order[0]];
  const double Median = Sizes[Order[WordCount / 2]];
  const double Mean = Total / WordCount;

  Log("Total words: %s\n", CountToStr(Total));
  Log("Seqs/word: max = %.1f, mean = %.1f, median = %.1f\n", Max, Mean, Median);
  Log("\n");
  Log("Top words:\n");
  Log(" Nr. seeds  Word\n");
  Log("----------  ----\n");
  const unsigned n = (TopN < WordCount ? TopN : WordCount);
  for (unsigned i = 0; i < n; ++i) Log("%10u  %s\n", Sizes[Order[i]], WordToStr(Order[i]));
}

void Windex::LogMe() const {
  Log("\n");
  Log("Windex::LogMe() m_WordLength=%u, WordCount=%u\n", m_WordLength, WordCount);
  Log("      Word          kmer  Seqs\n");
  Log("----------  ------------  ----\n");
  std::vector<unsigned> List;
  for (unsigned Word = 0; Word < WordCount; ++Word) {
    const unsigned Size = Sizes[Word];
    if (Size == 0) continue;
    Log("%10u  %12.12s ", Word, WordToStr(Word));
    List.clear();
    ForEachStretchFromLast(Word, [&List](const unsigned *Seeds, unsigned n) {
      List.insert(List.begin(), Seeds, Seeds + n);
      return true;
    });
    for (unsigned Seed : List) Log(" %u", Seed);
    Log("\n");
  }
}

const char *Windex::WordToStr(unsigned Word) const { return WordToLetters(Word, m_WordLength); }
