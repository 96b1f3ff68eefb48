// The order of a de novo chimera search by abundance, and the parents each
// query may have.
//
// Queries are taken in decreasing size (ties in input order). The parents
// of a query are the sequences taken before it that were not found chimeric
// and are at least Ratio times as abundant as the query. The order hands out
// the queries in batches: no query of a batch can be a parent of another
// one of the same batch, and every query of a batch has the same parents,
// so a batch may be searched at once, in any order, with the same results
// as one query at a time.
#pragma once

#include <vector>

#include "frame/myutils.h"

// Whether a sequence of size ParentSize may be a parent of a query of size
// QuerySize under the ratio Ratio.
inline bool MayBeParent(uint64 ParentSize, uint64 QuerySize, double Ratio) {
  return double(ParentSize) >= Ratio * double(QuerySize);
}

class ParentOrder {
 public:
  // Sizes by input index (each at least 1); Ratio more than 0.
  void Init(const std::vector<uint64> &Sizes, double Ratio);

  // Input indexes in the order the queries are taken.
  const std::vector<unsigned> &GetOrder() const { return m_Order; }

  // The next batch, at most MaxCount (at least 1) queries: the positions
  // Begin .. End - 1 of GetOrder(). NewParents receives the input indexes
  // that become parents before it (in the order taken). False when every
  // query has been handed out. Each query of the previous batch must have
  // had its verdict (SetVerdict) first.
  bool NextBatch(unsigned MaxCount, std::vector<unsigned> &NewParents, unsigned &Begin,
                 unsigned &End);

  // The verdict on the query at position Pos of the current batch, in any
  // order within the batch.
  void SetVerdict(unsigned Pos, bool Chimeric);

 private:
  std::vector<uint64> m_Sizes;      // by input index
  std::vector<unsigned> m_Order;    // input indexes, as taken
  std::vector<unsigned> m_Clean;    // input indexes found not chimeric, as taken
  // By position of the current batch: 0 no verdict yet, 1 clean, 2 chimeric.
  std::vector<signed char> m_Verdicts;
  double m_Ratio = 2.0;
  unsigned m_Next = 0;              // position of the next query to hand out
  unsigned m_Parents = 0;           // m_Clean[0 .. m_Parents - 1] are parents
  unsigned m_BatchBegin = 0;
  unsigned m_BatchEnd = 0;
};
