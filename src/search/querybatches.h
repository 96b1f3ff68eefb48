// Queries taken in batches: a batch is filled with the queries as they
// come, in input order, each marked searched or not by the length filter;
// when it is full (or at Flush) it is searched at once, on every thread,
// and its queries are then taken back one by one in input order. What
// "searched" and "taken" mean is the run's (Steps): the threads' batches
// are searched together and replayed into the clusters; a chunk's searches
// are recorded and written; a chunk's in-order step reads the records and
// replays them.
#pragma once

#include <string>
#include <vector>

#include "search/batchsearch.h"
#include "seqs/lengthlimits.h"

class QueryBatches {
 public:
  // What a run does with a batch.
  class Steps {
   public:
    virtual ~Steps() = default;
    // Searches Queries[0..n-1] (those with Search set), on every thread.
    virtual void SearchBatch(std::vector<BatchQuery> &Queries, unsigned n) = 0;
    // One query of the batch, in input order, with the progress position
    // and text it was given with.
    virtual void TakeQuery(BatchQuery &Q, unsigned Pos, const std::string &Read) = 0;
    // After the batch's last TakeQuery.
    virtual void EndBatch() {}
  };

  // Batches of Size queries (at least 1) for Run; Lengths says which
  // queries are searched. Queries still waiting must be flushed first.
  void Init(unsigned Size, const LengthLimits &Lengths, Steps &Run);

  // Copies the query into the batch; a full batch is run.
  void Add(const char *Label, const byte *Seq, unsigned L, unsigned Pos = 0,
           const std::string &Read = std::string());

  // Runs the queries waiting, if any.
  void Flush();

  // Batches run so far.
  unsigned BatchCount() const { return m_BatchCount; }

 private:
  Steps *m_Run = nullptr;
  LengthLimits m_Lengths;
  unsigned m_Size = 0;
  std::vector<BatchQuery> m_Queries;  // in input order, reused from batch to batch
  std::vector<unsigned> m_Pos;
  std::vector<std::string> m_Read;
  unsigned m_Fill = 0;
  unsigned m_BatchCount = 0;
};
