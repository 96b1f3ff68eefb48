// Progress lines of the commands that stream sequences, and the one loader of
// a reference or library file into a seed store, shared by the clustering and
// the chimera search.
#pragma once

#include <climits>
#include <functional>

#include "seqs/sfasta.h"

// Steps of a progress line over a reader whose size is known.
const unsigned PROGRESS_TOTAL = 1000000;

// PROGRESS_TOTAL for a reader whose size is known (a file), UINT_MAX for one
// whose size is not (a pipe): the line then counts records.
unsigned ProgressTotal(const SeqSource &SF);

// The position of a reader on a line of Total steps: Count (the records read)
// when Total is UINT_MAX, else the part of the input consumed, within
// 1 .. Total - 2 so that only the last call shows 100%.
unsigned ProgressPos(const SeqSource &SF, unsigned Count, unsigned Total);

// The position of the call that ends a progress line: 100% either way.
inline unsigned LastPos(unsigned Total) { return Total == UINT_MAX ? UINT_MAX : Total - 1; }

// Hands every record of Reader (open) to Add, then closes it. The progress
// line of Total steps reads "Reading <Name>, <n> seeds" at its start and end
// and "Reading lib, <n> seeds" between; then an empty line of NextTotal steps
// starts the progress of what follows. Returns the records read.
unsigned LoadSeeds(SFasta &Reader, unsigned Total, const char *Name, unsigned NextTotal,
                   const std::function<void(const char *Label, const byte *Seq, unsigned L)> &Add);
