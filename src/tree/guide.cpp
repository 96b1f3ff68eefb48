#include "tree/guide.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "align/alnparams.h"
#include "align/scorepath.h"
#include "frame/myutils.h"
#include "frame/threads.h"
#include "align/pwa.h"
#include "seqs/seqdb.h"
#include "tree/kimura.h"

LINKAGE LinkageFromStr(const std::string &s) {
  if (s.empty() || s == "avg") return LINKAGE_Avg;
  if (s == "max") return LINKAGE_Max;
  if (s == "min") return LINKAGE_Min;
  if (s == "biased") return LINKAGE_Biased;
  Die("Invalid --linkage");
}

// The triangle outgrows mymalloc's 32-bit byte count above 46,341 sequences,
// so a large one comes from malloc.
float *AllocTriangle(unsigned SeqCount) {
  const uint64 Bytes = TriangleSize(SeqCount) * sizeof(float);
  if (Bytes <= UINT_MAX) return (float *)mymalloc(unsigned(Bytes));
  void *p = malloc(size_t(Bytes));
  if (p == nullptr)
    Die("Out of memory, distance matrix of %s for %u seqs", MemBytesToStr(double(Bytes)), SeqCount);
  return (float *)p;
}

void AlignAllPairs(const SeqDB &DB, const AlnParams &AP, const AlnHeuristics &AH, unsigned IdPrefix,
                   PWA *Aligners, unsigned ThreadCount, const char *const *Labels, float *Dist) {
  const unsigned SeqCount = DB.GetSeqCount();
  // Row i holds the pairs (i, j > i): the longest rows are handed out first.
  ParallelFor(ThreadCount, SeqCount, [&](unsigned Thread, unsigned i) {
    PWA &Aligner = Aligners[Thread];
    const byte *SeqI = DB.GetSeq(i);
    Aligner.SetQuery(Labels[i], SeqI, DB.GetSeqLength(i));
    for (unsigned j = i + 1; j < SeqCount; ++j) {
      const byte *SeqJ = DB.GetSeq(j);
      Aligner.SetTarget(Labels[j], SeqJ, DB.GetSeqLength(j));
      // No path: rejected by its HSP identity, counted as unrelated.
      const char *Path = Aligner.Align(AP, AH);
      const float FractId =
          Path == nullptr ? 0.0f : float(GetFractIdGivenPath(SeqI, SeqJ, Path, IdPrefix));
      asserta(FractId >= 0.0 && FractId <= 1.0, "guide", __LINE__);
      Dist[TriangleSubscript(i, j)] = float(KimuraDist(FractId));
    }
  });
}
