/*
 * Indexes the words of sequence A for the HSP scan. SetA turns A into word codes and records up to
 * MaxReps positions of each word. SetPartners links a word's first occurrence to the word a fixed
 * offset later. Init sizes the per-word tables once for word length k; SetA and SetB then follow
 * per sequence pair. SetA clears only the previous A's entries, so the tables rely on Init having
 * cleared them.
 */
#include "align/hspfinder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "align/alnparams.h"
#include "align/wordkernel.h"

HSPFinder::~HSPFinder() {
  free(WordPosA);
  free(WordPosCountA);
  free(PartnerA);
  free(WordsA);
}

void HSPFinder::Init(unsigned k, bool LogMemGrows) {
  m_LogMemGrows = LogMemGrows;
  // The position table is the widest per-word table.
  WordCount = GetWordCountChecked(k, MaxReps * unsigned(sizeof(unsigned)), "--k");
  m_WordLength = k;
  // Weight of a word's leading letter, which rolling a word subtracts.
  AlphaHi = (k == 0 ? 0 : WordCount / unsigned(g_AlphaSize));
  free(WordPosA);
  free(WordPosCountA);
  free(PartnerA);
  PartnerA = (unsigned *)mymalloc(WordCount * unsigned(sizeof(unsigned)));
  // Every entry becomes ~0u, meaning no partner.
  memset(PartnerA, 0xff, WordCount * sizeof(unsigned));
  PartnerOffset = 0;
  WordPosA = (unsigned *)mymalloc(WordCount * MaxReps * unsigned(sizeof(unsigned)));
  WordPosCountA = (unsigned *)mymalloc(WordCount * unsigned(sizeof(unsigned)));
  memset(WordPosCountA, 0, WordCount * sizeof(unsigned));
  // With no previous words the first SetA clears nothing; WordPosA needs no clearing because only
  // a word's first WordPosCountA slots are read.
  WordCountA = 0;
  WordCountB = 0;
}

void HSPFinder::AllocLA(unsigned L) {
  if (L <= MaxLA) return;
  // The old words are not kept: SetA rewrites them right after.
  MaxLA = L + 32;
  if (m_LogMemGrows) Log("HSPFinder::AllocLA(%u)\n", MaxLA);
  free(WordsA);
  WordsA = (unsigned *)mymalloc(MaxLA * unsigned(sizeof(unsigned)));
}

void HSPFinder::SetA(const char *Label, const byte *Seq, unsigned L) {
  // The tables hold entries for the previous sequence's words only: those
  // are cleared, not the whole tables (which span every word).
  for (unsigned Pos = 0; Pos < WordCountA; ++Pos) {
    WordPosCountA[WordsA[Pos]] = 0;
    PartnerA[WordsA[Pos]] = ~0u;
  }

  AllocLA(L);
  LabelA = Label;
  SeqA = Seq;
  LA = L;

  StartTimer(TIMER_WF_SeqToWords);
  WordCountA = SeqToWordsKernel(Seq, L, m_WordLength, AlphaHi, 1, WordsA);
  EndTimer(TIMER_WF_SeqToWords);

  StartTimer(TIMER_WF_SetA);
  for (unsigned Pos = 0; Pos < WordCountA; ++Pos) {
    const unsigned Word = WordsA[Pos];
    unsigned &n = WordPosCountA[Word];
    // Later occurrences than the MaxReps-th are not indexed.
    if (n < MaxReps) WordPosA[Word * MaxReps + n++] = Pos;
  }
  // Forces the next scan to rebuild the partners for the new A.
  PartnerOffset = 0;
  EndTimer(TIMER_WF_SetA);
}

void HSPFinder::SetPartners(unsigned Offset) {
  // Only words of A have partners.
  for (unsigned Pos = 0; Pos < WordCountA; ++Pos) PartnerA[WordsA[Pos]] = ~0u;
  for (unsigned Pos = 0; Pos < WordCountA; ++Pos) {
    const unsigned u = WordsA[Pos];
    // Positions go in increasing order, so slot 0 holds the first occurrence.
    if (WordPosA[u * MaxReps] != Pos) continue;  // not its first position
    // Every later position would overrun too.
    if (uint64(Pos) + Offset >= WordCountA) break;
    const unsigned v = WordsA[Pos + Offset];
    // E.g. Offset 5, u first at 3: the word at 8 becomes u's partner only if 8 is also its first
    // position.
    if (WordPosA[v * MaxReps] == Pos + Offset) PartnerA[u] = v;
  }
  PartnerOffset = Offset;
}

void HSPFinder::SetB(const char *Label, const byte *Seq, unsigned L) {
  LabelB = Label;
  SeqB = Seq;
  LB = L;
  // E.g. L 10 and k 4 give 7 words; a sequence shorter than k gives none.
  WordCountB = (m_WordLength == 0 || L < m_WordLength ? 0 : L - m_WordLength + 1);
}

void HSPFinder::LogMe() const {
  Log("\n");
  Log("HSPFinder::LogMe()\n");
  Log("LA=%u, LB=%u, LabelA=%s, LabelB=%s\n", LA, LB, LabelA, LabelB);
  Log("A=%*.*s\n", int(LA), int(LA), (const char *)SeqA);
  Log("B=%*.*s\n", int(LB), int(LB), (const char *)SeqB);
  Log("\n");
  Log(" PosA      Word\n");
  Log("-----  --------\n");
  for (unsigned Pos = 0; Pos < WordCountA; ++Pos)
    Log("%5u  %8.8s\n", Pos, WordToLetters(WordsA[Pos], m_WordLength));
  Log("\n");
  Log(" PosB      Word   PosAs\n");
  Log("-----  --------  ------\n");
  // The words of B are not stored, so they are computed again here.
  std::vector<unsigned> WordsB(WordCountB);
  SeqToWordsKernel(SeqB, LB, m_WordLength, AlphaHi, 1, WordsB.data());
  for (unsigned Pos = 0; Pos < WordCountB; ++Pos) {
    const unsigned Word = WordsB[Pos];
    Log("%5u  %8.8s", Pos, WordToLetters(Word, m_WordLength));
    const unsigned n = WordPosCountA[Word];
    if (n > 0) {
      asserta(n <= MaxReps, "hspfinder", __LINE__);
      Log("  %u:", n);
      for (unsigned i = 0; i < n; ++i) Log(" %u", WordPosA[Word * MaxReps + i]);
    }
    Log("\n");
  }
}
