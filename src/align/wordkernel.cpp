#include "align/wordkernel.h"

#include <climits>
#include <vector>

#include "align/alnparams.h"

unsigned GetWordCountChecked(unsigned w, unsigned BytesPerWord, const char *Who) {
  const unsigned A = unsigned(g_AlphaSize);
  asserta(A > 0, "wordkernel", __LINE__);  // the alphabet tables are set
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
