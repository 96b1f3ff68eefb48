// The events of a clustering run, as the greedy engine (Clusterer) hands
// them to the sinks its command composed: the record file, the reports, the
// cluster outputs, a shard file. Each sink holds its own context (its file,
// its settings, the run it reads from).
//
// Once the store and the scoring are set (before the library's seeds):
//   OnStart
// For each query, in input order:
//   OnQuery                       first, whether it is searched or not;
//   OnHit ...                     the hits its search reports: accepts, and
//                                 rejects with --output_rejects;
//   OnMember, OnNewSeed or        its outcome, one of them for a searched
//   OnNoHit                       query (none for a query skipped for its
//                                 length): it joined a cluster, it became a
//                                 seed, or (--libonly) it found none.
// Once every query is clustered:
//   OnEnd                         what needs the whole run; files closed.
//
// The sinks of a run get each event in the order they were added.
#pragma once

#include "search/searchhit.h"

class ClusterSink {
 public:
  virtual ~ClusterSink() = default;

  virtual void OnStart() {}
  virtual void OnQuery(const char * /*Label*/, unsigned /*L*/) {}
  virtual void OnHit(const SearchHit & /*Hit*/) {}
  // (Label, L) joined the cluster of Best.SeedIndex, at Best.FractId on
  // Best.Strand.
  virtual void OnMember(const char * /*Label*/, unsigned /*L*/, const SearchHit & /*Best*/) {}
  virtual void OnNewSeed(unsigned /*SeedIndex*/, const char * /*Label*/, unsigned /*L*/) {}
  virtual void OnNoHit(const char * /*Label*/, unsigned /*L*/) {}
  virtual void OnEnd() {}
};
