// Sorting by decreasing length: the index sort used wherever items are ranked
// by a count, and the in-memory sort of a FASTA file (--sort).
#pragma once

#include "frame/myutils.h"

#include <string>
#include <vector>

// Fills Order with the indexes 0 .. Count - 1 arranged so that the keys they
// select do not increase. Equal keys end up in no particular order (std::sort
// over the index array, comparator "key of a > key of b"); callers must not
// rely on the order of ties. The result is the same on every run.
// Runs under the timer Sort: callers with a timer of their own pause it
// around the call.
//   @param Keys   Count keys
//   @param Count  number of keys
//   @param Order  Count entries, written
void SortDescending(const unsigned *Keys, unsigned Count, unsigned *Order);

// The same, with the keys as an array and the order as a list that is
// cleared and refilled (its capacity is kept, so a warmed-up caller does not
// allocate).
void SortDescending(const unsigned *Keys, unsigned Count, std::vector<unsigned> &Order);

// The same, with the keys and the order as lists.
void SortDescending(const std::vector<unsigned> &Keys, std::vector<unsigned> &Order);

// The same, except that equal keys keep their order: Order lists them by
// increasing index. The FASTA sorts use it, so --sort, --mergesort and the
// sort inside a clustering run all write equal lengths in input order.
// Runs under the timer Sort.
void StableSortDescending(const std::vector<unsigned> &Keys, std::vector<unsigned> &Order);

class SeqDB;

// The order of a sort by abundance (--abundance): decreasing size (the
// label's ;size=N, 1 without), then decreasing length, then input order.
// A malformed size field stops the run (abundance.h).
void AbundanceOrder(const SeqDB &DB, std::vector<unsigned> &Order);

// The order of a FASTA sort: AbundanceOrder when ByAbundance, else by
// decreasing length with equal lengths in input order; shows "Sorting by
// abundance" or "Sorting by length".
void SortOrder(const SeqDB &DB, bool ByAbundance, std::vector<unsigned> &Order);

// Writes the records of DB to f in the given order, 80 letters per line, one
// step "StepText" of the progress display per record.
void WriteInOrder(const SeqDB &DB, const std::vector<unsigned> &Order, FILE *f,
                  const char *StepText);

// Loads InputFileName (SeqDB), shows "Sorting <input>", and writes its records
// to OutputFileName by decreasing length (equal lengths in input order),
// 80 letters per line, with a
// "Writing <output>" step per record. An empty input gives an empty output.
// Returns the number of records.
unsigned SortFastaFile(const std::string &InputFileName, const std::string &OutputFileName);
