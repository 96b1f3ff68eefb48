// The part of a clustering run that one process does when the run is cut
// into shards (records/shardfile.h has the slices and the shard files):
//
//   Whole       the ordinary run, every query searched and clustered here;
//   Slice       --shard i/N --shardout F (with --libonly): only slice i of
//               the queries is searched, the outcomes go to shard file F;
//   Merge       --mergeshards F1,...: the outcomes of every slice are played
//               in input order into the ordinary result files;
//   ChunkSearch --chunk j/J --shard i/N --chunkstate E1,..,Ej-1 --shardout F
//               (de novo): the seeds before chunk j are rebuilt from the
//               outcomes of the chunks before it, and slice i of chunk j's
//               queries is searched against them; the search records go to F;
//   ChunkStep   --chunk j/J --chunkstate E1,.. --chunksearches S1,..,SN
//               --shardout Ej: chunk j's queries are replayed in input
//               order from the search records, adding the seeds made inside
//               the chunk; the outcomes go to Ej, which the next chunks and
//               the merge read.
//
// The word index of the seeds through chunk j may be handed on: the
// in-order step writes it (--chunkindexout), and the jobs of chunk j+1 load
// it (--chunkindex) instead of listing the words of every earlier seed
// again; the in-order step that writes it loads the one before.
//
// Every shard file carries what it covers; a file of another run, input,
// library or slice, a slice given twice or missing stops the run before any
// output is made.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "search/clusterer.h"
#include "records/shardfile.h"
#include "search/querybatches.h"
#include "search/queryoutcomes.h"

typedef std::vector<std::unique_ptr<ShardReader>> ShardReaders;

// The outcomes recorded in shard files, played as each query's turn comes:
// the query numbered n by the engine is record n of the input (the engine
// is given every record from the first). New seeds are stored with their
// words indexed (the chunks before a chunk, whose seeds it searches), with
// their words left to an index loaded afterwards, or without words (the
// merge, which searches nothing).
class OutcomePlayback : public QueryOutcomes {
 public:
  enum SeedWords { Indexed, IndexedLater, Unindexed };

  // Files: in slice order, covering the records played.
  void Init(ShardReaders &Files, SeedWords Words) {
    m_Files = &Files;
    m_Words = Words;
  }
  bool Find(Ultra &U, const QueryRef &Q, HitSink *Sink, SearchHit &Best) override;
  unsigned StoreSeed(Ultra &U, const QueryRef &Q) override {
    return StoreLibSeed(U, Q.Label, Q.Seq, Q.L);
  }
  unsigned StoreLibSeed(Ultra &U, const char *Label, const byte *Seq, unsigned L) override;

 private:
  ShardReaders *m_Files = nullptr;
  SeedWords m_Words = Indexed;
};

class ShardRun : private QueryBatches::Steps {
 public:
  enum ModeKind { Whole, Slice, Merge, ChunkSearch, ChunkStep };
  ModeKind Mode = Whole;

  // The mode and its files from the options; misuse is a command-line error.
  void FromOptions();

  // Identity of this run, and the check of every shard file it reads.
  void Check();

  bool WritesResults() const { return Mode == Whole || Mode == Merge; }

  // The command line the result files record (set by FromOptions): a
  // merge's own without the options that name a part of the run, which is
  // the line of the run as one process.
  const std::string &ResultCmdLine() const { return m_CmdLine; }
  void SetThreadCount(unsigned n) { m_Threads = n; }

  // Before the library is loaded: a run that plays recorded outcomes (the
  // merge, the chunks before a chunk) makes them the engine's outcomes.
  void PlayOutcomes(Clusterer &C);

  // After the clustering engine's StartQueries: the shard file, and the
  // shard writer as a sink.
  void Start(Clusterer &C);

  // True once Record (from 0) and every later one are of no use here.
  bool Done(unsigned Record) const { return Record >= m_Need; }

  // One input record of a mode other than Whole.
  void Query(Clusterer &C, unsigned Record, const char *Label, const byte *Seq, unsigned L,
             unsigned Pos, const std::string &Read);

  // After the engine's EndQueries, then once the input is closed.
  void End(Clusterer &C);
  void Close(Clusterer &C);

 private:
  typedef ShardReaders Readers;

  ShardIdentity m_Id;
  std::string m_CmdLine;
  unsigned m_Threads = 1;
  unsigned m_Index = 0, m_Count = 0;            // --shard i/N
  unsigned m_Chunk = 0, m_ChunkCount = 0;       // --chunk j/J
  unsigned m_First = 0, m_End = 0;              // records of this process's own part
  unsigned m_ChunkFirst = 0, m_ChunkEnd = 0;    // records of chunk j
  unsigned m_Need = UINT_MAX;                   // records read up to here
  std::string m_ShardOut;
  std::string m_IndexIn, m_IndexOut;  // --chunkindex, --chunkindexout
  std::vector<std::string> m_OutcomeNames;  // --mergeshards or --chunkstate
  std::vector<std::string> m_SearchNames;   // --chunksearches
  Readers m_Outcomes;                        // in slice order
  Readers m_Searches;                        // in slice order
  std::unique_ptr<ShardReader> m_IndexFile;  // --chunkindex, until loaded
  ShardWriter m_Writer;

  OutcomePlayback m_Playback;
  bool m_InChunk = false;
  unsigned m_ChunkSeeds = 0;  // store entries when chunk j began
  // Chunk j's queries: searched and written in batches (ChunkSearch), or
  // read from the search records and replayed one by one (ChunkStep).
  Clusterer *m_Engine = nullptr;
  QueryBatches m_Batches;
  unsigned m_RecordsRead = 0;  // chunk j's records whose searches were read

  void ComputeIdentity();
  void OpenSet(const std::vector<std::string> &Names, unsigned Kind, unsigned Count,
               unsigned Slices, unsigned First, unsigned End, Readers &Out);
  void EnterChunk(Clusterer &C);
  void OpenIndex();
  bool RecordsCountedBefore(unsigned &n) const;
  void CheckIdentity(const ShardReader &R, unsigned Kind) const;
  OutcomePlayback::SeedWords SeedWordsPlayed() const;
  ShardHeader HeaderOf(unsigned Kind, unsigned Index, unsigned Count, unsigned First,
                       unsigned End) const;
  void SearchBatch(std::vector<BatchQuery> &Queries, unsigned n) override;
  void TakeQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) override;
  static void CheckEnds(Readers &R);
};

// The clustering command (--input) for the part of the run that Run names.
void RunClustering(ShardRun &Run);
