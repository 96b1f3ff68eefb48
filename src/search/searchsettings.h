// The settings of a seed search, as plain values: filled once by the command
// from its options, copied into the seed store by Init and only read after
// that, by every search over the store (whatever thread runs it).
#pragma once

#include "align/pwa.h"

struct SearchSettings {
  // The alphabet: nucleotides (strands, word estimates and scoring of DNA),
  // else amino acids. The letter tables of the alphabet are set beforehand.
  bool Nucleo = true;
  double FractId = 0.9;        // accept threshold (--id)
  unsigned WordLength = 8;     // word index (--w)
  unsigned HSPWordLength = 4;  // HSP finder (--k)
  bool Rev = false;  // store the reverse complement of every seed too (--rev, nucleotides)

  bool WordCountReject = true;  // candidates need MinWords-derived shared words (--wordcountreject)
  unsigned StepWords = 8;       // query word sampling (--stepwords; 0: every word)
  unsigned Bump = 50;           // bump percentage (--bump; 0: off)
  unsigned MaxAccepts = 1;      // 0: no limit
  unsigned MaxRejects = 8;      // 0: no limit
  bool AllHits = false;         // report every accept (--allhits)
  bool OutputRejects = false;   // report rejects (--output_rejects)
  bool Self = false;            // skip seeds labelled as the query (--self)
  unsigned IdPrefix = 0;        // --idprefix, for every identity
  // Least fraction of the shorter (longer) sequence that an accepted
  // alignment covers (--cov_short, --cov_long; 0: no test).
  double CovShort = 0.0;
  double CovLong = 0.0;

  AlnHeuristics AH;          // fast alignment (--fastalign, --hsp, --band, --hspscore)
  AlnCheckSettings Check;    // --check_fast and --logbadhsps
  bool LogMemGrows = false;  // log each growth of the search's arrays
};
