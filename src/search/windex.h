// Word index: for every possible word (k-mer) of one length, the seeds that
// contain it. A word is the base-A number of its letter codes, first letter
// most significant (A = g_AlphaSize, codes from g_CharToLetter).
//
// The alphabet tables must be set (AlnParams::Init) before Init.
#pragma once

#include <cstring>
#include <vector>

#include "frame/myutils.h"

// Number of possible words of length w over the current alphabet, A^w.
// Dies when the per-word tables of a structure with BytesPerWord bytes per
// word would not fit in one allocation (A^w beyond 32 bits, or the table
// beyond 4 GB); Who names the option that set w.
unsigned GetWordCountChecked(unsigned w, unsigned BytesPerWord, const char *Who);

// Words of Seq[0..L-1] starting at 0, Step, 2*Step, ... while the whole word
// fits; none when L < w. Words must hold L-w+1 entries. AlphaHi is A^(w-1).
// Returns the number written. No timer, no allocation: the kernel shared by
// the word index and the HSP finder.
unsigned SeqToWordsKernel(const byte *Seq, unsigned L, unsigned w, unsigned AlphaHi, unsigned Step,
                          unsigned *Words);

// The w letters of Word, in one shared buffer that the next call overwrites.
const char *WordToLetters(unsigned Word, unsigned w);

// Each word's seed list is kept in stretches carved from shared slabs, so a
// list grows without moving what it holds: stretch 0 holds seeds [0, 2),
// stretch 1 [2, 8), then each stretch half or a third again as long as all
// before it ([8, 12), [12, 16), [16, 24), [24, 32), [32, 48), ...). A
// stretch after the first starts with a pointer to the one before it; the
// per-word table keeps the size and the last stretch. A list's capacity is
// the length it would have if grown as one array by half plus GrowBy (8,
// 20, 38, 65, ...), a function of its size: the figure that GetMemBytes
// reports.
class Windex {
 public:
  unsigned m_WordLength = 0;
  unsigned WordCount = 0;  // A^w
  unsigned AlphaHi = 0;    // A^(w-1): weight of a word's first letter
  unsigned GrowBy = 8;     // added to a list's nominal capacity at each growth
  unsigned *Sizes = nullptr;
  unsigned **Tails = nullptr;  // each word's last stretch (its first seed slot)
  byte *Marks = nullptr;       // scratch of GetUniqueWords, all clear between calls

 public:
  Windex() = default;
  ~Windex();
  Windex(const Windex &) = delete;
  Windex &operator=(const Windex &) = delete;

  // Sets the word length and allocates empty tables (no lists).
  void Init(unsigned w);

  // Frees every table and list.
  void Free();

  // Words of Seq (length L) with the given step into Words (room for L-w+1);
  // returns their number. Timed under SeqToWords (step 1) or SeqToWordsStep.
  unsigned SeqToWords(const byte *Seq, unsigned L, unsigned Step, unsigned *Words) const;

  // Each distinct value of Words[0..N-1] once, in order of first occurrence,
  // into Unique (room for N); returns their number. Leaves Marks clear.
  unsigned GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique);

  // The same with the caller's marks (WordCount bytes, all clear), so that
  // searches in several threads may share the index.
  unsigned GetUniqueWords(const unsigned *Words, unsigned N, unsigned *Unique, byte *Marks) const;

  // Appends SeedIndex to the seed list of each of the U distinct words.
  // Which slots it writes depends only on the word and its list's size.
  // Calls whose words lie in different parts (WordPart) may run at the same
  // time in different threads: each part carves its stretches from slabs of
  // its own.
  void AddWords(unsigned SeedIndex, const unsigned *Unique, unsigned U);

  // Words are split into WordParts ranges of consecutive words.
  static const unsigned WordParts = 8;
  unsigned WordPart(unsigned Word) const {
    return unsigned(uint64(Word) * WordParts / WordCount);
  }

  // Calls f(const unsigned *Seeds, unsigned n) for each stretch of Word's
  // seed list (seeds ascending within it), the last stretch first, until f
  // returns false.
  template <class F>
  void ForEachStretchFromLast(unsigned Word, F &&f) const {
    unsigned Size = Sizes[Word];
    const unsigned *Stretch = Tails[Word];
    while (Size > 0) {
      const unsigned Start = StretchStart(Size);
      if (!f(Stretch, Size - Start)) return;
      if (Start > 0) memcpy(&Stretch, PrevLink(Stretch), sizeof(Stretch));
      Size = Start;
    }
  }

  // Number of seeds in Word's list; constant time (one table read).
  unsigned ListSize(unsigned Word) const { return Sizes[Word]; }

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

  // Word statistics and the TopN most frequent words, to the log (list
  // lengths from ListSizes when given, as GetMemBytes).
  void LogWordStats(unsigned TopN, const unsigned *ListSizes = nullptr) const;

  // Every non-empty seed list, to the log (debugging aid).
  void LogMe() const;

  // The letters of Word, in a buffer that the next call overwrites.
  const char *WordToStr(unsigned Word) const;

  // First seed slot of the stretch that holds slot Size-1 (Size > 0).
  static unsigned StretchStart(unsigned Size) {
    if (Size <= FirstEntries) return 0;
    if (Size <= SecondEnd) return FirstEntries;
    const unsigned Last = Size - 1;
    const unsigned High = 1u << (31 - __builtin_clz(Last));
    const unsigned Mid = High + High / 2;
    return Last >= Mid ? Mid : High;
  }

 private:
  static const unsigned FirstEntries = 2;  // stretch 0
  static const unsigned SecondEnd = 8;     // stretch 1 ends here

  // A stretch after the first has its link to the one before just ahead of
  // its first slot.
  static const unsigned LinkEntries = 2;
  static_assert(sizeof(unsigned *) <= LinkEntries * sizeof(unsigned), "a link fits its slots");
  static const unsigned *const *PrevLink(const unsigned *Stretch) {
    return (const unsigned *const *)(const void *)(Stretch - LinkEntries);
  }

  // Room for a stretch of n slots (plus its link unless First); null when
  // memory is out.
  unsigned *NewStretch(unsigned n, bool First, unsigned Part);

  // Stretches up to BigBytes come from slabs of SlabBytes, larger ones from
  // one allocation each; none is given back before Free.
  struct SlabPart {
    std::vector<unsigned *> Slabs;
    std::vector<unsigned *> BigStretches;
    unsigned *SlabNext = nullptr;
    size_t SlabLeft = 0;  // entries left in the current slab
  };
  SlabPart m_Parts[WordParts];  // one per word part
};
