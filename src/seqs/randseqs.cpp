// Seeded random sequences and mutated relatives of them.
#include "seqs/randseqs.h"

#include <cstring>

const char NucleoLetters[] = "ACGT";
const char AminoLetters[] = "ACDEFGHIKLMNPQRSTVWY";

std::string RandomSeq(SeqRandom &Rng, unsigned L, const char *Alphabet) {
  const unsigned Size = unsigned(strlen(Alphabet));
  std::string s(L, 'A');
  for (char &c : s) c = Alphabet[Rng.Next(Size)];
  return s;
}

std::string Mutate(SeqRandom &Rng, const std::string &Seq, unsigned Pct, const char *Alphabet) {
  const unsigned Size = unsigned(strlen(Alphabet));
  std::string t;
  t.reserve(Seq.size() + Seq.size() / 8 + 1);
  for (char c : Seq) {
    // Pct 0 never changes a letter, and 100 or more changes every letter, since Next(100) is at
    // most 99.
    if (Rng.Next(100) >= Pct) {
      t += c;
      continue;
    }
    // Case 0 substitutes, case 1 keeps c and inserts a letter after it, and case 2 deletes c.
    switch (Rng.Next(3)) {
    case 0:
      t += Alphabet[Rng.Next(Size)];
      break;
    case 1:
      t += c;
      t += Alphabet[Rng.Next(Size)];
      break;
    default:
      break;
    }
  }
  // If every letter was deleted, or Seq was empty, one random letter is added.
  if (t.empty()) t += Alphabet[Rng.Next(Size)];
  return t;
}
