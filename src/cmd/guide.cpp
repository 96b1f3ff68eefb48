// The guide-tree command (--guide): every pair of the input sequences is
// aligned, identities become Kimura distances and UPGMA builds the tree
// written to --output in Newick form.
#include <cstdlib>
#include <vector>

#include "align/alnparams.h"
#include "cmd/commands.h"
#include "cmd/settings.h"
#include "frame/myutils.h"
#include "frame/threads.h"
#include "align/pwa.h"
#include "seqs/seqdb.h"
#include "tree/guide.h"

void CmdGuide() {
  if (opt_guide.empty()) Die("Missing --guide");
  if (opt_output.empty()) Die("Missing --output");

  SeqDB DB;
  DB.FromFasta(opt_guide);

  if (opt_amino)
    IsNucleoAlphabet = false;
  else if (opt_nucleo) {
    IsNucleoAlphabet = true;
    WarnIfNotNucleo(DB.GetNucleoShare(), opt_guide);
  }
  else
    IsNucleoAlphabet = DB.IsNucleo();
  SetDerivedOptions();
  AlnParams AP;
  AP.Init(IsNucleoAlphabet, AlnScoringFromOptions());

  const AlnHeuristics AH = AlnHeuristicsFromOptions();
  const unsigned ThreadCount = GetThreadCount();
  std::vector<PWA> Aligners(ThreadCount);
  for (PWA &Aligner : Aligners) Aligner.Init(opt_k);

  const unsigned SeqCount = DB.GetSeqCount();
  if (SeqCount < 3) Die("Input file has < 3 seqs");

  // Checked before the alignments so that a mistyped value costs nothing.
  const LINKAGE Linkage = LinkageFromStr(opt_linkage);

  std::vector<const char *> Labels(SeqCount);
  for (unsigned i = 0; i < SeqCount; ++i) Labels[i] = DB.GetLabel(i);
  float *Dist = AllocTriangle(SeqCount);

  AlignAllPairs(DB, AP, AH, opt_idprefix, Aligners.data(), ThreadCount, Labels.data(), Dist);

  UPGMA Tree;
  Tree.m_BiasWeight = 0.1f;
  Tree.Init(Dist, Labels.data(), SeqCount);
  Tree.Run(Linkage);
  Tree.ToFile(opt_output);
  free(Dist);
}
