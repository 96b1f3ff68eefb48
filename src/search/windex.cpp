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

Windex::~Windex() { Free(); }

void Windex::Free() {
  if (Lists != nullptr)
    for (unsigned Word = 0; Word < WordCount; ++Word)
      if (!InTinyBlock(Word) && !InFirstBlock(Word)) free(Lists[Word]);
  for (unsigned Part = 0; Part < WordParts; ++Part) {
    m_TinyBlocks[Part].FreeAll();
    m_FirstBlocks[Part].FreeAll();
  }
  free(Lists);
  free(Capacities);
  free(Sizes);
  free(Marks);
  Lists = nullptr;
  Capacities = nullptr;
  Sizes = nullptr;
  Marks = nullptr;
  m_WordLength = 0;
  WordCount = 0;
  AlphaHi = 0;
}

void Windex::Init(unsigned w) {
  Free();
  // The list pointers are the widest per-word table.
  WordCount = GetWordCountChecked(w, unsigned(sizeof(unsigned *)), "--w");
  m_WordLength = w;
  AlphaHi = WordCount / unsigned(g_AlphaSize);
  GrowBy = 8;
  // A pool block holds a pointer while it is free.
  m_FirstEntries = (GrowBy > TinyEntries ? GrowBy : 0);
  for (unsigned Part = 0; Part < WordParts; ++Part) {
    m_TinyBlocks[Part].Entries = TinyEntries;
    m_FirstBlocks[Part].Entries = m_FirstEntries;
  }

  Marks = (byte *)mymalloc(WordCount);
  Capacities = (unsigned *)mymalloc(WordCount * unsigned(sizeof(unsigned)));
  Sizes = (unsigned *)mymalloc(WordCount * unsigned(sizeof(unsigned)));
  Lists = (unsigned **)mymalloc(WordCount * unsigned(sizeof(unsigned *)));
  memset(Marks, 0, WordCount);
  memset(Capacities, 0, WordCount * sizeof(unsigned));
  memset(Sizes, 0, WordCount * sizeof(unsigned));
  memset((void *)Lists, 0, WordCount * sizeof(unsigned *));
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

// Bytes per slab of pool blocks.
static const size_t SlabBytes = size_t(1) << 20;

unsigned *Windex::BlockPool::Take() {
  if (FreeBlocks != nullptr) {
    unsigned *Block = FreeBlocks;
    memcpy(&FreeBlocks, Block, sizeof(unsigned *));
    return Block;
  }
  if (BlocksLeft == 0) {
    unsigned *Slab = (unsigned *)malloc(SlabBytes);
    if (Slab == nullptr) return nullptr;
    Slabs.push_back(Slab);
    Next = Slab;
    BlocksLeft = unsigned(SlabBytes / (Entries * sizeof(unsigned)));
  }
  unsigned *Block = Next;
  Next += Entries;
  --BlocksLeft;
  return Block;
}

void Windex::BlockPool::Return(unsigned *Block) {
  memcpy(Block, &FreeBlocks, sizeof(unsigned *));
  FreeBlocks = Block;
}

void Windex::BlockPool::FreeAll() {
  for (unsigned *Slab : Slabs) free(Slab);
  Slabs.clear();
  Next = nullptr;
  BlocksLeft = 0;
  FreeBlocks = nullptr;
}

[[noreturn]] static void ListOutOfMemory(const Windex &WX, unsigned Word) {
  Log("\n");
  WX.GetMemBytes();
  Die("Out of memory Windex::AddWords: word=%u=%s Size=%u Cap=%u", Word, WX.WordToStr(Word),
      WX.Sizes[Word], WX.Capacities[Word]);
}

// A list of TinyEntries entries takes its next one: on to a first block.
void Windex::MoveToFirstBlock(unsigned Word) {
  const unsigned Part = WordPart(Word);
  unsigned *Block = m_FirstBlocks[Part].Take();
  if (Block == nullptr) ListOutOfMemory(*this, Word);
  memcpy(Block, Lists[Word], TinyEntries * sizeof(unsigned));
  m_TinyBlocks[Part].Return(Lists[Word]);
  Lists[Word] = Block;
}

void Windex::GrowList(unsigned Word) {
  const unsigned Size = Sizes[Word];
  const unsigned Cap = Capacities[Word];
  const uint64 NewCap = uint64(Size) + Size / 2 + GrowBy;
  unsigned *NewList = nullptr;
  const unsigned First = m_FirstEntries;
  const unsigned Part = WordPart(Word);
  if (First != 0 && Cap == 0 && NewCap == First) {
    NewList = m_TinyBlocks[Part].Take();
  } else if (First != 0 && Cap == First) {
    if (NewCap <= UINT_MAX / sizeof(unsigned))
      NewList = (unsigned *)malloc(NewCap * sizeof(unsigned));
    if (NewList != nullptr) {
      memcpy(NewList, Lists[Word], size_t(Size) * sizeof(unsigned));
      if (Size <= TinyEntries)
        m_TinyBlocks[Part].Return(Lists[Word]);
      else
        m_FirstBlocks[Part].Return(Lists[Word]);
    }
  } else if (NewCap <= UINT_MAX / sizeof(unsigned))
    NewList = (unsigned *)realloc(Lists[Word], NewCap * sizeof(unsigned));
  if (NewList == nullptr) ListOutOfMemory(*this, Word);
  Lists[Word] = NewList;
  Capacities[Word] = unsigned(NewCap);
}

void Windex::AddWords(unsigned SeedIndex, const unsigned *Unique, unsigned U) {
  StartTimer(TIMER_AddWords);
  for (unsigned i = 0; i < U; ++i) {
    const unsigned Word = Unique[i];
    if (Sizes[Word] == Capacities[Word])
      GrowList(Word);
    else if (Sizes[Word] == TinyEntries && Capacities[Word] == m_FirstEntries)
      MoveToFirstBlock(Word);
    Lists[Word][Sizes[Word]++] = SeedIndex;
  }
  EndTimer(TIMER_AddWords);
}

// IntToStr's ladder, extended past 32 bits.
static const char *CountToStr(double n) {
  if (n <= double(UINT_MAX)) return IntToStr(unsigned(n));
  static char Buffer[32];
  snprintf(Buffer, sizeof(Buffer), "%.1fG", n / 1e9);
  return Buffer;
}

double Windex::GetMemBytes() const {
  double Bytes = 16.0 * WordCount;
  for (unsigned Word = 0; Word < WordCount; ++Word) Bytes += 4.0 * Capacities[Word];
  Log("Windex memory %s bytes\n", CountToStr(Bytes));
  return Bytes;
}

void Windex::LogWordStats(unsigned TopN) const {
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
    for (unsigned i = 0; i < Size; ++i) Log(" %u", Lists[Word][i]);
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
