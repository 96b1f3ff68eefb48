// Seeded random sequences and mutated relatives of them, for the built-in
// self-test, the unit tests and the micro-benchmarks. The engine is fully
// defined by the language standard (std::minstd_rand), so one seed gives
// the same letters on every build and every run.
#pragma once

#include <random>
#include <string>

// Letters of the two alphabets in the order the generators draw them.
extern const char NucleoLetters[];  // "ACGT"
extern const char AminoLetters[];   // the 20 standard amino acids

// A seeded source of small random numbers.
class SeqRandom {
 public:
  explicit SeqRandom(unsigned Seed = 1) : m_Engine(Seed) {}

  // Starts the sequence of numbers of Seed again.
  void Seed(unsigned Seed) { m_Engine.seed(Seed); }

  // A number in 0..n-1; n must be at least 1.
  unsigned Next(unsigned n) { return unsigned(m_Engine() % n); }

 private:
  std::minstd_rand m_Engine;
};

// L letters drawn uniformly from Alphabet (a C string of at least one letter).
std::string RandomSeq(SeqRandom &Rng, unsigned L, const char *Alphabet);

// A relative of Seq: each letter is changed with probability Pct percent,
// the change being, with equal chance, a substitution by a letter of
// Alphabet (possibly the same one), the letter followed by an inserted
// letter, or a deletion. At least one letter remains.
std::string Mutate(SeqRandom &Rng, const std::string &Seq, unsigned Pct, const char *Alphabet);
