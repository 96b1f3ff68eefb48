// The engines' settings as the options ask for them. Commands call these
// once, before the engines start, and hand the values to the engines' Init:
// no engine reads the option table.
#pragma once

#include <string>

#include "align/alnparams.h"
#include "search/clusterer.h"
#include "search/searchsettings.h"
#include "seqs/lengthlimits.h"

// --match, --mismatch, --gapopen, --gapext.
AlnScoring AlnScoringFromOptions();

// --hsp, --band, --hspscore and --id under --fastalign (the default); all
// off, for full dynamic programming, without.
AlnHeuristics AlnHeuristicsFromOptions();

// The folder under which a run makes its private folder of sort partitions:
// --tmpdir when given, else $TMPDIR, else the current folder.
std::string ScratchParentFromOptions();

// The warning for --nucleo on a file whose sampled letters (Share of them
// nucleotide letters) are mostly something else.
void WarnIfNotNucleo(double Share, const std::string &FileName);

// Every setting of the seed search, for the alphabet in IsNucleoAlphabet
// (the reverse strand only for nucleotides).
SearchSettings SearchSettingsFromOptions();

// --minlen and --maxlen.
LengthLimits LengthLimitsFromOptions();

// The clustering engine's treatment of the queries: the length limits,
// --libonly and whether --lib was given.
ClusterSettings ClusterSettingsFromOptions();
