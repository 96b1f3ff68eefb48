// Words (k-mers) of a sequence as numbers: a word is the base-A number of its
// letter codes, first letter most significant (A = g_AlphaSize, codes from
// g_CharToLetter). The kernel shared by the word index of the search and the
// HSP finder of the aligner; the alphabet tables must be set
// (AlnParams::Init).
#pragma once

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
