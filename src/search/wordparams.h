// Estimates of how many words a query must share with a sequence for the
// pair to reach a given identity; the seed search uses them to reject seeds
// and to choose a word sampling step.
#pragma once

// Estimated minimum number of words of length w that a sequence of length L
// shares with another at fractional identity FractId, for nucleotides
// (Nucleo) or amino acids. For amino acids w does not enter the estimate,
// and FractId above 1.0 is a fatal assertion.
unsigned MinWords(unsigned L, unsigned w, double FractId, bool Nucleo);
