#include "tree/guide.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "align/alnparams.h"
#include "align/scorepath.h"
#include "frame/commands.h"
#include "frame/myutils.h"
#include "search/pwa.h"
#include "search/searchoptions.h"
#include "seqs/seqdb.h"
#include "tree/kimura.h"

LINKAGE LinkageFromStr(const std::string &s) {
  if (s.empty() || s == "avg") return LINKAGE_Avg;
  if (s == "max") return LINKAGE_Max;
  if (s == "min") return LINKAGE_Min;
  if (s == "biased") return LINKAGE_Biased;
  Die("Invalid --linkage");
}

// The triangle outgrows mymalloc's 32-bit byte count above 46,341 sequences.
static float *AllocTriangle(unsigned SeqCount) {
  const uint64 Bytes = TriangleSize(SeqCount) * sizeof(float);
  if (Bytes <= UINT_MAX) return (float *)mymalloc(unsigned(Bytes));
  void *p = malloc(size_t(Bytes));
  if (p == nullptr)
    Die("Out of memory, distance matrix of %s for %u seqs", MemBytesToStr(double(Bytes)), SeqCount);
  return (float *)p;
}

void CmdGuide() {
  if (opt_guide.empty()) Die("Missing --guide");
  if (opt_output.empty()) Die("Missing --output");

  SeqDB DB;
  DB.FromFasta(opt_guide);

  if (opt_amino)
    IsNucleoAlphabet = false;
  else if (opt_nucleo)
    IsNucleoAlphabet = true;
  else
    IsNucleoAlphabet = DB.IsNucleo();
  SetDerivedOptions();
  AlnParams AP;
  AP.Init(IsNucleoAlphabet, AlnScoringFromOptions());

  const AlnHeuristics AH = AlnHeuristicsFromOptions();
  PWA Aligner;
  Aligner.Init(opt_k);

  const unsigned SeqCount = DB.GetSeqCount();
  if (SeqCount < 3) Die("Input file has < 3 seqs");

  // Checked before the alignments so that a mistyped value costs nothing.
  const LINKAGE Linkage = LinkageFromStr(opt_linkage);

  std::vector<const char *> Labels(SeqCount);
  for (unsigned i = 0; i < SeqCount; ++i) Labels[i] = DB.GetLabel(i);
  float *Dist = AllocTriangle(SeqCount);

  for (unsigned i = 0; i < SeqCount; ++i) {
    const byte *SeqI = DB.GetSeq(i);
    Aligner.SetQuery(Labels[i], SeqI, DB.GetSeqLength(i));
    for (unsigned j = i + 1; j < SeqCount; ++j) {
      const byte *SeqJ = DB.GetSeq(j);
      Aligner.SetTarget(Labels[j], SeqJ, DB.GetSeqLength(j));
      // No path: rejected by its HSP identity, counted as unrelated.
      const char *Path = Aligner.Align(AP, AH);
      const float FractId = Path == nullptr ? 0.0f : float(GetFractIdGivenPath(SeqI, SeqJ, Path, opt_idprefix));
      asserta(FractId >= 0.0 && FractId <= 1.0, "guide", __LINE__);
      Dist[TriangleSubscript(i, j)] = float(KimuraDist(FractId));
    }
  }

  UPGMA Tree;
  Tree.m_BiasWeight = 0.1f;
  Tree.Init(Dist, Labels.data(), SeqCount);
  Tree.Run(Linkage);
  Tree.ToFile(opt_output);
  free(Dist);
}
