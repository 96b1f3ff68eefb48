// The chimera search: every query is cut into chunks, each chunk is searched
// against the reference seeds, the references hit become candidate parents,
// the query is aligned with each of them by full dynamic programming, and
// the candidate pairs are scored (tandor2.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>
#include "align/alnparams.h"
#include "chimera/chimerahit.h"
#include "chimera/tandor2.h"
#include "frame/myutils.h"
#include "align/pwa.h"
#include "search/ultra.h"

// One chunk of a query: letters Pos .. Pos + Width - 1.
struct ChunkRange {
  unsigned Pos = 0;
  unsigned Width = 0;
};

// The chunks searched for a query of QL letters, from S.Chunks (--chunks,
// not 0), S.MinChunk (--minchunk) and S.OvChunks (--ovchunks). The chunk
// length is max(--minchunk, QL / --chunks), or max(--minchunk, 2 QL /
// --chunks) with --ovchunks, where chunks start every half chunk length, and
// at least 1. Every chunk but the last has the full length; the first
// chunk that reaches the end of the query is the last one and stops one
// letter before the end; a last chunk shorter than --minchunk - 8 letters is
// not searched. No chunk starts at or past the end of the query.
void GetChunkRanges(unsigned QL, const ChimeSettings &S, std::vector<ChunkRange> &Chunks);

// The work space of one query search at a time: a searcher over the shared
// references, the candidate aligner and the per-query lists. A thread that
// searches queries needs one of its own (ChimeSearch::InitScratch).
struct ChimeScratch {
  Searcher Refs;
  PWA Aligner;
  std::vector<ChunkRange> Chunks;
  std::vector<unsigned> CandSet;
  ChimeCandidates Cands;
};

// Reference seeds, aligners and per-query work space of one chimera run.
// Queries never become references, so they may be searched in any order and
// at once: with one ChimeScratch per thread, the references (m_Refs as a
// SeedStore) and the settings are shared and only read.
class ChimeSearch {
 public:
  Ultra m_Refs;        // reference seeds, searched at identity 0.7
  PWA m_PWA;           // candidate alignments
  AlnParams m_AP;      // for the candidate alignments
  AlnHeuristics m_AH;  // all zero: full dynamic programming, no band
  ChimeSettings m_S;
  ChimeOutputs m_Out;  // borrowed: the command opens and closes them

  std::vector<ChunkRange> m_Chunks;  // of the current query
  std::vector<unsigned> m_CandSet;   // seed indexes, ascending, no duplicates
  ChimeCandidates m_Cands;           // candidates with a path, in set order

  ChimeSearch() = default;
  ChimeSearch(const ChimeSearch &) = delete;
  ChimeSearch &operator=(const ChimeSearch &) = delete;

  // The nucleotide alphabet must be set. Scoring and Search as the command
  // gives them; the references are searched at identity 0.7, plus strand
  // only, with full dynamic programming, whatever Search says of those.
  void Init(const ChimeSettings &S, const ChimeOutputs &Out, const AlnScoring &Scoring,
            SearchSettings Search);

  // Seed indexes of the references hit by the query's chunks, into m_CandSet.
  // Each chunk is searched under the query's own label (so --self skips the
  // query's own record).
  void SearchChunks(const char *QLabel, const byte *Q, unsigned QL);

  // Candidates, their alignments and the best pair. Hit is cleared first;
  // with fewer than two candidates it stays cleared. TopLabel is the
  // candidate closest to the query.
  void SearchQuery(const char *QLabel, const byte *Q, unsigned QL, ChimeraHit &Hit);

  // Readies W for searches over the references, once they are all loaded.
  void InitScratch(ChimeScratch &W) const;

  // SearchQuery with the work space W, writing the side files to Out.
  void SearchQuery(ChimeScratch &W, const ChimeOutputs &Out, const char *QLabel, const byte *Q,
                   unsigned QL, ChimeraHit &Hit) const;

 private:
  void SearchChunks(Searcher &Refs, std::vector<ChunkRange> &Chunks, std::vector<unsigned> &CandSet,
                    FILE *SaveChunks, const char *QLabel, const byte *Q, unsigned QL) const;
  void SearchQuery(Searcher &Refs, PWA &Aligner, std::vector<ChunkRange> &Chunks,
                   std::vector<unsigned> &CandSet, ChimeCandidates &Cands, const ChimeOutputs &Out,
                   const char *QLabel, const byte *Q, unsigned QL, ChimeraHit &Hit) const;
};

// A query of a block searched in parallel, with what its search wrote to
// each side file (empty for a file not wanted).
struct ChimeQuery {
  std::string Label;
  std::string Seq;
  ChimeraHit Hit;
  std::string SaveChunks;
  std::string ThreeWay;
  std::string ReportX;
};

// Searches every query of Block over ThreadCount threads (ParallelFor),
// thread t with Scratch[t] (InitScratch done); the side files that CS.m_Out
// names are written to each query's texts instead, for the caller to write in
// input order. The results are those of SearchQuery one query at a time.
void SearchChimeBlock(const ChimeSearch &CS, ChimeScratch *Scratch, unsigned ThreadCount,
                      std::vector<ChimeQuery> &Block);

// The same for the queries Queries[Which[0]], Queries[Which[1]], ...
void SearchChimeBlock(const ChimeSearch &CS, ChimeScratch *Scratch, unsigned ThreadCount,
                      std::vector<ChimeQuery> &Queries, const std::vector<unsigned> &Which);

// The per-query line of the log; "Y" when H reaches MinH.
void LogChimeHit(const ChimeraHit &Hit, double MinH);

// The --report table of Hits in the order given, then the summary line in the
// log (when at least one line was written), which names the query and
// reference files as given (the reference file name empty de novo).
void WriteChimeReport(FILE *f, const std::vector<ChimeraHit> &Hits,
                      const std::vector<unsigned> &Order, double MinH,
                      const std::string &QueryFileName, const std::string &RefFileName);

// Hit indexes by decreasing H (a NaN score sorts last), equal scores in the
// order of Hits.
void SortChimeHits(const std::vector<ChimeraHit> &Hits, std::vector<unsigned> &Order);
