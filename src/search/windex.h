// Word index: for every possible word (k-mer) of one length, the seeds that
// contain it. A word is the base-A number of its letter codes, first letter
// most significant (A = g_AlphaSize, codes from g_CharToLetter).
//
// The alphabet tables must be set (AlnParams::Init) before Init.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "align/wordkernel.h"
#include "frame/myutils.h"

// Each word's seed list is kept in pieces carved from slabs of its word
// part, so a list grows without moving what it holds. Its first eight seeds
// are plain 4-byte entries: stretch 0 holds seeds [0, 2), stretch 1 [2, 8)
// with a link to stretch 0 ahead of them. From seed 8 on the seeds go into
// blocks that hold the first seed whole and each later one as its distance
// from the one before: one byte below 256, three below 65,536, seven
// otherwise (also for a seed not above the one before). A block links to the
// piece before it; it has room for about a quarter of the list's size (16 to
// 4,096 bytes), so the room left unused is at most one block per list. Links
// and the per-word tails are 32-bit places in the part's slabs (8-byte units,
// the part in the top bits). The per-word tables are Sizes (4 bytes) and
// Tails (4 bytes); Marks (one byte per word) is allocated only by the first
// GetUniqueWords that uses it.
//
// A list's nominal capacity is the length it would have if grown as one
// array by half plus GrowBy (8, 20, 38, 65, ...), a function of its size:
// the figure that GetMemBytes reports.
class Windex {
 public:
  Windex() = default;
  ~Windex();
  Windex(const Windex &) = delete;
  Windex &operator=(const Windex &) = delete;

  // Sets the word length and allocates empty tables (no lists).
  void Init(unsigned w);

  // The word length, and the number of possible words (A^w).
  unsigned GetWordLength() const { return m_WordLength; }
  unsigned GetWordCount() const { return WordCount; }

  // Frees every table and list.
  void Free();

  // Words of Seq (length L) with the given step into Words (room for L-w+1);
  // returns their number. Timed under SeqToWords (step 1) or SeqToWordsStep.
  unsigned SeqToWords(const byte *Seq, unsigned L, unsigned Step, unsigned *Words) const;

  // Each distinct value of Words[0..N-1] once, in order of first occurrence,
  // into Unique (room for N); returns their number. Leaves Marks clear
  // (allocated at the first call).
  unsigned GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique);

  // The same with the caller's marks (WordCount bytes, all clear), so that
  // searches in several threads may share the index.
  unsigned GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique, byte *Marks) const;

  // A common list: one that holds at least DenseMinSize seeds and at least
  // one DenseShare-th of the seeds stored so far (SeedIndex + 1), in
  // ascending order, is kept from then on as one bit per seed instead: no
  // larger than its distances, and a seed's membership is one bit's read.
  // When its seeds thin out (a chunk of bits holds less than half that
  // share), it becomes a list again for good. Set before the first
  // AddWords (SetDenseRule); MinSize 0 keeps every list whole.
  void SetDenseRule(unsigned Share, unsigned MinSize) {
    DenseShare = Share;
    DenseMinSize = MinSize;
  }

  bool IsDense(unsigned Word) const {
    return ((__atomic_load_n(&DenseFlags[Word / 64], __ATOMIC_RELAXED) >> (Word % 64)) & 1) != 0;
  }

  // The bits of a common list are kept in chunks of ChunkSeeds seeds: seed
  // s is bit s % 64 of 64-bit word (s / 64) % 64 of chunk s / ChunkSeeds.
  static constexpr unsigned ChunkSeeds = 4096;
  static constexpr unsigned ChunkWords = ChunkSeeds / 64;

  // Word's chunks and their number; null when Word is a list. Seeds beyond
  // the last chunk are not in it.
  const uint64_t *const *DenseChunks(unsigned Word, unsigned &n) const {
    if (!IsDense(Word)) {
      n = 0;
      return nullptr;
    }
    const std::vector<uint64_t *> &Chunks = m_Parts[WordPart(Word)].Bitmaps[DenseSlots[Word] - 1];
    n = unsigned(Chunks.size());
    return Chunks.data();
  }

  static bool ChunksHold(const uint64_t *const *Chunks, unsigned n, unsigned Seed) {
    const unsigned c = Seed / ChunkSeeds;
    return c < n && ((Chunks[c][(Seed / 64) % ChunkWords] >> (Seed % 64)) & 1) != 0;
  }

  // Bytes held by the bits of the common lists.
  double GetDenseBytes() const;

  // Word's last piece, where a read or a write of its list starts; null
  // when it has none (no seed, or bits). A loop over many words' lists
  // waits on those pieces, seldom in cache: fetched (__builtin_prefetch) a
  // few words ahead, the waits overlap.
  const void *LastPiece(unsigned Word) const {
    return (Sizes[Word] == 0 || IsDense(Word)) ? nullptr : At(Tails[Word]);
  }

  // Appends SeedIndex to the seed list of each of the U distinct words.
  // Which bytes it writes depends only on the word and its list's contents.
  // Calls whose words lie in different parts (WordPart) may run at the same
  // time in different threads: each part carves its pieces from slabs of
  // its own.
  void AddWords(unsigned SeedIndex, const unsigned *Unique, unsigned U);

  // Words are split into WordParts ranges of consecutive words.
  static constexpr unsigned WordParts = 8;
  unsigned WordPart(unsigned Word) const {
    return unsigned(uint64(Word) * WordParts / WordCount);
  }

  // Number of seeds in Word's list; constant time (one table read).
  unsigned ListSize(unsigned Word) const { return Sizes[Word]; }

  // Calls f(const unsigned *Seeds, unsigned n) for each piece of Word's seed
  // list (n > 0, seeds in list order within it), the last piece first,
  // until f returns false. A block is decoded into a buffer on the stack
  // (at most MaxBlockSeeds seeds, valid during the call of f); plain
  // stretches are handed over where they lie. Cost: one step per seed
  // visited plus one slab look-up per piece; no allocation.
  template <class F>
  void ForEachStretchFromLast(unsigned Word, F &&f) const {
    unsigned Size = Sizes[Word];
    if (Size == 0) return;
    if (IsDense(Word)) {
      ForEachDenseStretchFromLast(Word, f);
      return;
    }
    unsigned Place = Tails[Word];
    if (Size > PlainEntries) {
      unsigned Buffer[MaxBlockSeeds];
      do {
        const unsigned *Block = At(Place);
        const unsigned n = DecodeBlock(Block, Buffer);
        if (!f((const unsigned *)Buffer, n)) return;
        Size -= n;
        Place = Block[BlockPrev];
      } while (Size > PlainEntries);
    }
    if (Size > FirstEntries) {
      const unsigned *Stretch = At(Place);
      if (!f(Stretch + 1, Size - FirstEntries)) return;
      Place = Stretch[0];
      Size = FirstEntries;
    }
    f(At(Place), Size);
  }

  // Most seeds one block holds.
  static constexpr unsigned MaxBlockBytes = 4096;
  static constexpr unsigned MaxBlockSeeds = MaxBlockBytes + 1;

  // The capacity of Word's list: the least of 0, 8, 20, 38, 65, ... (each
  // half the one before plus GrowBy) that holds Sizes[Word] seeds.
  unsigned GetCapacity(unsigned Word) const { return CapacityOf(Sizes[Word]); }
  static unsigned CapacityOf(unsigned Size);

  // The i-th seed of Word's list (i < Sizes[Word]); walks the stretches.
  unsigned GetSeed(unsigned Word, unsigned i) const;

  // 16 bytes per word plus 4 per entry of nominal capacity; also logs
  // "Windex memory %s bytes". With ListSizes (one per word), the figures
  // are those of an index whose lists have those lengths: what a store
  // that counts some entries without listing them reports.
  double GetMemBytes(const unsigned *ListSizes = nullptr) const;

  // The index whole, as bytes (SaveTo), and back into an index just Init'ed
  // with the same word length and rule (LoadFrom): the same lists, bits and
  // room as the index saved, so that adding seeds goes on exactly as it
  // would have there. LoadFrom checks every place, length and seed against
  // a store of EntryCount entries before the index is used, and returns
  // false (the reason in Why) for an image that is not such an index.
  // Little-endian machines only (the lists' pieces are stored as they lie).
  typedef std::function<void(const void *Bytes, size_t n)> PutFn;
  typedef std::function<void(void *Bytes, size_t n)> GetFn;
  void SaveTo(const PutFn &Put) const;
  bool LoadFrom(const GetFn &Get, unsigned EntryCount, std::string &Why);

  // Word statistics and the TopN most frequent words, to the log (list
  // lengths from ListSizes when given, as GetMemBytes).
  void LogWordStats(unsigned TopN, const unsigned *ListSizes = nullptr) const;

  // Every non-empty seed list, to the log (debugging aid).
  void LogMe() const;

  // The letters of Word, in a buffer that the next call overwrites.
  const char *WordToStr(unsigned Word) const;

  // Seeds before the first block, and in stretch 0.
  static constexpr unsigned PlainEntries = 8;
  static constexpr unsigned FirstEntries = 2;

 private:
  // Tests may read the scratch and derived sizes (tests/search/searchprobe.h).
  friend struct SearchProbe;

  unsigned m_WordLength = 0;
  unsigned WordCount = 0;  // A^w
  unsigned AlphaHi = 0;    // A^(w-1): weight of a word's first letter
  unsigned GrowBy = 8;     // added to a list's nominal capacity at each growth
  unsigned *Sizes = nullptr;  // each word's list size
  unsigned *Tails = nullptr;  // each word's last piece (a place, see above)
  byte *Marks = nullptr;      // scratch of GetUniqueWords, all clear between calls
  unsigned DenseShare = 8;    // the rule of common lists (SetDenseRule)
  unsigned DenseMinSize = 256;

  // A block: four 32-bit header words, then its distances.
  static constexpr unsigned BlockPrev = 0;   // place of the piece before
  static constexpr unsigned BlockFirst = 1;  // its first seed
  static constexpr unsigned BlockLast = 2;   // its last seed
  static constexpr unsigned BlockBytes = 3;  // distance bytes used (low 16 bits), room (next 15)
  static constexpr unsigned Escaped = 1u << 31;  // in BlockBytes: a distance above one byte
  static constexpr unsigned BlockHeader = 16;

  // Places: the part in the top 3 bits, then the slab and the 8-byte unit
  // within it.
  static constexpr unsigned PartShift = 29;
  static constexpr unsigned SlabShift = 17;  // 2^17 units of 8 bytes: 1 MiB slabs
  static constexpr unsigned MaxSlabs = 1u << (PartShift - SlabShift);
  static constexpr unsigned SlabUnits = 1u << SlabShift;
  static constexpr size_t SlabBytes = size_t(SlabUnits) * 8;

  const unsigned *At(unsigned Place) const {
    const SlabPart &P = m_Parts[Place >> PartShift];
    const unsigned Unit = Place & ((1u << PartShift) - 1);
    return (const unsigned *)(P.Slabs[Unit >> SlabShift] +
                              size_t(Unit & ((1u << SlabShift) - 1)) * 8);
  }
  unsigned *At(unsigned Place) {
    return const_cast<unsigned *>(static_cast<const Windex *>(this)->At(Place));
  }

  // The seeds of a block into Out, in order; returns their number. A block
  // of one-byte distances only (no Escaped bit) is a plain running sum.
  static unsigned DecodeBlock(const unsigned *Block, unsigned *Out) {
    const byte *p = (const byte *)(Block + 4);
    const unsigned Meta = Block[BlockBytes];
    const unsigned Used = Meta & 0xffffu;
    unsigned Seed = Block[BlockFirst];
    Out[0] = Seed;
    if ((Meta & Escaped) == 0) {
      for (unsigned i = 0; i < Used; ++i) {
        Seed += p[i];
        Out[i + 1] = Seed;
      }
      return Used + 1;
    }
    const byte *const End = p + Used;
    unsigned n = 1;
    while (p < End) {
      const unsigned b = *p++;
      if (b != 0)
        Seed += b;
      else {
        const unsigned d = unsigned(p[0]) | (unsigned(p[1]) << 8);
        p += 2;
        if (d != 0)
          Seed += d;
        else {
          memcpy(&Seed, p, 4);
          p += 4;
        }
      }
      Out[n++] = Seed;
    }
    return n;
  }

  // Room for Units 8-byte units in Part's slabs; its place, or false when
  // memory is out.
  bool NewPiece(unsigned Units, unsigned Part, unsigned &Place);

  struct SlabPart {
    std::vector<byte *> Slabs;
    unsigned SlabLeft = 0;  // units left in the last slab
    std::vector<std::vector<uint64_t *>> Bitmaps;  // the chunks of its common lists
    std::vector<uint64_t *> FreeChunks;  // chunks free for bits (from lists that became bits and back)
  };
  // Per word: its bits' slot in its part's Bitmaps plus one; 0 while it is
  // a list, NotDense when it stays one (its seeds do not ascend). The last
  // seed of a common list is in its Tails entry.
  static constexpr unsigned NotDense = ~0u;
  unsigned *DenseSlots = nullptr;
  // Per word, one bit: whether it is bits now (its slot neither 0 nor
  // NotDense). Small enough to stay in cache. The bits of 64 words share a
  // 64-bit word, and words of different parts are added from different
  // threads, so every access is atomic; relaxed, since a word's bit is
  // written only by the thread adding its part.
  uint64_t *DenseFlags = nullptr;
  static void SetChunkBit(std::vector<uint64_t *> &Chunks, unsigned Seed) {
    Chunks[Seed / ChunkSeeds][(Seed / 64) % ChunkWords] |= uint64_t(1) << (Seed % 64);
  }
  bool AddChunks(unsigned Word, std::vector<uint64_t *> &Chunks, unsigned SeedIndex);
  void MakeDense(unsigned Word, unsigned SeedIndex);
  void FreeBlocks(unsigned Word);
  bool StillDense(unsigned Word, unsigned SeedIndex) const;
  void Undense(unsigned Word);
  void AppendToList(unsigned Word, unsigned SeedIndex);
  bool AddToCommon(unsigned Word, unsigned SeedIndex);
  const unsigned *PieceIn(unsigned Place, unsigned Part, unsigned Units) const;
  bool CheckList(unsigned Word, unsigned EntryCount) const;
  bool CheckBits(unsigned Word, unsigned EntryCount) const;

  // The seeds of a common list, a chunk a stretch, last first.
  template <class F>
  void ForEachDenseStretchFromLast(unsigned Word, F &&f) const {
    const std::vector<uint64_t *> &Chunks = m_Parts[WordPart(Word)].Bitmaps[DenseSlots[Word] - 1];
    unsigned Buffer[MaxBlockSeeds];
    static_assert(ChunkSeeds <= MaxBlockSeeds, "a chunk fits the buffer");
    for (size_t c = Chunks.size(); c > 0; --c) {
      const uint64_t *Bits = Chunks[c - 1];
      const unsigned Base = unsigned(c - 1) * ChunkSeeds;
      unsigned n = 0;
      for (unsigned i = 0; i < ChunkWords; ++i)
        for (uint64_t b = Bits[i]; b != 0; b &= b - 1)
          Buffer[n++] = Base + i * 64 + unsigned(__builtin_ctzll(b));
      if (n > 0 && !f((const unsigned *)Buffer, n)) return;
    }
  }
  SlabPart m_Parts[WordParts];  // one per word part
};
