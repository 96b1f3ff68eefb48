// One hit of a seed search: handed to the search callback and returned as
// the best accept. Labels and letters point at the query (owned by the
// caller) and at the seed store; they stay valid while both do.
#pragma once

#include <string>
#include "frame/myutils.h"

struct SearchHit {
  const char *QueryLabel = nullptr;
  const byte *QuerySeq = nullptr;
  unsigned QueryStart = 0;  // 0: alignments are global
  unsigned QueryLength = 0;
  const char *TargetLabel = nullptr;
  const byte *TargetSeq = nullptr;  // the reverse complement for a minus-strand entry
  unsigned SeedStart = 0;           // 0 likewise
  unsigned TargetLength = 0;
  char Strand = '.';       // '+', '-', or '.' for amino acids
  unsigned SeedIndex = 0;  // entry number halved when both strands are stored
  double FractId = 0.0;    // 0.0 for a reject
  std::string Path;        // M/D/I over both whole sequences, or "?" for a reject
};
