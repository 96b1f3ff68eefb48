// Byte classes shared by the FASTA readers and the alphabet guesses.
#pragma once

#include "frame/myutils.h"

namespace seqchars_detail {

struct ByteTable {
  bool Is[256];
};

constexpr ByteTable MakeNucleoTable() {
  ByteTable t{};
  const char Letters[] = "ACGTUNacgtun";
  for (unsigned i = 0; Letters[i] != 0; ++i) t.Is[byte(Letters[i])] = true;
  return t;
}

// Space, tab, newline, vertical tab, form feed and carriage return.
constexpr ByteTable MakeWhiteTable() {
  ByteTable t{};
  const char White[] = " \t\n\v\f\r";
  for (unsigned i = 0; White[i] != 0; ++i) t.Is[byte(White[i])] = true;
  return t;
}

// Upper-case form of every byte (a-z only, as toupper in the C locale the
// program always runs in).
struct UpperCaseTable {
  byte Upper[256];
};

constexpr UpperCaseTable MakeUpperCaseTable() {
  UpperCaseTable t{};
  for (unsigned c = 0; c < 256; ++c) t.Upper[c] = byte(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}

inline constexpr ByteTable NucleoTable = MakeNucleoTable();
inline constexpr UpperCaseTable UpperTable = MakeUpperCaseTable();
inline constexpr ByteTable WhiteTable = MakeWhiteTable();

}  // namespace seqchars_detail

// True for the twelve nucleotide letters A, C, G, T, U, N in either case.
// N counts as a nucleotide so that runs of unknown bases do not make a
// nucleotide file look like protein.
inline bool IsNucleoLetter(byte c) { return seqchars_detail::NucleoTable.Is[c]; }

// 256 bytes: the upper-case form of each byte, for identities that ignore
// case inside the hot loops.
inline const byte *UpperCaseBytes() { return seqchars_detail::UpperTable.Upper; }

// True for the white space the FASTA readers skip between letters.
inline bool IsFastaWhite(byte c) { return seqchars_detail::WhiteTable.Is[c]; }

// Letters the in-memory reader keeps: the printable bytes 33..126 except the
// record mark '>'.
inline bool IsPrintableLetter(byte c) { return c >= 33 && c <= 126 && c != '>'; }

// True when all n bytes at p are IsPrintableLetter. Written as one OR
// reduction without early exit so that the compiler vectorises it: the
// in-memory reader checks whole letter lines with it before moving them.
inline bool AllPrintableLetters(const byte *p, size_t n) {
  byte Bad = 0;
  for (size_t i = 0; i < n; ++i) {
    const byte c = p[i];
    Bad |= byte(byte(c - 33) > 93) | byte(c == '>');
  }
  return Bad == 0;
}
