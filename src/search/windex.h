// Word index: for every possible word (k-mer) of one length, the seeds that
// contain it. A word is the base-A number of its letter codes, first letter
// most significant (A = g_AlphaSize, codes from g_CharToLetter).
//
// The alphabet tables must be set (AlnParams::Init) before Init.
#pragma once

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

class Windex {
 public:
  unsigned m_WordLength = 0;
  unsigned WordCount = 0;  // A^w
  unsigned AlphaHi = 0;    // A^(w-1): weight of a word's first letter
  unsigned GrowBy = 8;     // added to a seed list's capacity at each growth
  unsigned *Capacities = nullptr;
  unsigned *Sizes = nullptr;
  unsigned **Lists = nullptr;  // each word's seed indexes, ascending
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
  // Calls whose words lie in different parts (WordPart) may run at the same
  // time in different threads: each part takes list blocks of its own.
  void AddWords(unsigned SeedIndex, const unsigned *Unique, unsigned U);

  // Words are split into WordParts ranges of consecutive words.
  static const unsigned WordParts = 8;
  unsigned WordPart(unsigned Word) const {
    return unsigned(uint64(Word) * WordParts / WordCount);
  }

  // 16 bytes per word plus 4 per allocated list entry; also logs
  // "Windex memory %s bytes".
  double GetMemBytes() const;

  // Word statistics and the TopN most frequent words, to the log.
  void LogWordStats(unsigned TopN) const;

  // Every non-empty seed list, to the log (debugging aid).
  void LogMe() const;

  // The letters of Word, in a buffer that the next call overwrites.
  const char *WordToStr(unsigned Word) const;

 private:
  void GrowList(unsigned Word);
  void MoveToFirstBlock(unsigned Word);

  // Fixed-size blocks carved from 1 MB slabs, with a free list threaded
  // through the returned blocks.
  struct BlockPool {
    unsigned Entries = 0;  // block size in entries; 0: no pool
    std::vector<unsigned *> Slabs;
    unsigned *Next = nullptr;
    unsigned BlocksLeft = 0;
    unsigned *FreeBlocks = nullptr;
    unsigned *Take();
    void Return(unsigned *Block);
    void FreeAll();
  };

  // Most words of a large alphabet have only a few seeds, and a heap block
  // each would cost as much again in the allocator's bookkeeping. So a list
  // of capacity GrowBy (its first) lives in a pool block: one of TinyEntries
  // entries while it holds at most that many, then one of GrowBy entries.
  static const unsigned TinyEntries = 2;
  // One pool of each size per word part.
  BlockPool m_TinyBlocks[WordParts];
  BlockPool m_FirstBlocks[WordParts];
  unsigned m_FirstEntries = 0;  // entries of a first block; 0: no pools
  bool InTinyBlock(unsigned Word) const {
    return m_FirstEntries != 0 && Capacities[Word] == m_FirstEntries &&
           Sizes[Word] <= TinyEntries;
  }
  bool InFirstBlock(unsigned Word) const {
    return m_FirstEntries != 0 && Capacities[Word] == m_FirstEntries && Sizes[Word] > TinyEntries;
  }
};
