/*
 * Both methods hand the query's recorded search to the one BatchSearcher; the record must not be
 * null.
 */
#include "search/queryoutcomes.h"

bool ReplayOutcomes::Find(Ultra &, const QueryRef &Q, HitSink *Sink, SearchHit &Best) {
  asserta(Q.Record != nullptr, "queryoutcomes", __LINE__);
  return m_Batcher.Replay(*Q.Record, Sink, Best);
}

unsigned ReplayOutcomes::StoreSeed(Ultra &, const QueryRef &Q) {
  asserta(Q.Record != nullptr, "queryoutcomes", __LINE__);
  return m_Batcher.AddAsSeed(*Q.Record);
}
