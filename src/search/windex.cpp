#include "search/windex.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "align/alnparams.h"
#include "seqs/sortbylength.h"

unsigned GetWordCountChecked(unsigned w, unsigned BytesPerWord, const char *Who) {
  const unsigned A = unsigned(g_AlphaSize);
  asserta(A > 0, "windex", __LINE__);  // the alphabet tables are set
  uint64 n = 1;
  for (unsigned i = 0; i < w; ++i) {
    n *= A;
    // One table of BytesPerWord bytes per word must fit in one allocation.
    if (n * BytesPerWord > UINT_MAX)
      Die("%s %u too long, %u^%u words do not fit in memory", Who, w, A, w);
  }
  return unsigned(n);
}

unsigned SeqToWordsKernel(const byte *Seq, unsigned L, unsigned w, unsigned AlphaHi, unsigned Step,
                          unsigned *Words) {
  if (w == 0 || L < w) return 0;
  const unsigned A = unsigned(g_AlphaSize);
  unsigned n = 0;
  if (Step <= 1 && A == 4 && w <= 16) {
    // Base 4: shifting in two bits and masking to 2w bits is the same
    // multiply-add and subtraction, without the multiplications.
    const unsigned Mask = (w == 16 ? 0xffffffffu : (1u << (2 * w)) - 1);
    unsigned Word = 0;
    for (unsigned i = 0; i + 1 < w; ++i) Word = (Word << 2) | unsigned(g_CharToLetter[Seq[i]]);
    for (unsigned i = w - 1; i < L; ++i) {
      Word = ((Word << 2) | unsigned(g_CharToLetter[Seq[i]])) & Mask;
      Words[n++] = Word;
    }
    return n;
  }
  if (Step <= 1) {
    unsigned Word = 0;
    for (unsigned i = 0; i + 1 < w; ++i) Word = Word * A + unsigned(g_CharToLetter[Seq[i]]);
    for (unsigned i = w - 1; i < L; ++i) {
      Word = Word * A + unsigned(g_CharToLetter[Seq[i]]);
      Words[n++] = Word;
      // Drop the first letter so that the next letter can be shifted in.
      Word -= unsigned(g_CharToLetter[Seq[i - w + 1]]) * AlphaHi;
    }
    return n;
  }
  for (unsigned Pos = 0; Pos + w <= L; Pos += Step) {
    unsigned Word = 0;
    for (unsigned j = 0; j < w; ++j) Word = Word * A + unsigned(g_CharToLetter[Seq[Pos + j]]);
    Words[n++] = Word;
    if (Pos > UINT_MAX - Step) break;
  }
  return n;
}

// Added to a list's nominal capacity at each growth (Windex::GrowBy).
static const unsigned ListGrowBy = 8;

Windex::~Windex() { Free(); }

void Windex::Free() {
  for (SlabPart &P : m_Parts) {
    for (unsigned *Slab : P.Slabs) free(Slab);
    for (unsigned *Big : P.BigStretches) free(Big);
    P.Slabs.clear();
    P.BigStretches.clear();
    P.SlabNext = nullptr;
    P.SlabLeft = 0;
  }
  free((void *)Tails);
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
  // The stretch pointers are the widest per-word table.
  WordCount = GetWordCountChecked(w, unsigned(sizeof(unsigned *)), "--w");
  m_WordLength = w;
  AlphaHi = WordCount / unsigned(g_AlphaSize);
  GrowBy = ListGrowBy;

  Marks = (byte *)mymalloc(WordCount);
  Sizes = (unsigned *)mymalloc(WordCount * unsigned(sizeof(unsigned)));
  Tails = (unsigned **)mymalloc(WordCount * unsigned(sizeof(unsigned *)));
  memset(Marks, 0, WordCount);
  memset(Sizes, 0, WordCount * sizeof(unsigned));
  memset((void *)Tails, 0, WordCount * sizeof(unsigned *));
}

unsigned Windex::SeqToWords(const byte *Seq, unsigned L, unsigned Step, unsigned *Words) const {
  const TIMER t = (Step <= 1 ? TIMER_SeqToWords : TIMER_SeqToWordsStep);
  StartTimer(t);
  unsigned n = SeqToWordsKernel(Seq, L, m_WordLength, AlphaHi, Step, Words);
  EndTimer(t);
  return n;
}

unsigned Windex::GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique) {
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

// Slab size in entries, and the largest stretch (with its link) taken
// from a slab: at most a 64th of a slab is left unused at its end.
static const size_t SlabEntries = size_t(1) << 20;
static const size_t BigEntries = SlabEntries / 64;

unsigned *Windex::NewStretch(unsigned n, bool First, unsigned Part) {
  SlabPart &P = m_Parts[Part];
  const size_t Entries = size_t(n) + (First ? 0 : LinkEntries);
  unsigned *Block = nullptr;
  if (Entries > BigEntries) {
    Block = (unsigned *)malloc(Entries * sizeof(unsigned));
    if (Block == nullptr) return nullptr;
    P.BigStretches.push_back(Block);
  } else {
    if (Entries > P.SlabLeft) {
      unsigned *Slab = (unsigned *)malloc(SlabEntries * sizeof(unsigned));
      if (Slab == nullptr) return nullptr;
      P.Slabs.push_back(Slab);
      P.SlabNext = Slab;
      P.SlabLeft = SlabEntries;
    }
    Block = P.SlabNext;
    // Every stretch holds an even number of entries, so links stay aligned.
    P.SlabNext += Entries;
    P.SlabLeft -= Entries;
  }
  return First ? Block : Block + LinkEntries;
}

[[noreturn]] static void ListOutOfMemory(const Windex &WX, unsigned Word) {
  Log("\n");
  WX.GetMemBytes();
  Die("Out of memory Windex::AddWords: word=%u=%s Size=%u Cap=%u", Word, WX.WordToStr(Word),
      WX.Sizes[Word], WX.GetCapacity(Word));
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

void Windex::AddWords(unsigned SeedIndex, const unsigned *Unique, unsigned U) {
  StartTimer(TIMER_AddWords);
  for (unsigned i = 0; i < U; ++i) {
    const unsigned Word = Unique[i];
    const unsigned Size = Sizes[Word];
    if (Size == MaxListSize()) ListOutOfMemory(*this, Word);
    const unsigned Start = StretchStart(Size + 1);
    if (Start == Size) {
      // Slot Size opens a new stretch, which runs to the next boundary.
      unsigned End;
      if (Size == 0)
        End = FirstEntries;
      else if (Size == FirstEntries)
        End = SecondEnd;
      else if ((Size & (Size - 1)) == 0)
        End = Size + Size / 2;
      else
        End = Size + Size / 3;
      unsigned *Stretch = NewStretch(End - Size, Size == 0, WordPart(Word));
      if (Stretch == nullptr) ListOutOfMemory(*this, Word);
      if (Size > 0) memcpy((void *)(Stretch - LinkEntries), &Tails[Word], sizeof(unsigned *));
      Tails[Word] = Stretch;
    }
    Tails[Word][Size - Start] = SeedIndex;
    Sizes[Word] = Size + 1;
  }
  EndTimer(TIMER_AddWords);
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
  for (unsigned Word = 0; Word < WordCount; ++Word) {
    const unsigned Size = Sizes[Word];
    if (Size == 0) continue;
    Log("%10u  %12.12s ", Word, WordToStr(Word));
    for (unsigned i = 0; i < Size; ++i) Log(" %u", GetSeed(Word, i));
    Log("\n");
  }
}

const char *WordToLetters(unsigned Word, unsigned w) {
  static std::vector<char> Buffer;
  if (Buffer.size() < size_t(w) + 1) Buffer.resize(size_t(w) + 1);
  const unsigned A = unsigned(g_AlphaSize);
  for (unsigned i = w; i > 0; --i) {
    Buffer[i - 1] = g_Alpha[Word % A];
    Word /= A;
  }
  Buffer[w] = 0;
  return Buffer.data();
}

const char *Windex::WordToStr(unsigned Word) const { return WordToLetters(Word, m_WordLength); }
