// The guide-tree command: every pair of the --guide sequences is aligned,
// identities become Kimura distances and UPGMA builds the tree written to
// --output in Newick form.
#pragma once

#include <string>

#include "tree/upgma.h"

// --linkage text to its LINKAGE: empty or "avg", "min", "max", "biased"
// (case-sensitive). Anything else is fatal "Invalid --linkage".
LINKAGE LinkageFromStr(const std::string &s);
