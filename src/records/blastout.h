// Human-readable reports of the alignment behind a hit: BLAST-like blocks
// (--blastout) and gapped FASTA pairs (--fastapairs).
#pragma once

#include <cstdio>
#include <string>

#include "align/alnparams.h"
#include "search/searchhit.h"

// How the BLAST-like blocks are drawn; the member defaults are the options'
// defaults.
struct BlastSettings {
  unsigned RowLength = 64;  // --rowlen: columns per row, 0 for a single row
  char IdChar = '|';        // --idchar: match line under identical letters
  char DiffChar = ' ';      // --diffchar: match line under other letters
  bool TermGaps = false;    // --blast_termgaps: show terminal gaps
};

// Writes the two header lines of a --blastout file, the first one holding
// CmdLine (the run's command line as the file records it).
void WriteBlastHeader(FILE *f, const std::string &CmdLine);

// One block for the hit: rows of S.RowLength columns of query, match line and
// target, with coordinates, then the identities/gaps/Id line. Terminal gaps
// are trimmed unless S.TermGaps. AP.SubstMx grades amino-acid mismatches in
// the match line. Does nothing when f is null.
void WriteBlastHit(FILE *f, const SearchHit &Hit, const AlnParams &AP, const BlastSettings &S);

// The query and target rows over the whole path as two FASTA records, the
// target label followed by the strand character for nucleotides, then an
// empty line. Does nothing when f is null.
void WriteFastaPair(FILE *f, const SearchHit &Hit);
