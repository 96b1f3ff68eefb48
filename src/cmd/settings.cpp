/*
 * Copies the parsed option values into the settings structures that the alignment, search and
 * clustering engines take. Each function builds a fresh value from the global option variables.
 * SearchSettingsFromOptions reuses AlnHeuristicsFromOptions, so --fastalign shapes the search's
 * heuristics too.
 */
#include "cmd/settings.h"

#include <cstdlib>

AlnScoring AlnScoringFromOptions() {
  AlnScoring S;
  S.Match = opt_match;
  S.Mismatch = opt_mismatch;
  S.GapOpen = opt_gapopen;
  S.GapExt = opt_gapext;
  return S;
}

AlnHeuristics AlnHeuristicsFromOptions() {
  AlnHeuristics AH;
  // Without --fastalign, AH keeps its default-constructed fields, which the header describes as
  // all heuristics off.
  if (opt_fastalign) {
    AH.MinHSPLength = opt_hsp;
    AH.BandRadius = opt_band;
    AH.MinHSPScore = opt_hspscore;
    AH.FractId = opt_id;
  }
  return AH;
}

SearchSettings SearchSettingsFromOptions() {
  SearchSettings S;
  S.Nucleo = IsNucleoAlphabet;
  S.FractId = opt_id;
  S.WordLength = opt_w;
  S.HSPWordLength = opt_k;
  // The reverse strand is searched only for a nucleotide alphabet; --rev is ignored otherwise.
  S.Rev = IsNucleoAlphabet && opt_rev;
  S.WordCountReject = opt_wordcountreject;
  S.StepWords = opt_stepwords;
  S.Bump = opt_bump;
  S.MaxAccepts = opt_maxaccepts;
  S.MaxRejects = opt_maxrejects;
  S.AllHits = opt_allhits;
  S.OutputRejects = opt_output_rejects;
  S.Self = opt_self;
  S.IdPrefix = opt_idprefix;
  S.CovShort = opt_cov_short;
  S.CovLong = opt_cov_long;
  S.AH = AlnHeuristicsFromOptions();
  S.Check.CheckFast = opt_check_fast;
  S.Check.FractId = opt_id;
  S.Check.IdPrefix = opt_idprefix;
  S.Check.LogBadHSPs = opt_logbadhsps;
  S.LogMemGrows = opt_logmemgrows;
  return S;
}

LengthLimits LengthLimitsFromOptions() {
  LengthLimits Limits;
  Limits.MinLen = opt_minlen;
  Limits.MaxLen = opt_maxlen;
  return Limits;
}

ClusterSettings ClusterSettingsFromOptions() {
  ClusterSettings S;
  S.Lengths = LengthLimitsFromOptions();
  S.LibOnly = opt_libonly;
  // Any non-empty --lib value counts as a library being given.
  S.WithLib = !opt_lib.empty();
  return S;
}

void WarnIfNotNucleo(double Share, const std::string &FileName) {
  // A Share of 0.5 or more is silent; Share 0.3 warns that 70% of the letters are not nucleotide
  // letters.
  if (Share >= 0.5) return;
  Warning("--nucleo, but %.0f%% of the letters at the start of %s are not A, C, G, T, U or N",
          100.0 * (1.0 - Share), FileName.c_str());
}

std::string ScratchParentFromOptions() {
  if (optset_tmpdir) return opt_tmpdir;
  const char *Env = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to the current folder.
  return (Env != nullptr && Env[0] != 0) ? std::string(Env) : std::string(".");
}
