// What a clustering run counted: the engine keeps the counts, the summary
// files and lines report them.
#pragma once

// Counts of a finished run, for the summary.
struct ClusterRunCounts {
  unsigned Seqs = 0;        // every input sequence read
  unsigned LibSeeds = 0;    // library sequences loaded
  unsigned NewSeeds = 0;    // queries that became seeds
  unsigned Matched = 0;     // queries that joined a cluster
  unsigned NotMatched = 0;  // --libonly queries without hit
  unsigned TooShort = 0;
  unsigned TooLong = 0;
  double SumFractId = 0.0;  // best-hit identities (fractions) of the matched
};
